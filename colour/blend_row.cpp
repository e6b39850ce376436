// The row functions of the blend engine: for every mode of blend_mode_list.h a set of loops with
// its formula inlined, built from one template, and the calls that pick a loop once per row.
#include <algorithm>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/blend_pixel.h"
#include "tocklet/colour/colour_space_recipes.h"
#include "tocklet/colour/cross_channel_formulas.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/colour/per_channel_formulas.h"
#include "tocklet/colour/standard_formulas.h"
#include "tocklet/colour/tangent_product_bitwise_formulas.h"

namespace tocklet {

namespace blend_detail {

// Where the loops find the source colour of pixel i.
struct SourcePixels {  // an ARGB array
    const uint32_t* pixels;
    Channels operator()(int i) const { return Unpack(pixels[i]); }
};
struct SourceCoverage {  // one colour, its alpha capped by each pixel's coverage
    Channels colour;
    const uint8_t* coverage;
    std::ptrdiff_t step;
    Channels operator()(int i) const {
        return {std::min(colour.a, static_cast<int>(coverage[i * step])), colour.r, colour.g,
                colour.b};
    }
};

// How the destination pixels lie: four bytes in a given channel order, stored byte by byte as
// BlendPixel stores an RGBA 32 pixel, or ARGB words packed as BlendARGB packs them.
template <int R, int G, int B, int A>
struct Bytes4 {
    using Pointer = uint8_t*;
    static Channels Load(const uint8_t* p) { return {p[A], p[R], p[G], p[B]}; }
    static void Store(uint8_t* p, const Channels& c) {
        p[R] = static_cast<uint8_t>(c.r);
        p[G] = static_cast<uint8_t>(c.g);
        p[B] = static_cast<uint8_t>(c.b);
        p[A] = static_cast<uint8_t>(c.a);
    }
    static constexpr int STEP = 4;
};
using RgbaBytes = Bytes4<0, 1, 2, 3>;
using BgraBytes = Bytes4<2, 1, 0, 3>;
struct ArgbWords {
    using Pointer = uint32_t*;
    static Channels Load(const uint32_t* p) { return Unpack(*p); }
    static void Store(uint32_t* p, const Channels& c) { *p = Pack(c); }
    static constexpr int STEP = 1;
};

// The mode in the loop: a formula known at compile time (inlined), or a function called through
// its address.
template <BlendFunction F>
struct Inlined {
    static constexpr bool PURE = true;  // the table's formulas have no side effects
    static Inlined Make(BlendFunction) { return {}; }
    void operator()(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) const {
        F(r1, g1, b1, r2, g2, b2, r, g, b);
    }
};
struct Called {
    static constexpr bool PURE = false;  // must not be called where BlendPixel would not call it
    BlendFunction function;
    static Called Make(BlendFunction function) { return {function}; }
    void operator()(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) const {
        function(r1, g1, b1, r2, g2, b2, r, g, b);
    }
};

// The loop itself. FULL: strength 255 and all four flags, the common case, with the alpha taken
// straight from the source and no flag tests left in the loop.
template <typename Dest, bool FULL, typename Source, typename Mode>
inline void Loop(Mode mode, Source source, typename Dest::Pointer dest, int count, int strength,
                 int flags) {
    for (int i = 0; i < count; ++i, dest += Dest::STEP) {
        const Channels s = source(i);
        Channels d = Dest::Load(dest);
        if constexpr (FULL && Mode::PURE) {
            // With all flags a zero alpha leaves every channel as it was through the arithmetic
            // alone (d * 255 / 255 is d), so a formula without side effects runs on every pixel
            // and the loop has no branch left.
            MixAll(s, d, s.a, mode);
            Dest::Store(dest, d);
        } else {
            const int a = FULL ? s.a : EffectiveAlpha(s.a, strength);
            if (BlendAlpha(s, d, a, FULL ? BLEND_ALL : flags, mode)) Dest::Store(dest, d);
        }
    }
}

template <typename Dest, typename Source, typename Mode>
inline void Run(Mode mode, Source source, void* dest, int count, int strength, int flags) {
    const auto p = static_cast<typename Dest::Pointer>(dest);
    if (strength == 255 && flags == BLEND_ALL) {
        Loop<Dest, true>(mode, source, p, count, strength, flags);
    } else {
        Loop<Dest, false>(mode, source, p, count, strength, flags);
    }
}

template <typename Dest, typename Mode>
void PixelsKernel(BlendFunction function, const uint32_t* source, void* dest, int count,
                  int strength, int flags) {
    Run<Dest>(Mode::Make(function), SourcePixels{source}, dest, count, strength, flags);
}

template <typename Dest, typename Mode>
void CoverageKernel(BlendFunction function, uint32_t colour, const uint8_t* coverage,
                    std::ptrdiff_t step, void* dest, int count, int strength, int flags) {
    Run<Dest>(Mode::Make(function), SourceCoverage{Unpack(colour), coverage, step}, dest, count,
              strength, flags);
}

struct RowKernels {
    using Pixels = void (*)(BlendFunction function, const uint32_t* source, void* dest, int count,
                            int strength, int flags);
    using Coverage = void (*)(BlendFunction function, uint32_t colour, const uint8_t* coverage,
                              std::ptrdiff_t step, void* dest, int count, int strength, int flags);
    // Indexed by destination layout: RGBA 32 bytes, BGRA 32 bytes (null: go through ARGB words),
    // ARGB words.
    Pixels pixels[3];
    Coverage coverage[3];
};

namespace {

// The loops of a mode inlined.
template <BlendFunction F>
constexpr RowKernels INLINED = {
    {PixelsKernel<RgbaBytes, Inlined<F>>, PixelsKernel<BgraBytes, Inlined<F>>,
     PixelsKernel<ArgbWords, Inlined<F>>},
    {CoverageKernel<RgbaBytes, Inlined<F>>, CoverageKernel<BgraBytes, Inlined<F>>,
     CoverageKernel<ArgbWords, Inlined<F>>},
};

// The loops that call the function. BGRA 32 goes through ARGB words here, as BlendPixel does, so
// that a function of the caller's own that breaks the 0..255 contract spills exactly as there.
constexpr RowKernels CALLED = {
    {PixelsKernel<RgbaBytes, Called>, nullptr, PixelsKernel<ArgbWords, Called>},
    {CoverageKernel<RgbaBytes, Called>, nullptr, CoverageKernel<ArgbWords, Called>},
};

// The colour-space and standard non-separable modes convert both colours to another space and
// back in floating point: the call costs little beside that, and inlining them would multiply the
// largest code of the library by six, so they keep calling.
template <BlendFamily FAMILY, BlendFunction F>
constexpr const RowKernels* KernelsOf() {
    if constexpr (FAMILY == BlendFamily::ColourSpace ||
                  FAMILY == BlendFamily::StandardNonSeparable) {
        return &CALLED;
    } else {
        return &INLINED<F>;
    }
}

struct ModeKernels {
    BlendFunction function;
    const RowKernels* kernels;
};

// One row per mode, in the list's order.
constexpr ModeKernels MODE_KERNELS[] = {
#define TOCKLET_BLEND_MODE(name, family, impl, description) \
    {Blend##name, KernelsOf<BlendFamily::family, impl>()},
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};

}  // namespace

extern const RowKernels NORMAL_ROW_KERNELS = INLINED<PerChannel<normal>>;

const RowKernels* RowKernelsFor(BlendFunction function) {
    if (function == BlendNormal) return &NORMAL_ROW_KERNELS;
    for (const ModeKernels& mode : MODE_KERNELS) {
        if (mode.function == function) return mode.kernels;
    }
    return &CALLED;
}

}  // namespace blend_detail

using namespace blend_detail;

namespace {

// Pixels staged through ARGB words, for the formats without an in-place loop.
constexpr int STAGE = 256;

// The layout of target's run for the in-place loops: 0 RGBA 32, 1 BGRA 32; -1 goes through words.
int InPlaceLayout(const RowKernels& kernels, PixelFormat format) {
    if (format == PixelFormat::RGBA32) return 0;
    if (format == PixelFormat::BGRA32 && kernels.pixels[1]) return 1;
    return -1;
}

bool ChangesNothing(const BlendState& state, int count, int strength) {
    return count <= 0 || strength <= 0 || state.flags() == 0;
}

}  // namespace

void BlendRow(const BlendState& state, const uint32_t* source, PixelBuffer& target, int x, int y,
              int count, int strength) {
    if (ChangesNothing(state, count, strength)) return;
    const RowKernels& kernels = *state.row_kernels();
    const int layout = InPlaceLayout(kernels, target.format());
    if (layout >= 0) {
        kernels.pixels[layout](state.function(), source, target.PixelAddress(x, y), count, strength,
                               state.flags());
        return;
    }
    uint32_t words[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        target.GetRow(x + done, y, n, words);
        kernels.pixels[2](state.function(), source + done, words, n, strength, state.flags());
        target.SetRow(x + done, y, n, words);
    }
}

void BlendRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
              PixelBuffer& target, int x, int y, int count, int strength) {
    if (ChangesNothing(state, count, strength)) return;
    uint32_t colours[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        source.GetRow(sx + done, sy, n, colours);
        BlendRow(state, colours, target, x + done, y, n, strength);
    }
}

void BlendCoverageRow(const BlendState& state, uint32_t colour, const uint8_t* coverage,
                      std::ptrdiff_t coverage_step, PixelBuffer& target, int x, int y, int count,
                      int strength) {
    if (ChangesNothing(state, count, strength)) return;
    const RowKernels& kernels = *state.row_kernels();
    const int layout = InPlaceLayout(kernels, target.format());
    if (layout >= 0) {
        kernels.coverage[layout](state.function(), colour, coverage, coverage_step,
                                 target.PixelAddress(x, y), count, strength, state.flags());
        return;
    }
    uint32_t words[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        target.GetRow(x + done, y, n, words);
        kernels.coverage[2](state.function(), colour, coverage + done * coverage_step,
                            coverage_step, words, n, strength, state.flags());
        target.SetRow(x + done, y, n, words);
    }
}

void BlendLayerRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
                   PixelBuffer& target, int x, int y, int count, int strength) {
    uint32_t colours[STAGE], pixels[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        source.GetRow(sx + done, sy, n, colours);
        // The destination as it was before this stage: every pixel is blended from its own
        // value alone, so which way each one goes is decided from these.
        target.GetRow(x + done, y, n, pixels);
        for (int i = 0; i < n;) {
            int end = i;
            while (end < n && pixels[end] >> 24 == 255)
                ++end;
            if (end > i) {
                BlendRow(state, colours + i, target, x + done + i, y, end - i, strength);
                i = end;
                continue;
            }
            target.SetPixel(x + done + i, y,
                            BlendLayerARGB(state, colours[i], pixels[i], strength, -1));
            ++i;
        }
    }
}

void BlendRow(const uint32_t* source, PixelBuffer& target, int x, int y, int count, int strength) {
    BlendRow(ProcessBlendState(), source, target, x, y, count, strength);
}
void BlendRow(const PixelBuffer& source, int sx, int sy, PixelBuffer& target, int x, int y,
              int count, int strength) {
    BlendRow(ProcessBlendState(), source, sx, sy, target, x, y, count, strength);
}
void BlendCoverageRow(uint32_t colour, const uint8_t* coverage, std::ptrdiff_t coverage_step,
                      PixelBuffer& target, int x, int y, int count, int strength) {
    BlendCoverageRow(ProcessBlendState(), colour, coverage, coverage_step, target, x, y, count,
                     strength);
}

}  // namespace tocklet
