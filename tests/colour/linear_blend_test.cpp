// Blending in linear light against a reference computed here in double from the sRGB curve and
// the W3C formulas, within one level; and a mix worked by hand.
#include "tocklet/colour/linear_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

double ToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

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
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(LinearToSrgb(SrgbToLinear(v)), v);
}

TEST(LinearBlendTest, ModesWithinOneLevelOfTheDoubleReference) {
    const struct {
        BlendFunction function;
        double (*formula)(double b, double s);
    } modes[] = {
        {BlendNormal, [](double, double s) { return s; }},
        {BlendW3CMultiply, [](double b, double s) { return b * s; }},
        {BlendW3CScreen, [](double b, double s) { return b + s - b * s; }},
        {BlendW3CDifference, [](double b, double s) { return std::abs(b - s); }},
        {BlendW3CDarken, [](double b, double s) { return std::min(b, s); }},
    };
    uint32_t seed = 9;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const auto& mode : modes) {
        const BlendState state(mode.function);
        for (int i = 0; i < 3000; ++i) {
            const uint32_t s = next(), d = next();
            const int strength = i % 3 == 0 ? 255 : static_cast<int>(next() % 300);
            const bool engine = i % 2 == 1;
            const uint32_t got = BlendLinearARGB(state, s, d, strength, -1, engine);
            const double as = std::min(255.0, std::floor((s >> 24) * strength / 255.0)) / 255,
                         ab = (d >> 24) / 255.0;
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                const double cs = ToLinear(((s >> shift) & 255) / 255.0),
                             cb = ToLinear(((d >> shift) & 255) / 255.0);
                const double m = mode.formula(cb, cs);
                double want = ((d >> shift) & 255) / 255.0;
                if (as > 0) {
                    const double mixed =
                        engine ? as * m + (1 - as) * cb
                               : (as * (1 - ab) * cs + as * ab * m + (1 - as) * ab * cb) /
                                     (as + ab * (1 - as));
                    want = ToSrgb(mixed);
                }
                ASSERT_NEAR(static_cast<int>((got >> shift) & 255), want * 255, 1.0)
                    << std::hex << s << " over " << d << " strength " << std::dec << strength
                    << (engine ? " engine" : "");
            }
        }
    }
}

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
