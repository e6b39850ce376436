// The colour-space blend modes. Their range property (every result in 0..255, all corners of the
// RGB cube as source and destination included) is checked for the whole table in
// blend_modes_test.cpp; here: worked values, the roles of source and destination, and what a
// white or black source does.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>

#include "colour/blend_modes.h"

namespace tocklet {
namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGrey{128, 128, 128};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
constexpr Rgb kCyan{0, 255, 255}, kYellow{255, 255, 0};

Rgb Apply(BlendFunction f, Rgb s, Rgb d) {
    Rgb out{-1, -1, -1};
    f(s[0], s[1], s[2], d[0], d[1], d[2], out[0], out[1], out[2]);
    return out;
}

BlendFunction Mode(std::string_view name) {
    const BlendMode* mode = FindBlendMode(name);
    EXPECT_NE(mode, nullptr) << name;
    return mode ? mode->function : BlendNormal;
}

std::string Text(Rgb c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

struct Case {
    const char* mode;
    Rgb source, destination, expected;
};

TEST(ColourSpaceModesTest, WorkedValues) {
    const Case cases[] = {
        // A grey has hue 0 and no saturation.
        {"HSLHue", kGrey, {0, 255, 0}, kRed},
        {"HSLSaturation", kRed, kGrey, {255, 1, 1}},
        // Combined HSL components, bounded where the recipe bounds them: 0.5 + 0.502 is held at
        // lightness 1, 0.5 - 1 and 1 - 1 at 0.
        {"HSLLightnessAdd", kGrey, kRed, kWhite},
        {"HSLLightnessSubtract", kWhite, kRed, kBlack},
        {"HSLLightnessLinearBurn", kBlack, kRed, kBlack},
        {"HSLLightnessAverage", kWhite, kBlack, {127, 127, 127}},
        {"HSLSaturationAdd", kRed, kGrey, {255, 1, 1}},
        {"HSLSaturationSubtract", kRed, kRed, {127, 127, 127}},
        {"HSLSaturationLinearBurn", kWhite, kRed, {127, 127, 127}},
        {"HSLSaturationAverage", kGrey, kRed, {191, 63, 63}},  // S 0.5, L 0.5: q 0.75, p 0.25
        {"HSVValue", kWhite, {0, 128, 0}, kGreen},
        {"HSVValueLighten", kWhite, {0, 128, 0}, kGreen},
        {"HSVValueAverage", kWhite, kBlack, {127, 127, 127}},
        // Blue's hue with red's chroma and luma lies outside the cube: blue 1.19 is clamped.
        {"HCYChromaLuma", kRed, kBlue, {48, 48, 255}},
        // CMYK with components of exactly 0 and 1: which of them come from the source.
        {"CMYKBlack", kWhite, kBlack, kWhite},
        {"CMYKBlack", kBlack, kWhite, kBlack},
        {"CMYKCyanMagenta", kBlue, kWhite, kBlue},
        {"CMYKCyanMagenta", kBlue, kYellow, kBlack},
        {"CMYKMagentaYellow", kRed, kWhite, kRed},
        {"CMYKMagentaYellow", kRed, kCyan, kBlack},
        {"CMYKMagentaYellow", kRed, kBlack, kBlack},  // black stays the destination's
        {"CMYKCyanYellow", kGreen, kWhite, kGreen},
        {"CMYKMagentaYellowBlack", kRed, kBlack, kRed},  // black comes from the source
        {"CMYKCyanYellowBlack", kGreen, kBlack, kGreen},
        {"CMYKCyanMagentaBlack", kBlue, kBlack, kBlue},
        // Sums far outside the cube are clamped.
        {"XYZAdd", kWhite, kWhite, kWhite},
        {"XYZMultiply", kBlack, kWhite, kBlack},
        {"XYZLinearBurn", kBlack, kWhite, kBlack},
        // L* 50 (the mean of 100 and 0) is sRGB 0.466.
        {"LabAddAB", kWhite, kBlack, {118, 118, 118}},
        {"YIQLumaAdd", kWhite, kGrey, kWhite},
        {"YIQLumaSubtract", kWhite, kGrey, kBlack},
        // A grey source adds nothing: the destination's colour-difference pair, swapped.
        {"YIQSwapAdd", kGrey, kRed, {222, 0, 255}},
        {"YUVSwapAdd", kGrey, kRed, {15, 63, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " of " + Text(c.source) + " over " +
                     Text(c.destination));
        EXPECT_EQ(Text(Apply(Mode(c.mode), c.source, c.destination)), Text(c.expected));
    }
}

// Taking the complementary set of components with source and destination swapped builds the
// same mixed colour, so the two modes must agree exactly; a recipe that takes a component from
// the wrong side breaks its pair. The fully symmetric recipes pair with themselves.
TEST(ColourSpaceModesTest, ComplementaryModesAgreeWithRolesSwapped) {
    const std::pair<const char*, const char*> pairs[] = {
        {"HSLHue", "HSLSaturationLightness"},
        {"HSLSaturation", "HSLHueLightness"},
        {"HSLLightness", "HSLHueSaturation"},
        {"HCYChroma", "HCYHueLuma"},
        {"XYZX", "XYZYZ"},
        {"XYZY", "XYZXZ"},
        {"XYZZ", "XYZXY"},
        {"XYZMultiply", "XYZMultiply"},
        {"XYZAdd", "XYZAdd"},
        {"LabLightness", "LabAB"},
        {"LabA", "LabLightnessB"},
        {"LabB", "LabLightnessA"},
        {"LabAddAB", "LabAddAB"},
        {"YIQLuma", "YIQIQ"},
        {"YIQI", "YIQLumaQ"},
        {"YIQQ", "YIQLumaI"},
        {"YUVU", "YUVLumaV"},
        {"YUVV", "YUVLumaU"},
    };
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto& [name, complement] : pairs) {
        SCOPED_TRACE(std::string(name) + " against " + complement);
        const BlendFunction f = Mode(name), g = Mode(complement);
        for (int i = 0; i < 2000; ++i) {
            const Rgb s{byte(random), byte(random), byte(random)};
            const Rgb d{byte(random), byte(random), byte(random)};
            ASSERT_EQ(Text(Apply(f, s, d)), Text(Apply(g, d, s)))
                << "source " << Text(s) << " destination " << Text(d);
        }
    }
}

// A white or black source fixes the result whatever the destination, where the mixed colour
// takes only that source's lightness, value or luma; BlendYIQQMultiply multiplies by the source,
// so black gives black and white leaves BlendYIQQ's colour as it is.
TEST(ColourSpaceModesTest, WhiteAndBlackSources) {
    struct Fixed {
        const char* mode;
        Rgb source, expected;
    };
    const Fixed fixed[] = {
        {"HSLLightness", kWhite, kWhite},    {"HSLLightness", kBlack, kBlack},
        {"HSLLightnessAdd", kWhite, kWhite}, {"HSLLightnessSubtract", kWhite, kBlack},
        {"HSVValue", kBlack, kBlack},        {"HSVValueDarken", kBlack, kBlack},
        {"XYZMultiply", kBlack, kBlack},     {"YIQQMultiply", kBlack, kBlack},
    };
    const BlendFunction yiqq = Mode("YIQQ"), yiqq_multiply = Mode("YIQQMultiply");
    const BlendFunction yiq_luma = Mode("YIQLuma"), lab_lightness = Mode("LabLightness");
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const Rgb d{r, g, b};
                SCOPED_TRACE("destination " + Text(d));
                for (const Fixed& f : fixed) {
                    ASSERT_EQ(Text(Apply(Mode(f.mode), f.source, d)), Text(f.expected))
                        << f.mode << " of " << Text(f.source);
                }
                ASSERT_EQ(Text(Apply(yiqq_multiply, kWhite, d)), Text(Apply(yiqq, kWhite, d)));
            }
        }
    }
    // Over a grey the colour-difference components are 0, so black luma gives black.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("grey " + std::to_string(v));
        ASSERT_EQ(Text(Apply(yiq_luma, kBlack, {v, v, v})), Text(kBlack));
        ASSERT_EQ(Text(Apply(lab_lightness, kBlack, {v, v, v})), Text(kBlack));
    }
}

}  // namespace
}  // namespace tocklet
