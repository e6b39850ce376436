// The colour-space blend modes. Their range property (every result in 0..255, all corners of the
// RGB cube as source and destination included) is checked for the whole table in
// blend_modes_test.cpp; here: worked values, the roles of source and destination, and what a
// white or black source does.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>

#include "colour/mode_helpers.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/colour.h"
#include "tocklet/colour/colour_space_recipes.h"
#include "tocklet/colour/cross_channel_formulas.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/colour/per_channel_formulas.h"
#include "tocklet/colour/standard_formulas.h"
#include "tocklet/colour/tangent_product_bitwise_formulas.h"

namespace tocklet {
namespace {

constexpr Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255}, GREY{128, 128, 128};
constexpr Rgb RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255};
constexpr Rgb CYAN{0, 255, 255}, YELLOW{255, 255, 0};
// A source and a destination apart in hue, chroma, lightness and luma.
constexpr Rgb ORANGE{200, 60, 30}, AZURE{40, 120, 220};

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
        {"HSLHue", GREY, {0, 255, 0}, RED},
        {"HSLSaturation", RED, GREY, {255, 1, 1}},
        // Combined HSL components, bounded where the recipe bounds them: 0.5 + 0.502 is held at
        // lightness 1, 0.5 - 1 and 1 - 1 at 0.
        {"HSLLightnessAdd", GREY, RED, WHITE},
        {"HSLLightnessSubtract", WHITE, RED, BLACK},
        {"HSLLightnessLinearBurn", BLACK, RED, BLACK},
        {"HSLLightnessAverage", WHITE, BLACK, {127, 127, 127}},
        {"HSLSaturationAdd", RED, GREY, {255, 1, 1}},
        {"HSLSaturationSubtract", RED, RED, {127, 127, 127}},
        {"HSLSaturationLinearBurn", WHITE, RED, {127, 127, 127}},
        {"HSLSaturationAverage", GREY, RED, {191, 63, 63}},  // S 0.5, L 0.5: q 0.75, p 0.25
        {"HSVValue", WHITE, {0, 128, 0}, GREEN},
        {"HSVValueLighten", WHITE, {0, 128, 0}, GREEN},
        {"HSVValueAverage", WHITE, BLACK, {127, 127, 127}},
        // Blue's hue with red's chroma and luma lies outside the cube: blue 1.19 is clamped.
        {"HCYChromaLuma", RED, BLUE, {48, 48, 255}},
        // CMYK with components of exactly 0 and 1: which of them come from the source.
        {"CMYKBlack", WHITE, BLACK, WHITE},
        {"CMYKBlack", BLACK, WHITE, BLACK},
        {"CMYKCyanMagenta", BLUE, WHITE, BLUE},
        {"CMYKCyanMagenta", BLUE, YELLOW, BLACK},
        {"CMYKMagentaYellow", RED, WHITE, RED},
        {"CMYKMagentaYellow", RED, CYAN, BLACK},
        {"CMYKMagentaYellow", RED, BLACK, BLACK},  // black stays the destination's
        {"CMYKCyanYellow", GREEN, WHITE, GREEN},
        {"CMYKMagentaYellowBlack", RED, BLACK, RED},  // black comes from the source
        {"CMYKCyanYellowBlack", GREEN, BLACK, GREEN},
        {"CMYKCyanMagentaBlack", BLUE, BLACK, BLUE},
        // Sums far outside the cube are clamped.
        {"XYZAdd", WHITE, WHITE, WHITE},
        {"XYZMultiply", BLACK, WHITE, BLACK},
        {"XYZLinearBurn", BLACK, WHITE, BLACK},
        // L* 50 (the mean of 100 and 0) is sRGB 0.466.
        {"LabAddAB", WHITE, BLACK, {118, 118, 118}},
        {"YIQLumaAdd", WHITE, GREY, WHITE},
        {"YIQLumaSubtract", WHITE, GREY, BLACK},
        // A grey source adds nothing: the destination's colour-difference pair, swapped.
        {"YIQSwapAdd", GREY, RED, {222, 0, 255}},
        {"YUVSwapAdd", GREY, RED, {15, 63, 255}},
        // The burn D - (1 - S) where it is not floored away, so that (1 - S) - D shows.
        {"HSLSaturationLinearBurn", ORANGE, AZURE, {72, 123, 187}},
        {"HSLLightnessLinearBurn", {233, 190, 111}, {201, 228, 163}, {122, 173, 51}},
        {"XYZLinearBurn", {233, 190, 111}, {201, 228, 163}, {169, 146, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " of " + Text(c.source) + " over " +
                     Text(c.destination));
        EXPECT_EQ(Text(Apply(Mode(c.mode), c.source, c.destination)), Text(c.expected));
    }
}

// One source and one destination that differ in every component of every space, so that each
// recipe, taking each component from its own side, gives a colour of its own. The values were
// worked out from the conversions and the recipes independently of the modes' code.
TEST(ColourSpaceModesTest, EachRecipeOnColoursThatDifferEverywhere) {
    const std::pair<const char*, Rgb> cases[] = {
        {"HCYChroma", {43, 119, 213}},
        {"HCYHueChroma", {208, 68, 38}},
        {"HCYChromaLuma", {35, 110, 205}},
        {"HCYHueLuma", {205, 57, 25}},
        {"XYZX", {120, 103, 220}},
        {"XYZY", {77, 98, 220}},
        {"XYZZ", {161, 111, 10}},
        {"XYZXY", {134, 76, 221}},
        {"XYZYZ", {171, 86, 25}},
        {"XYZXZ", {191, 93, 17}},
        {"LabA", {157, 85, 220}},
        {"LabB", {159, 111, 33}},
        {"LabLightnessA", {145, 74, 208}},
        {"LabLightnessB", {147, 100, 22}},
        {"LabAB", {213, 72, 40}},
        {"YIQI", {205, 72, 28}},
        {"YIQQ", {43, 116, 230}},
        {"YIQLumaI", {196, 63, 19}},
        {"YIQLumaQ", {34, 107, 221}},
        {"YIQIQ", {209, 69, 39}},
        {"YIQIAdd", {129, 94, 117}},
        {"YIQQAdd", {52, 106, 254}},
        {"YIQMultiplyAverage", {58, 28, 63}},
        {"YUVU", {40, 155, 39}},
        {"YUVV", {209, 33, 219}},
        {"YUVLumaU", {30, 146, 30}},
        {"YUVLumaV", {199, 24, 210}},
        {"YUVUV", {209, 69, 39}},
        {"YUVUAdd", {40, 133, 151}},
        {"YUVVAdd", {141, 68, 219}},
    };
    for (const auto& [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Text(Apply(Mode(mode), ORANGE, AZURE)), Text(expected));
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
        {"HSLLightness", WHITE, WHITE},    {"HSLLightness", BLACK, BLACK},
        {"HSLLightnessAdd", WHITE, WHITE}, {"HSLLightnessSubtract", WHITE, BLACK},
        {"HSVValue", BLACK, BLACK},        {"HSVValueDarken", BLACK, BLACK},
        {"XYZMultiply", BLACK, BLACK},     {"YIQQMultiply", BLACK, BLACK},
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
                ASSERT_EQ(Text(Apply(yiqq_multiply, WHITE, d)), Text(Apply(yiqq, WHITE, d)));
            }
        }
    }
    // Over a grey the colour-difference components are 0, so black luma gives black.
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE("grey " + std::to_string(v));
        ASSERT_EQ(Text(Apply(yiq_luma, BLACK, {v, v, v})), Text(BLACK));
        ASSERT_EQ(Text(Apply(lab_lightness, BLACK, {v, v, v})), Text(BLACK));
    }
}

}  // namespace

// Every colour-space row of the mode list once more, built here with the plain conversions of
// colour.h for XYZ and Lab in place of the faster routes the table's modes take, so that the two
// builds can be compared on many colours. The spaces declared here hide the library's own of the
// same name in the rows' recipes.
namespace plain_spaces {

using namespace blend_detail;

struct XYZ : Through<RGBToXYZ> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static ColourValue Inverse(const ColourValue& m) { return XYZToRGB(m); }
};
struct Lab : Through<RGBToLab> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static ColourValue Inverse(const ColourValue& m) { return LabToRGB(m); }
};

struct PlainMode {
    const char* name;
    BlendFamily family;
    BlendFunction function;
};
constexpr PlainMode MODES[] = {
#define TOCKLET_BLEND_MODE(name, family, impl, description)                       \
    {#name, BlendFamily::family,                                                  \
     [](int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) { \
         impl(r1, g1, b1, r2, g2, b2, r, g, b);                                   \
     }},
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};

}  // namespace plain_spaces

namespace {

// The table's XYZ and Lab modes, on their faster routes, against the same recipes on the plain
// conversions: random pairs (fewer in unoptimised builds) and every pair of colours whose
// channels are 0, 1, 128, 254 or 255.
TEST(ColourSpaceModesTest, FastRoutesGiveThePlainConversionsBytes) {
#ifdef NDEBUG
    constexpr int PAIRS = 300000;
#else
    constexpr int PAIRS = 5000;
#endif
    int compared = 0;
    for (const plain_spaces::PlainMode& plain : plain_spaces::MODES) {
        const std::string name = plain.name;
        if (name.rfind("XYZ", 0) != 0 && name.rfind("Lab", 0) != 0) continue;
        SCOPED_TRACE(name);
        ASSERT_EQ(plain.family, BlendFamily::ColourSpace);
        const BlendFunction fast = Mode(name);
        std::mt19937 random(17);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < PAIRS; ++i) {
            const Rgb s{byte(random), byte(random), byte(random)};
            const Rgb d{byte(random), byte(random), byte(random)};
            ASSERT_EQ(Text(Apply(fast, s, d)), Text(Apply(plain.function, s, d)))
                << "source " << Text(s) << " destination " << Text(d);
        }
        constexpr int LEVELS[] = {0, 1, 128, 254, 255};
        for (int a : LEVELS)
            for (int b : LEVELS)
                for (int c : LEVELS)
                    for (int x : LEVELS)
                        for (int y : LEVELS)
                            for (int z : LEVELS) {
                                ASSERT_EQ(Text(Apply(fast, {a, b, c}, {x, y, z})),
                                          Text(Apply(plain.function, {a, b, c}, {x, y, z})))
                                    << "source " << Text({a, b, c}) << " destination "
                                    << Text({x, y, z});
                            }
        ++compared;
    }
    EXPECT_GE(compared, 16);  // the 9 XYZ modes and 7 Lab modes at least
}

}  // namespace
}  // namespace tocklet
