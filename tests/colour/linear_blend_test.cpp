// Blending in linear light against a reference computed here in double from the sRGB curve and
// the W3C formulas, within one level; and a mix worked by hand.
#include "tocklet/colour/linear_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

double ToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The clamp takes in mixes that rounding in double pushes just outside 0..1, so the encoded value
// times 255 stays within a byte's range.
double ToSrgb(double l) {
    l = std::clamp(l, 0.0, 1.0);
    return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

// Half-transparent white over opaque black: in linear light the mix is half the light, which
// sRGB encodes as 1.055 × 0.502^(1/2.4) - 0.055 = 0.7365, 187.8, so 188; mixed as stored bytes it
// would be 128.
TEST(LinearBlendTest, HalfWhiteOverBlackByHand) {
    const BlendState normal;
    EXPECT_EQ(BlendLinearARGB(normal, 0x80FFFFFFu, 0xFF000000u, 255, -1, false), 0xFFBCBCBCu);
    EXPECT_EQ(BlendLayerARGB(normal, 0x80FFFFFFu, 0xFF000000u, 255, -1), 0xFF808080u);
    // Every byte must survive the trip to linear light and back unchanged, a stricter demand than
    // the one level allowed to blended results below.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(LinearToSrgb(SrgbToLinear(v)), v);
}

// The standard formulas on red, green, blue in 0..1, backdrop `b` and source `s`.
using Colour = std::array<double, 3>;
using Separable = double (*)(double b, double s);
using Whole = Colour (*)(const Colour& b, const Colour& s);
// Multiply by 2s in the lower half, screen with 2s - 1 in the upper; both give b at s = 0.5.
// Overlay reuses this with the arguments swapped, so there the backdrop picks the half.
double HardLight(double b, double s) {
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}
// s = 0.5 leaves the backdrop as it is. For lighter sources the cubic and the square root meet at
// b = 0.25, where both give d = 0.5.
double SoftLight(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}
// The weights add up to 1, so adding d to all three channels moves the luminosity by exactly d.
// SetLum relies on this.
double Lum(const Colour& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}
// Pulls channels outside 0..1 towards the luminosity l, which the scaling preserves. l, n and x
// are measured before the loop, so all channels shrink by the same factor. For (1.2, 0.5, 0.1), l
// is 0.666 and the red becomes 0.666 + 0.534 * 0.334 / 0.534 = 1. SetLum passes colours whose l is
// a luminosity within 0..1, so neither divisor is zero when its branch runs.
Colour ClipColour(Colour c) {
    const double l = Lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}
Colour SetLum(Colour c, double l) {
    const double d = l - Lum(c);
    for (double& v : c)
        v += d;
    return ClipColour(c);
}
double Sat(const Colour& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
// Stretches the spread of the channels to `sat` with the smallest at 0; SetLum afterwards restores
// the lightness. (0.2, 0.8, 0.5) with sat 0.3 gives (0, 0.3, 0.15).
Colour SetSat(const Colour& c, double sat) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[mx]) mx = i;
        if (c[i] < c[mn] || (c[i] == c[mn] && mn == mx)) mn = i;
    }
    if (mn == mx) mn = (mx + 1) % 3;
    // The three indices add up to 3, so this is the one left over. For a grey, mx is 0 and mn is 1
    // through the tie rule above, and the colour comes out black, with no division by zero.
    const int mid = 3 - mx - mn;
    Colour out{};
    if (c[mx] > c[mn]) {
        out[mid] = (c[mid] - c[mn]) * sat / (c[mx] - c[mn]);
        out[mx] = sat;
    }
    return out;
}

// Each row sets exactly one of the two pointers, and the loop calls `whole` when it is there,
// otherwise `separable` per channel. The formulas receive linear values, not the stored sRGB ones.
TEST(LinearBlendTest, ModesWithinOneLevelOfTheDoubleReference) {
    const struct {
        BlendFunction function;
        Separable separable;  // channel by channel, or
        Whole whole;          // on the whole colour
    } modes[] = {
        {BlendNormal, nullptr, [](const Colour&, const Colour& s) { return s; }},
        {BlendW3CNormal, nullptr, [](const Colour&, const Colour& s) { return s; }},
        {BlendW3CMultiply, [](double b, double s) { return b * s; }, nullptr},
        {BlendW3CScreen, [](double b, double s) { return b + s - b * s; }, nullptr},
        {BlendW3COverlay, [](double b, double s) { return HardLight(s, b); }, nullptr},
        {BlendW3CDarken, [](double b, double s) { return std::min(b, s); }, nullptr},
        {BlendW3CLighten, [](double b, double s) { return std::max(b, s); }, nullptr},
        {BlendW3CColorDodge,
         [](double b, double s) {
             // The order of the tests matters: a black backdrop stays black even under a full
             // source, and s = 1 is caught before the division by 1 - s.
             return b == 0 ? 0.0 : s >= 1 ? 1.0 : std::min(1.0, b / (1 - s));
         },
         nullptr},
        {BlendW3CColorBurn,
         [](double b, double s) {
             // The mirror of dodge: a white backdrop stays white even under a zero source, and s =
             // 0 is caught before it becomes the divisor.
             return b >= 1 ? 1.0 : s <= 0 ? 0.0 : 1 - std::min(1.0, (1 - b) / s);
         },
         nullptr},
        {BlendW3CHardLight, HardLight, nullptr},
        {BlendW3CSoftLight, SoftLight, nullptr},
        {BlendW3CDifference, [](double b, double s) { return std::abs(b - s); }, nullptr},
        {BlendW3CExclusion, [](double b, double s) { return b + s - 2 * b * s; }, nullptr},
        {BlendW3CHue, nullptr,
         [](const Colour& b, const Colour& s) { return SetLum(SetSat(s, Sat(b)), Lum(b)); }},
        {BlendW3CSaturation, nullptr,
         [](const Colour& b, const Colour& s) { return SetLum(SetSat(b, Sat(s)), Lum(b)); }},
        {BlendW3CColor, nullptr,
         [](const Colour& b, const Colour& s) { return SetLum(s, Lum(b)); }},
        {BlendW3CLuminosity, nullptr,
         [](const Colour& b, const Colour& s) { return SetLum(b, Lum(s)); }},
    };
    uint32_t seed = 9;
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed repeats the same colours on each
    // run, so a failure can be reproduced.
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const auto& mode : modes) {
        const BlendState state(mode.function);
        for (int i = 0; i < 3000; ++i) {
            const uint32_t s = next(), d = next();
            const int strength = i % 3 == 0 ? 255 : static_cast<int>(next() % 300);
            const bool engine = i % 2 == 1;
            const uint32_t got = BlendLinearARGB(state, s, d, strength, -1, engine);
            // Strength scales the alpha in whole levels, rounded down, then capped: alpha 128 at
            // strength 100 gives 50, alpha 255 at strength 299 gives 255. Alphas are plain
            // fractions and do not go through the sRGB curve.
            const double as = std::min(255.0, std::floor((s >> 24) * strength / 255.0)) / 255,
                         ab = (d >> 24) / 255.0;
            Colour cs, cb;
            for (int c = 0; c < 3; ++c) {
                cs[c] = ToLinear(((s >> (16 - 8 * c)) & 255) / 255.0);
                cb[c] = ToLinear(((d >> (16 - 8 * c)) & 255) / 255.0);
            }
            Colour m;
            if (mode.whole) {
                m = mode.whole(cb, cs);
            } else {
                for (int c = 0; c < 3; ++c)
                    m[c] = mode.separable(cb[c], cs[c]);
            }
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                double want = ((d >> shift) & 255) / 255.0;
                // With nothing to lay, the destination's colour is expected back. This also avoids
                // 0 / 0 when both alphas are zero.
                if (as > 0) {
                    // The engine's mix ignores the destination's alpha. The other form weighs
                    // source, blend and backdrop by their share of coverage and divides by the
                    // resulting alpha. With ab = 1 the two are equal.
                    const double mixed =
                        engine ? as * m[c] + (1 - as) * cb[c]
                               : (as * (1 - ab) * cs[c] + as * ab * m[c] + (1 - as) * ab * cb[c]) /
                                     (as + ab * (1 - as));
                    want = ToSrgb(mixed);
                }
                // `want` is left unrounded, so the tolerance of one level also has to cover the
                // rounding of the stored byte.
                ASSERT_NEAR(static_cast<int>((got >> shift) & 255), want * 255, 1.0)
                    << std::hex << s << " over " << d << " strength " << std::dec << strength
                    << (engine ? " engine" : "");
            }
        }
    }
}

// BlendNormal is matched by its function, so it counts whatever family the table gives it; for the
// other modes the family alone decides.
TEST(LinearBlendTest, OnlyNormalAndTheStandardModes) {
    for (const BlendMode& mode : BlendModes()) {
        const bool standard = mode.family == BlendFamily::Standard ||
                              mode.family == BlendFamily::StandardNonSeparable ||
                              mode.function == BlendNormal;
        EXPECT_EQ(BlendsInLinearLight(mode.function), standard) << mode.name;
    }
}

}  // namespace
}  // namespace tocklet
