/*
 * Checks the table of blend modes and the arithmetic behind it by calling each mode's function
 * directly on colours of three int channels, without packing pixels. The first four tests walk the
 * whole table, so a mode added to it is covered with no change here: lookup by name, range of
 * results, and whether the mode's family tells the truth about channel mixing. The remaining tests
 * look modes up by name and compare them with fixed numbers or with each other. The tests share no
 * state, and each that draws random colours seeds its own generator.
 */
#include "tocklet/colour/blend_modes.h"
#include "colour/mode_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>

namespace tocklet {
namespace {

// Modes whose channels look at the other channels of a colour, by the family the table gives
// them; every other mode must compute each result channel from its own channel pair alone.
bool MixesChannels(const BlendMode& mode) {
    // Two tests split the table by this answer: false sends a mode to the check that channels are
    // independent, true to the check that they are not. A new family that mixes channels has to be
    // added here, or its modes fail the first of the two.
    return mode.family == BlendFamily::CrossChannel || mode.family == BlendFamily::ColourSpace ||
           mode.family == BlendFamily::StandardNonSeparable;
}

// Walks the table once, collecting functions in a set to catch repeats and looking every name up
// as written, in upper case and in lower case. The fixed lookups after the loop cover words that
// are not simply a table name in another case, and words that must find nothing.
TEST(BlendTableTest, NamesAndFunctionsAreUniqueAndFoundWithoutCase) {
    const auto modes = BlendModes();
    // An assertion rather than an expectation, because the next lines read element 0.
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0].name, "Normal");
    EXPECT_EQ(modes[0].function, &BlendNormal);
    std::set<BlendFunction> functions;
    for (const BlendMode& mode : modes) {
        SCOPED_TRACE(std::string(mode.name));
        // insert() reports false in its second member when the pointer is already in the set, so
        // two rows sharing one function fail at the later row.
        EXPECT_TRUE(functions.insert(mode.function).second) << "function listed twice";
        EXPECT_FALSE(mode.description.empty());
        // Compares addresses, not contents: the lookup must return the very element seen here.
        // That holds only while BlendModes() gives a view of the same lasting table; a function
        // returning a fresh copy would fail for every mode.
        EXPECT_EQ(FindBlendMode(mode.name), &mode);
        std::string upper(mode.name), lower(mode.name);
        // The cast to unsigned char comes first because toupper and tolower are undefined for
        // negative values other than EOF, which a plain char can hold.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindBlendMode(upper), &mode);
        EXPECT_EQ(FindBlendMode(lower), &mode);
    }
    EXPECT_EQ(FindBlendMode("colourdodge")->function, &BlendColourDodge);
    // The standard modes answer to their CSS keywords too, unless a mode's own name is the word.
    EXPECT_EQ(FindBlendMode("soft-light")->function, &BlendW3CSoftLight);
    // A keyword ignores case just as a table name does.
    EXPECT_EQ(FindBlendMode("LUMINOSITY")->function, &BlendW3CLuminosity);
    // Here the table has a mode whose own name is the word, so that mode wins and the standard one
    // is reached by its full name, as the next line checks.
    EXPECT_EQ(FindBlendMode("multiply")->function, &BlendMultiply);
    EXPECT_EQ(FindBlendMode("W3CMultiply")->function, &BlendW3CMultiply);
    EXPECT_EQ(FindBlendMode("BlendMultiply"), nullptr);  // names go without the prefix
    // A name must match whole; a leading part of one is not enough.
    EXPECT_EQ(FindBlendMode("Multipl"), nullptr);
    EXPECT_EQ(FindBlendMode(""), nullptr);
}

// The property the engine relies on: for inputs in 0..255 every result lies in 0..255, since
// anything else would spill into the neighbouring channel of the packed pixel.
TEST(BlendTableTest, EveryModeKeepsItsResultsInRange) {
    // The fixed seed makes a failure repeatable. The generator's numbers are set by the C++
    // standard but the distribution's mapping is not, so another standard library may test other
    // colours.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const BlendMode& mode : BlendModes()) {
        SCOPED_TRACE(std::string(mode.name));
        int failures = 0;
        // Counts failing colour pairs, not channels, since it returns at the first bad channel.
        // Only the first three pairs of a mode are printed, as a broken formula could otherwise
        // produce over a hundred thousand messages.
        auto check = [&](Rgb s, Rgb d) {
            const Rgb out = Apply(mode.function, s, d);
            for (int v : out) {
                if (v < 0 || v > 255) {
                    if (++failures <= 3) {
                        ADD_FAILURE() << "source " << s[0] << "," << s[1] << "," << s[2] << " dest "
                                      << d[0] << "," << d[1] << "," << d[2] << " gives " << out[0]
                                      << "," << out[1] << "," << out[2];
                    }
                    return;
                }
            }
        };
        // Every channel pair, once with greys and once with the other channels varying.
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) {
                check({s, s, s}, {d, d, d});
                // Each channel still meets all 65,536 pairs, because each of the three maps from
                // (s, d) is one to one: red gets (s, d), green (255 - d, s), blue (d ^ 0x5A, 255 -
                // s). The exclusive-or of two bytes stays within 0..255.
                check({s, 255 - d, d ^ 0x5A}, {d, s, 255 - s});
            }
        }
        // All combinations of the extremes, then random colour pairs.
        for (int bits = 0; bits < 64; ++bits) {
            // The low three bits of the counter choose the source channels and the high three the
            // destination. For example, bits = 5 gives source 255,0,255 over black.
            auto at = [bits](int i) { return (bits >> i) & 1 ? 255 : 0; };
            check({at(0), at(1), at(2)}, {at(3), at(4), at(5)});
        }
        for (int i = 0; i < 5000; ++i) {
            check({byte(random), byte(random), byte(random)},
                  {byte(random), byte(random), byte(random)});
        }
        // Gives the full number of failing pairs, including those past the three printed.
        EXPECT_EQ(failures, 0);
    }
}

// For each random pair of colours, the mode runs once on the whole colours and then once per
// channel on greys made from that channel's two values. If the other channels have no influence,
// both runs agree at that position.
TEST(BlendTableTest, PerChannelModesComputeEachChannelAlone) {
    std::mt19937 random(777);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const BlendMode& mode : BlendModes()) {
        if (MixesChannels(mode)) continue;
        SCOPED_TRACE(std::string(mode.name));
        for (int i = 0; i < 3000; ++i) {
            const Rgb s{byte(random), byte(random), byte(random)};
            const Rgb d{byte(random), byte(random), byte(random)};
            const Rgb out = Apply(mode.function, s, d);
            for (int c = 0; c < 3; ++c) {
                // The result is read at the same position c, so the test asks for independence
                // only; it does not ask red, green and blue to share one formula.
                const Rgb alone = Apply(mode.function, {s[c], s[c], s[c]}, {d[c], d[c], d[c]});
                // A mismatch ends the whole test, so modes later in the table are not checked in
                // that run.
                ASSERT_EQ(out[c], alone[c])
                    << "channel " << c << " of " << s[c] << " over " << d[c];
            }
        }
    }
}

// The other way round: a mode the table files as mixing channels must really do so, or its
// family is wrong (and the per-channel check above would skip it for nothing).
TEST(BlendTableTest, ModesFiledAsMixingChannelsDoMixThem) {
    std::mt19937 random(778);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const BlendMode& mode : BlendModes()) {
        if (!MixesChannels(mode)) continue;
        SCOPED_TRACE(std::string(mode.name));
        bool mixes = false;
        // One differing channel is proof enough, so the search stops there. The colours have to be
        // random and not grey, because a grey pair would be compared with itself.
        for (int i = 0; i < 3000 && !mixes; ++i) {
            const Rgb s{byte(random), byte(random), byte(random)};
            const Rgb d{byte(random), byte(random), byte(random)};
            const Rgb out = Apply(mode.function, s, d);
            for (int c = 0; c < 3; ++c) {
                // The grey run keeps channel c's own pair and replaces the other two, so a
                // different result at c can only come from those others.
                if (Apply(mode.function, {s[c], s[c], s[c]}, {d[c], d[c], d[c]})[c] != out[c])
                    mixes = true;
            }
        }
        EXPECT_TRUE(mixes) << "no channel ever depended on the others";
    }
}

// (mode, s, d, expected) on every channel alike.
struct ChannelCase {
    const char* mode;
    // Source value, destination value and the result wanted in all three channels, each in 0..255.
    int s, d, expected;
};

// Pins rounding, capping and branch limits, where a rewritten formula is most likely to drift.
// Divisions truncate: Average of 255 and 0 is 127, and Multiply of 128 and 128 is 16384 / 255 =
// 64.
TEST(BlendModesTest, EdgesOfThePerChannelFormulas) {
    // Rows often come in pairs on either side of a limit. Overlay of 200 over 127 is 2 * 200 * 127
    // / 255 = 199, while over 128 it is 255 - 2 * 55 * 127 / 255 = 201. The DropLowBits rows fit n
    // = s * 7 / 255 with the low n bits of d cleared: s = 36 gives n = 0, 37 gives 1, and 255
    // gives 7, which turns 200 into 128.
    const ChannelCase cases[] = {
        {"Normal", 37, 200, 37},
        {"Average", 255, 0, 127},
        {"Add", 200, 100, 255},
        {"Subtract", 200, 100, 0},
        {"Difference", 50, 200, 150},
        {"AddInverse", 100, 200, 255},
        {"LinearBurn", 100, 200, 45},
        {"LinearLight", 100, 200, 145},
        {"OffsetAdd", 100, 100, 73},
        {"OffsetAddSubtract", 100, 127, 154},
        {"OffsetAddSubtract", 100, 128, 101},
        {"PlusLinearBurn", 200, 100, 145},
        {"PlusDarken", 100, 50, 100},
        {"MinusInverseDarken", 200, 100, 45},
        {"MinusDifference", 100, 150, 100},
        {"Multiply", 255, 77, 77},
        {"Multiply", 128, 128, 64},
        {"Screen", 0, 77, 77},
        {"Screen", 128, 128, 192},
        {"SourceTimesAverage", 200, 100, 117},
        {"SourceTimesAverage", 255, 255, 255},  // the divisor is 510, not 512
        {"DestTimesMean", 100, 200, 117},
        {"SourceAsAlpha", 100, 200, 160},
        {"DestTimesComplementDistance", 100, 50, 20},
        {"Overlay", 200, 127, 199},  // d = 127 multiplies
        {"Overlay", 200, 128, 201},  // d = 128 screens
        {"HardLight", 127, 200, 199},
        {"HardLight", 128, 200, 201},
        {"PinLight", 128, 77, 77},
        {"PinLight", 50, 77, 77},
        {"PinLight", 30, 77, 60},
        {"PinLight", 250, 100, 244},
        {"ColourDodge", 255, 0, 255},
        {"ColourDodge", 254, 1, 255},  // 256 is capped
        {"ColourDodge", 200, 20, 93},
        {"ColourBurn", 0, 255, 0},
        {"ColourBurn", 200, 100, 57},
        {"BurnDodge", 0, 200, 0},
        {"BurnDodge", 255, 0, 255},
        {"BurnDodge", 100, 200, 115},
        {"BurnDodge", 200, 20, 93},
        {"BurnDodgeThreshold", 200, 100, 255},  // 100 * 256 / 55 is capped to 255
        {"BurnDodgeThreshold", 100, 100, 0},
        {"BurnDodgeThreshold", 253, 1, 255},  // 1 * 256 / 2 = 128 is the threshold itself
        {"Reflect", 10, 255, 255},
        {"Reflect", 100, 200, 181},
        {"Glow", 255, 0, 255},
        {"Glow", 200, 100, 181},
        {"Freeze", 200, 0, 0},
        {"Freeze", 200, 100, 225},
        {"Heat", 0, 200, 0},
        {"Heat", 200, 100, 135},
        {"DestTimesSourceCubed", 255, 255, 255},
        {"DestTimesSourceCubed", 128, 255, 32},
        {"PlusSquaredProduct", 255, 200, 255},
        {"PlusSquaredProduct", 128, 100, 125},
        {"MinusSquaredInverseProduct", 0, 100, 0},
        {"MinusSquaredInverseProduct", 128, 100, 62},
        {"MidDistanceScale", 127, 200, 0},
        {"MidDistanceScale", 255, 200, 200},
        {"Modulo", 0, 200, 0},
        {"Modulo", 255, 200, 200},
        {"Modulo", 9, 255, 5},
        {"ProductClamp", 1, 200, 200},
        {"ProductClamp", 2, 200, 255},
        {"Exclusion", 255, 255, 0},
        {"Exclusion", 255, 0, 255},
        {"SoftLight", 255, 0, 0},
        {"SoftLight", 0, 255, 255},
        {"SoftLight", 128, 128, 128},
        {"SoftLight", 170, 3, 30},   // 31 in exact arithmetic, 30.99999 in single precision
        {"SoftLight", 64, 100, 80},  // the dark branch softens by d
        {"SoftLight", 100, 200, 190},
        {"Power", 0, 0, 1},
        {"Power", 0, 200, 1},
        {"Power", 255, 200, 200},
        {"Power", 128, 200, 14},
        {"Logarithm", 0, 200, 0},
        {"Logarithm", 0, 0, 0},
        {"Logarithm", 1, 200, 0},
        {"Logarithm", 255, 1, 0},  // the divisor is a hair above ln 255
        {"Logarithm", 255, 255, 254},
        {"DoubleMultiply", 255, 200, 255},
        {"DoubleMultiply", 100, 100, 78},
        {"Quadratic", 255, 77, 255},
        {"Quadratic", 0, 77, 77},
        {"InverseQuadratic", 255, 77, 77},
        {"InverseQuadratic", 0, 77, 0},
        {"InverseQuadratic", 100, 150, 116},
        {"QuadraticPair", 0, 77, 77},
        {"QuadraticPair", 255, 77, 46},
        {"SineScale", 0, 200, 0},
        {"SineScale", 128, 200, 200},
        {"CosineScale", 0, 200, 200},
        {"CosineScale", 128, 200, 0},
        {"MaxHardLightDoubleMultiply", 200, 100, 189},
        {"MaxHardLightDoubleMultiply", 250, 200, 255},
        {"ScreenSoftLight", 128, 128, 192},
        {"ScreenSoftLight", 170, 3, 180},
        {"AddMultiply", 100, 200, 178},
        {"OverlaySoftLight", 200, 100, 113},
        // Tangent curves: d at the middle, 0 and 255 at the ends, truncation near the middle.
        {"TangentOffset8", 128, 77, 77},
        {"TangentOffset32", 128, 0, 0},
        {"TangentOffset128", 128, 255, 255},
        {"TangentOffset8", 0, 255, 0},
        {"TangentOffset128", 0, 255, 0},
        {"TangentOffset8", 255, 0, 255},
        {"TangentOffset128", 255, 0, 255},
        {"TangentOffset8", 127, 100, 99},
        {"TangentOffset32", 127, 100, 99},
        {"TangentOffset128", 127, 100, 98},
        {"TangentOffset8", 129, 100, 100},
        {"TangentOffset32", 129, 100, 100},
        {"TangentOffset128", 129, 100, 101},
        // The scaled product divides by 256.
        {"PlusScaledProduct", 255, 255, 255},
        {"ScaledProductLinearBurn", 255, 255, 254},
        {"MinusScaledProduct", 255, 255, 1},
        {"PlusScaledProduct", 0, 200, 200},
        {"MinusScaledProduct", 0, 200, 200},
        {"ScaledProductLinearBurn", 0, 255, 0},
        // Low bits dropped at each step of n.
        {"DropLowBits", 36, 255, 255},
        {"DropLowBits", 37, 255, 254},
        {"DropLowBits", 72, 255, 254},
        {"DropLowBits", 73, 255, 252},
        {"DropLowBits", 110, 255, 248},
        {"DropLowBits", 146, 255, 240},
        {"DropLowBits", 183, 255, 224},
        {"DropLowBits", 218, 255, 224},
        {"DropLowBits", 219, 255, 192},
        {"DropLowBits", 254, 255, 192},
        {"DropLowBits", 255, 200, 128},
        {"DropLowBits", 255, 127, 0},
        {"And", 0xCC, 0xAA, 0x88},
        {"Or", 0xCC, 0xAA, 0xEE},
        {"Xor", 0xCC, 0xAA, 0x66},
        {"Nand", 255, 255, 0},
        {"Nor", 0, 0, 255},
        {"Xnor", 0x5A, 0x5A, 255},
        {"Xnor", 0xCC, 0xAA, 0x99},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " of " << c.s << " over " << c.d);
        const Rgb out = Apply(Mode(c.mode), {c.s, c.s, c.s}, {c.d, c.d, c.d});
        // The parentheses around the expected colour are needed: the preprocessor does not treat
        // braces as grouping, so the commas inside would split it into extra macro arguments.
        EXPECT_EQ(out, (Rgb{c.expected, c.expected, c.expected}));
    }
}

TEST(BlendModesTest, TheDocumentedIdentities) {
    // Modes the formulas make equal on 0..255, and the behaviour stated for whole ranges.
    for (int s = 0; s < 256; ++s) {
        // Covers all 65,536 pairs as greys. The checks are assertions, so a broken identity stops
        // at its first pair instead of reporting thousands.
        for (int d = 0; d < 256; ++d) {
            const Rgb sv{s, s, s}, dv{d, d, d};
            ASSERT_EQ(Apply(Mode("MinusSubtract"), sv, dv), Apply(Mode("Darken"), sv, dv));
            ASSERT_EQ(Apply(Mode("DestTimesMean"), sv, dv),
                      Apply(Mode("DestTimesAverage"), sv, dv));
            // The closed form agrees with the table above: 200 over 100 gives 200 + 100 - 255 =
            // 45, and sums up to 255 give 0.
            ASSERT_EQ(Apply(Mode("MinusInverseDarken"), sv, dv)[0], std::max(0, s + d - 255));
            // At d = 0 the rule d - 1 would ask for -1, which is out of range.
            if (d >= 1) {
                // The slightly large divisor leaves the quotient just under d, and truncation then
                // takes it down to d - 1, as in the row that turns 255 into 254.
                ASSERT_EQ(Apply(Mode("Logarithm"), {255, 255, 255}, dv)[0], d - 1);
            }
            // Holds at d = 0 as well, where a source of 0 would give 1 instead.
            ASSERT_EQ(Apply(Mode("Power"), {255, 255, 255}, dv)[0], d);
            ASSERT_EQ(Apply(Mode("BurnDodge"), {0, 0, 0}, dv)[0], 0);
        }
    }
}

// (mode, source, destination, expected) on whole colours.
struct ColourCase {
    const char* mode;
    // Channels are in the order red, green, blue.
    Rgb s, d, expected;
};

// Uses colours with unequal channels, since greys cannot show which channel feeds which. Red over
// blue separates LumaMix (38, 0, 12) from LumaCrossMix (12, 0, 38), and LumaMixAverage gives the
// mean of the two, 25, in both places.
TEST(BlendModesTest, CrossChannelAndCompositeColours) {
    // The second ChannelContrast row fits adding twice the source channel less the other two: red
    // 50 + (200 - 80) = 170, green 50 + (120 - 120) = 50, blue 50 + (40 - 160) = -70, held at 0.
    // ChannelContrastHalf adds half as much, so red is 110.
    const ColourCase cases[] = {
        {"Lighten", {255, 0, 128}, {0, 255, 128}, {255, 255, 128}},
        {"Darken", {255, 0, 128}, {0, 255, 128}, {0, 0, 128}},
        {"SourceSumScaled", {255, 255, 255}, {255, 255, 255}, {191, 191, 191}},
        {"DestSumScaled", {255, 255, 255}, {255, 255, 255}, {191, 191, 191}},
        // T1 = 180: 180 * 120 / 2040, 180 * 250 / 2040, 180 * 110 / 2040.
        {"SourceSumScaled", {100, 50, 30}, {20, 200, 80}, {10, 22, 9}},
        // T2 = 255: 255 * 255 / 2040 for red and green, 255 * 510 / 2040 for blue.
        {"DestSumScaled", {255, 255, 255}, {0, 0, 255}, {31, 31, 63}},
        {"SumProduct", {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {"LumaMix", {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {"LumaCrossMix", {255, 0, 0}, {0, 0, 255}, {12, 0, 38}},
        {"LumaMix", {255, 0, 0}, {0, 0, 255}, {38, 0, 12}},
        {"LumaMixAverage", {255, 0, 0}, {0, 0, 255}, {25, 0, 25}},
        {"ChannelContrast", {255, 0, 0}, {100, 100, 100}, {255, 0, 0}},
        {"ChannelContrast", {100, 60, 20}, {50, 50, 50}, {170, 50, 0}},
        {"ChannelContrastHalf", {100, 60, 20}, {50, 50, 50}, {110, 50, 0}},
        {"SumBrighten", {255, 0, 0}, {100, 100, 100}, {227, 163, 163}},
        {"SumProduct", {10, 20, 30}, {40, 50, 60}, {3, 3, 4}},
        // W2 comes from the overlay of the source on the destination, not from the destination.
        {"OverlayLumaCrossMix", {255, 0, 0}, {100, 100, 100}, {60, 0, 0}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Several modes have more than one row and the trace gives only the name, so the expected
        // colour in the failure message is what tells the rows apart.
        EXPECT_EQ(Apply(Mode(c.mode), c.s, c.d), c.expected);
    }
}

}  // namespace
}  // namespace tocklet
