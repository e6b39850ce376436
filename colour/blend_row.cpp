// The row functions of the blend engine: for every mode of blend_mode_list.h a set of loops with
// its formula inlined, built from one template, and the calls that pick a loop once per row.
#include <algorithm>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

// ---- Normal and the simple per-channel modes, four pixels at a time with SSE2.
//
// The channels of two pixels lie in the eight 16-bit lanes of one register, in the destination's
// byte order. Every lane is mixed by one formula, the engine's (m * a + d * (255 - a)) / 255 with
// m the mode's result; the alpha lane fits it too: with m = 0 and d replaced by 255 - d it gives
// (255 - a) * (255 - d) / 255, which is 255 minus the engine's alpha. So the destination's alpha
// byte is flipped (x ^ 255 is 255 - x for a byte) on its way in and the result's on its way out.
// No sum leaves 16 bits: m * a + d * (255 - a) is at most 255 * 255.

// x / 255, truncated, in each lane, for x in 0..65534: (x + 1) * 257 >> 16. With x = 255 k + j,
// 0 <= j <= 254, (x + 1) * 257 = 65536 k + 257 (j + 1) - k, and 0 <= 257 (j + 1) - k < 65536
// for every k <= 257, so the high half is k.
inline __m128i Div255Lanes(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

// A per-channel formula on lanes: the same results as the scalar one for channels 0..255 (what
// lands in the alpha lanes does not matter, it is cleared). EXIST is false for the modes without
// one, which keep the loops of one pixel at a time.
template <BlendFunction F>
struct Lanes {
    static constexpr bool EXIST = false;
};
struct LaneFormula {
    static constexpr bool EXIST = true;
};
template <>
struct Lanes<PerChannel<normal>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i) { return s; }
};
template <>
struct Lanes<PerChannel<multiply>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) { return Div255Lanes(_mm_mullo_epi16(s, d)); }
};
template <>
struct Lanes<PerChannel<screen>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) {
        return _mm_sub_epi16(_mm_add_epi16(s, d), Div255Lanes(_mm_mullo_epi16(s, d)));
    }
};
template <>
struct Lanes<PerChannel<darken>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) { return _mm_min_epi16(s, d); }
};
template <>
struct Lanes<PerChannel<lighten>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) { return _mm_max_epi16(s, d); }
};
template <>
struct Lanes<PerChannel<difference>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) {
        return _mm_sub_epi16(_mm_max_epi16(s, d), _mm_min_epi16(s, d));
    }
};
template <>
struct Lanes<PerChannel<average>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) { return _mm_srli_epi16(_mm_add_epi16(s, d), 1); }
};
template <>
struct Lanes<PerChannel<add>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) {
        return _mm_min_epi16(_mm_add_epi16(s, d), _mm_set1_epi16(255));
    }
};
template <>
struct Lanes<PerChannel<subtract>> : LaneFormula {
    static __m128i Mode(__m128i s, __m128i d) { return _mm_subs_epu16(d, s); }
};

// Whether the destination holds red in its first byte (RGBA 32) rather than blue (BGRA 32, and
// ARGB words on these little-endian targets).
template <typename Dest>
constexpr bool RED_FIRST = std::is_same_v<Dest, RgbaBytes>;

// The lanes of pixels 0 and 1 (h = 0) or 2 and 3 (h = 1) of four pixels' bytes.
inline __m128i Widen(__m128i bytes, int h) {
    return h == 0 ? _mm_unpacklo_epi8(bytes, _mm_setzero_si128())
                  : _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

// Where the lane loops find the source colours of pixels i..i+3: two registers of lanes in the
// destination's order and the alphas spread over each pixel's four lanes; false when all four
// alphas are 0, which leaves the four destination pixels as they are.
template <bool SWAP>
struct PixelLanes {  // an ARGB array
    const uint32_t* pixels;
    [[gnu::always_inline]] bool operator()(int i, __m128i (&s)[2], __m128i (&a)[2]) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m128i zero = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(v, 24), zero)) == 0xFFFF) return false;
        for (int h = 0; h < 2; ++h) {
            const __m128i w = Widen(v, h);  // B, G, R, A twice
            s[h] = SWAP ? _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 0, 1, 2)),
                                              _MM_SHUFFLE(3, 0, 1, 2))
                        : w;
            a[h] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)),
                                       _MM_SHUFFLE(3, 3, 3, 3));
        }
        return true;
    }
};
template <bool SWAP>
struct CoverageLanes {  // one colour, its alpha capped by each pixel's coverage
    __m128i colour;     // the colour's lanes, twice
    __m128i cap;        // the colour's alpha in every byte
    const uint8_t* coverage;
    std::ptrdiff_t step;
    CoverageLanes(const Channels& c, const uint8_t* coverage_, std::ptrdiff_t step_)
        : colour(SWAP ? _mm_set_epi16(0, static_cast<short>(c.b), static_cast<short>(c.g),
                                      static_cast<short>(c.r), 0, static_cast<short>(c.b),
                                      static_cast<short>(c.g), static_cast<short>(c.r))
                      : _mm_set_epi16(0, static_cast<short>(c.r), static_cast<short>(c.g),
                                      static_cast<short>(c.b), 0, static_cast<short>(c.r),
                                      static_cast<short>(c.g), static_cast<short>(c.b))),
          cap(_mm_set1_epi8(static_cast<char>(c.a))),
          coverage(coverage_),
          step(step_) {}
    [[gnu::always_inline]] bool operator()(int i, __m128i (&s)[2], __m128i (&a)[2]) const {
        const uint8_t* c = coverage + i * step;
        const uint32_t four = c[0] | uint32_t{c[step]} << 8 | uint32_t{c[2 * step]} << 16 |
                              uint32_t{c[3 * step]} << 24;
        __m128i v = _mm_min_epu8(_mm_cvtsi32_si128(static_cast<int>(four)), cap);
        if (_mm_cvtsi128_si32(v) == 0) return false;
        v = _mm_unpacklo_epi8(v, v);  // each alpha in four bytes
        v = _mm_unpacklo_epi16(v, v);
        a[0] = Widen(v, 0);
        a[1] = Widen(v, 1);
        s[0] = s[1] = colour;
        return true;
    }
};

// The lane loop over `count` pixels, a multiple of 4. SCALED: a strength of 1..254 scales the
// alphas (strength * alpha / 255 stays below 65535); without it the strength is 255. ALL_FLAGS:
// every byte is written; otherwise the bytes of the channels left out keep their value.
template <typename Dest, BlendFunction F, bool SCALED, bool ALL_FLAGS, typename Source>
void LaneLoop(Source source, uint8_t* dest, int count, int strength, int flags) {
    constexpr int RED = RED_FIRST<Dest> ? 0 : 16, BLUE = RED_FIRST<Dest> ? 16 : 0;
    const uint32_t chosen =
        ((flags & BLEND_RED) ? 0xFFu << RED : 0u) | ((flags & BLEND_GREEN) ? 0xFF00u : 0u) |
        ((flags & BLEND_BLUE) ? 0xFFu << BLUE : 0u) | ((flags & BLEND_ALPHA) ? 0xFF000000u : 0u);
    const __m128i kept = _mm_set1_epi32(static_cast<int>(chosen));
    const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i scale = _mm_set1_epi16(static_cast<short>(strength));
    for (int i = 0; i < count; i += 4) {
        __m128i s[2], a[2];
        if (!source(i, s, a)) continue;
        __m128i* p = reinterpret_cast<__m128i*>(dest + 4 * i);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i flipped = _mm_xor_si128(d, alpha_bytes);
        __m128i mixed[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i alpha = SCALED ? Div255Lanes(_mm_mullo_epi16(a[h], scale)) : a[h];
            const __m128i m = _mm_and_si128(Lanes<F>::Mode(s[h], Widen(d, h)), colour_lanes);
            mixed[h] = Div255Lanes(
                _mm_add_epi16(_mm_mullo_epi16(m, alpha),
                              _mm_mullo_epi16(Widen(flipped, h), _mm_xor_si128(alpha, full))));
        }
        __m128i out = _mm_xor_si128(_mm_packus_epi16(mixed[0], mixed[1]), alpha_bytes);
        if constexpr (!ALL_FLAGS)
            out = _mm_or_si128(_mm_and_si128(kept, out), _mm_andnot_si128(kept, d));
        _mm_storeu_si128(p, out);
    }
}

// How many of `count` pixels go through the lanes: whole blocks of four, none for strengths above
// 255 (their scaling needs more than 16 bits); the rest go through the loop of one pixel at a time.
constexpr int LanePixels(int count, int strength) {
    return strength > 255 ? 0 : count & ~3;
}

// The whole run, through the lanes and the loop of one pixel at a time.
template <typename Dest, BlendFunction F, typename Source, typename Scalar>
void LaneRun(Source source, Scalar scalar, void* dest, int count, int strength, int flags) {
    const auto p = static_cast<typename Dest::Pointer>(dest);
    const int blocks = LanePixels(count, strength);
    const auto bytes = reinterpret_cast<uint8_t*>(p);
    if (blocks > 0) {
        if (strength == 255) {
            if (flags == BLEND_ALL) {
                LaneLoop<Dest, F, false, true>(source, bytes, blocks, strength, flags);
            } else {
                LaneLoop<Dest, F, false, false>(source, bytes, blocks, strength, flags);
            }
        } else if (flags == BLEND_ALL) {
            LaneLoop<Dest, F, true, true>(source, bytes, blocks, strength, flags);
        } else {
            LaneLoop<Dest, F, true, false>(source, bytes, blocks, strength, flags);
        }
    }
    Run<Dest>(Inlined<F>{}, scalar, p + blocks * Dest::STEP, count - blocks, strength, flags);
}

template <typename Dest, BlendFunction F>
void LanePixelsKernel(BlendFunction, const uint32_t* source, void* dest, int count, int strength,
                      int flags) {
    const int blocks = LanePixels(count, strength);
    LaneRun<Dest, F>(PixelLanes<RED_FIRST<Dest>>{source}, SourcePixels{source + blocks}, dest,
                     count, strength, flags);
}

template <typename Dest, BlendFunction F>
void LaneCoverageKernel(BlendFunction, uint32_t colour, const uint8_t* coverage,
                        std::ptrdiff_t step, void* dest, int count, int strength, int flags) {
    const int blocks = LanePixels(count, strength);
    const Channels c = Unpack(colour);
    LaneRun<Dest, F>(CoverageLanes<RED_FIRST<Dest>>(c, coverage, step),
                     SourceCoverage{c, coverage + blocks * step, step}, dest, count, strength,
                     flags);
}

template <BlendFunction F>
constexpr RowKernels LANE_KERNELS = {
    {LanePixelsKernel<RgbaBytes, F>, LanePixelsKernel<BgraBytes, F>,
     LanePixelsKernel<ArgbWords, F>},
    {LaneCoverageKernel<RgbaBytes, F>, LaneCoverageKernel<BgraBytes, F>,
     LaneCoverageKernel<ArgbWords, F>},
};

#endif  // __SSE2__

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
#if defined(__SSE2__)
        if constexpr (Lanes<F>::EXIST) return &LANE_KERNELS<F>;
#endif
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

extern const RowKernels NORMAL_ROW_KERNELS =
    *KernelsOf<BlendFamily::PerChannel, PerChannel<normal>>();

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
