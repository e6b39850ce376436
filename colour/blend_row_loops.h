// The portable row loops of the blend engine: one template that runs any mode's formula over a
// run of pixels with the bytes of BlendPixel on each pixel in turn, the reference that every lane
// kernel is tested against. Internal to the colour library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_pixel.h"
#include "tocklet/colour/blend_row_kernels.h"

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

// The loops of a mode inlined.
template <BlendFunction F>
constexpr RowKernels INLINED = {
    {PixelsKernel<RgbaBytes, Inlined<F>>, PixelsKernel<BgraBytes, Inlined<F>>,
     PixelsKernel<ArgbWords, Inlined<F>>},
    {CoverageKernel<RgbaBytes, Inlined<F>>, CoverageKernel<BgraBytes, Inlined<F>>,
     CoverageKernel<ArgbWords, Inlined<F>>},
};

}  // namespace blend_detail

}  // namespace tocklet
