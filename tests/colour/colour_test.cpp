/*
 * Checks colour packing, clamping, drawing and colour-space conversion against hand-worked values.
 * Most cases build a ColourValue with Rgb, pass it through a conversion and compare the channels,
 * either exactly or through ExpectNear with a tolerance suited to the arithmetic. The last test
 * instead sends a grid of byte colours through pairs of inverse functions and bounds the worst
 * error. The drawing test changes a colour that outlives its calls, so it sets white again at its
 * end.
 */
#include "tocklet/colour/colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "tocklet/platform/draw2d.h"

namespace tocklet {
namespace {

static_assert(std::is_trivially_copyable_v<ColourValue>);
// Four channel floats and the channel count fill this limit, so one more field of that size would
// break it.
static_assert(sizeof(ColourValue) <= 5 * sizeof(float));

ColourValue Rgb(float r, float g, float b) {
    return ColourValue{{r, g, b, 0}, 3};
}

// The loop runs over the expected channels and does not compare the two counts, so tests that care
// check channels themselves. A tolerance of 0 demands equal values.
void ExpectNear(const ColourValue& actual, const ColourValue& expected, double tolerance) {
    for (int i = 0; i < expected.channels; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
}

TEST(ColourBytesTest, BuildingAndPacking) {
    // The top byte is dropped: 0xFF8040C0 is a negative int, and its sign must not leak into red,
    // which is 0x80 = 128.
    const ColourValue packed = ColourFromPacked(static_cast<int>(0xFF8040C0u));
    EXPECT_EQ(packed[0], 128 / 255.0f);
    EXPECT_EQ(packed[1], 64 / 255.0f);
    EXPECT_EQ(packed[2], 192 / 255.0f);
    EXPECT_EQ(packed.channels, 3);
    EXPECT_EQ(packed[3], 0.0f);

    EXPECT_FLOAT_EQ(ColourFromRGB(300, 0, -51)[0], 300 / 255.0f);  // no mask, no clamp
    EXPECT_FLOAT_EQ(ColourFromRGB(300, 0, -51)[2], -0.2f);

    // Packing clamps before it truncates: 1.5 gives 255, -0.2 gives 0, and 0.5 × 255 = 127.5 gives
    // 127 = 0x7F.
    EXPECT_EQ(ColourToPacked(Rgb(1.5f, -0.2f, 0.5f)), 0xFF007F);
    EXPECT_EQ(ColourToPacked(Rgb(0.2f, 0.4f, 1.0f)), (51 << 16) | (102 << 8) | 255);

    // Bytes wrap modulo 256 where ints keep the whole value: 1.2 × 255 = 306 becomes 306 - 256 =
    // 50, and -25.5 truncates to -25, which wraps to 231.
    const auto bytes = ColourToBytes(Rgb(1.2f, -0.1f, 1.0f));
    EXPECT_EQ(bytes[0], 50);
    EXPECT_EQ(bytes[1], 231);
    EXPECT_EQ(bytes[2], 255);
    const auto ints = ColourToInts(Rgb(1.2f, -0.1f, 1.0f));
    EXPECT_EQ(ints[0], 306);
    EXPECT_EQ(ints[1], -25);
    EXPECT_EQ(ints[2], 255);

    const ColourValue c = Rgb(0.999f, -0.5f, 2.0f);
    // Truncation is towards zero and nothing is clamped: 254.745 gives 254, -127.5 gives -127 and
    // 2.0 gives 510.
    EXPECT_EQ(ColourRedByte(c), 254);
    EXPECT_EQ(ColourGreenByte(c), -127);
    EXPECT_EQ(ColourBlueByte(c), 510);
    // Every 8-bit value survives ColourFromRGB and the byte functions.
    for (int v = 0; v < 256; ++v) {
        // v / 255 is rounded to a float, so multiplying back could land just under v and truncate
        // to v - 1; hence the check of all 256 values.
        ASSERT_EQ(ColourRedByte(ColourFromRGB(v, 0, 0)), v);
    }
}

TEST(ColourBytesTest, NaNAndHugeChannelsStayDefined) {
    // Casting a NaN or an out-of-range float to int is undefined in C++, so the byte functions
    // must saturate at the int limits instead.
    const ColourValue odd = Rgb(NAN, 1e30f, -1e30f);
    EXPECT_EQ(ColourToPacked(odd), 0x00FF00);  // a NaN channel packs as 0
    EXPECT_EQ(ColourGreenByte(odd), 2147483647);
    EXPECT_EQ(ColourBlueByte(odd), -2147483647 - 1);
}

TEST(ColourDrawTest, DrawColourTruncatesThenClamps) {
    SetDrawColourFloats(-0.001f, 0.999f, 2.0f);
    EXPECT_EQ(DrawingColour().r, 0);
    EXPECT_EQ(DrawingColour().g, 254);
    EXPECT_EQ(DrawingColour().b, 255);
    SetDrawColour(ColourFromRGB(10, 20, 30));
    EXPECT_EQ(DrawingColour().r, 10);
    EXPECT_EQ(DrawingColour().g, 20);
    EXPECT_EQ(DrawingColour().b, 30);
    SetDrawingColour(255, 255, 255);
}

TEST(ColourClampTest, ClampsFirstThreeChannelsInPlace) {
    // The fourth channel keeps its 7.0 even though channels is 4.
    ColourValue c{{-0.5f, 0.25f, 1.5f, 7.0f}, 4};
    ClampColour(c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.25f);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[3], 7.0f);
}

TEST(ColourSpaceTest, HueSpacesOnGreyRedAndTheWrappedHue) {
    // Grey has equal largest and smallest channels, so hue and saturation have no spread to divide
    // by and are fixed at 0.
    for (const ColourValue& v : {RGBToHSL(Rgb(0.5f, 0.5f, 0.5f)), RGBToHSV(Rgb(0.5f, 0.5f, 0.5f)),
                                 RGBToHCY(Rgb(0.5f, 0.5f, 0.5f))}) {
        EXPECT_EQ(v[0], 0.0f);
        EXPECT_EQ(v[1], 0.0f);
    }
    ExpectNear(RGBToHSV(Rgb(0, 0, 0)), Rgb(0, 0, 0), 0);
    ExpectNear(RGBToHSL(Rgb(1, 0, 0)), Rgb(0, 1, 0.5f), 0);
    // Magenta-red: the red sector's hue would be negative, so a whole turn is added.
    EXPECT_FLOAT_EQ(RGBToHSL(Rgb(1, 0, 0.5f))[0], 11 / 12.0f);
    EXPECT_FLOAT_EQ(RGBToHSV(Rgb(1, 0, 0.5f))[0], 11 / 12.0f);
    const ColourValue hcy = RGBToHCY(Rgb(1, 0, 0.5f));
    EXPECT_FLOAT_EQ(hcy[0], 11 / 12.0f);
    EXPECT_FLOAT_EQ(hcy[1], 1.0f);
    EXPECT_FLOAT_EQ(hcy[2], 0.30f + 0.11f * 0.5f);
    ExpectNear(HCYToRGB(hcy), Rgb(1, 0, 0.5f), 1e-6);
    // Lightness above one half takes the other saturation formula.
    ExpectNear(RGBToHSL(Rgb(1, 0.5f, 1)), Rgb(5 / 6.0f, 1, 0.75f), 1e-6);
    // The largest channel is 0.8 and the spread 0.6, so saturation is 0.6 / 0.8 = 0.75 and the
    // blue sector's hue is (4 + (0.2 - 0.4) / 0.6) / 6 = 0.6111.
    ExpectNear(RGBToHSV(Rgb(0.2f, 0.4f, 0.8f)), Rgb(0.6111111f, 0.75f, 0.8f), 1e-6);
}

TEST(ColourSpaceTest, InverseHueConversionsAtTheirEdges) {
    for (float h : {0.0f, 0.3f, 0.99f}) {
        ExpectNear(HSLToRGB(Rgb(h, 0, 0.4f)), Rgb(0.4f, 0.4f, 0.4f), 0);
    }
    // Hue 1 is hue 0; a hue giving a negative sector gives black.
    ExpectNear(HSVToRGB(Rgb(1, 0.5f, 0.8f)), Rgb(0.8f, 0.4f, 0.4f), 1e-6);
    ExpectNear(HSVToRGB(Rgb(-0.5f, 0.5f, 0.8f)), Rgb(0, 0, 0), 0);
    // h = 6 exactly takes the last sector: (C, 0, X) with X = 0, plus m.
    ExpectNear(HCYToRGB(Rgb(1, 0.5f, 0.5f)), Rgb(0.85f, 0.35f, 0.35f), 1e-6);
    // No sector matches a negative hue, so only the grey offset m remains, here the whole luma of
    // 0.3.
    ExpectNear(HCYToRGB(Rgb(-0.1f, 0.5f, 0.3f)), Rgb(0.3f, 0.3f, 0.3f), 0);
    // HueToChannel wraps t into 0..1 once each way.
    EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, -0.9f), 0.2f + 0.6f * 6 * 0.1f);
    // 1.4 wraps to 0.4, on the plateau below one half; 0.6 lies on the falling ramp and 0.9 beyond
    // it.
    EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, 1.4f), 0.8f);
    EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, 0.6f), 0.2f + 0.6f * (2 / 3.0f - 0.6f) * 6);
    EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, 0.9f), 0.2f);
}

TEST(ColourSpaceTest, CmykKeepsBlackApart) {
    // Full black would make the divisor 1 - K zero, so the other three inks must come out as 0.
    const ColourValue black = CMYToCMYK(Rgb(1, 1, 1));
    EXPECT_EQ(black.channels, 4);
    ExpectNear(black, ColourValue{{0, 0, 0, 1}, 4}, 0);
    // K is the smallest ink, 0.2, and the others are rescaled: (0.5 - 0.2) / 0.8 = 0.375 and (0.7
    // - 0.2) / 0.8 = 0.625.
    ExpectNear(CMYToCMYK(Rgb(0.2f, 0.5f, 0.7f)), ColourValue{{0, 0.375f, 0.625f, 0.2f}, 4}, 1e-6);
    const ColourValue cmy = CMYKToCMY(ColourValue{{0, 0.375f, 0.625f, 0.2f}, 4});
    EXPECT_EQ(cmy.channels, 3);
    ExpectNear(cmy, Rgb(0.2f, 0.5f, 0.7f), 1e-6);
    ExpectNear(RGBToCMYK(Rgb(0.8f, 0.5f, 0.3f)), ColourValue{{0, 0.375f, 0.625f, 0.2f}, 4}, 1e-6);
}

TEST(ColourSpaceTest, WhiteAndBlackInXyzLabAndYuv) {
    ExpectNear(RGBToXYZ(Rgb(1, 1, 1)), Rgb(1, 1, 1), 1e-3);
    ExpectNear(RGBToLab(Rgb(1, 1, 1)), Rgb(100, 0, 0), 0.05);
    ExpectNear(RGBToXYZ(Rgb(0, 0, 0)), Rgb(0, 0, 0), 0);
    const ColourValue lab_black = RGBToLab(Rgb(0, 0, 0));
    EXPECT_NEAR(lab_black[0], 0, 1e-5);
    EXPECT_EQ(lab_black[1], 0.0f);
    EXPECT_EQ(lab_black[2], 0.0f);
    // Exactly, not merely near: white and black carry no colour difference at all.
    const auto channels = [](const ColourValue& v) { return std::array{v[0], v[1], v[2]}; };
    EXPECT_EQ(channels(RGBToYUV(Rgb(1, 1, 1))), (std::array{1.0f, 0.0f, 0.0f}));
    // Y runs from -1 to 1 in this YUV, not from 0.
    EXPECT_EQ(channels(RGBToYUV(Rgb(0, 0, 0))), (std::array{-1.0f, 0.0f, 0.0f}));
    // Outside the RGB cube the inverse conversions do not clamp.
    EXPECT_GT(XYZToRGB(Rgb(1.5f, 1.5f, 1.5f))[0], 1.0f);
    EXPECT_LT(YIQToRGB(Rgb(0, 0.5f, 0))[2], 0.0f);
}

TEST(ColourSpaceTest, LabOfThePrimariesMatchesPublishedValues) {
    struct Case {
        ColourValue rgb, lab;
    } cases[] = {
        {Rgb(1, 0, 0), Rgb(53.24f, 80.09f, 67.20f)},
        {Rgb(0, 1, 0), Rgb(87.73f, -86.18f, 83.18f)},
        {Rgb(0, 0, 1), Rgb(32.30f, 79.19f, -107.86f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
        ExpectNear(RGBToLab(c.rgb), c.lab, 0.05);
        ExpectNear(LabToRGB(c.lab), c.rgb, 1 / 255.0);  // the references are rounded
    }
}

TEST(ColourSpaceTest, RoundTripsStayWithinOneStep) {
    struct Space {
        const char* name;
        ColourValue (*to)(const ColourValue&);
        ColourValue (*from)(const ColourValue&);
    } spaces[] = {
        {"XYZ", RGBToXYZ, XYZToRGB},    {"Lab", RGBToLab, LabToRGB}, {"CMY", RGBToCMY, CMYToRGB},
        {"CMYK", RGBToCMYK, CMYKToRGB}, {"HSL", RGBToHSL, HSLToRGB}, {"HSV", RGBToHSV, HSVToRGB},
        {"HCY", RGBToHCY, HCYToRGB},    {"YIQ", RGBToYIQ, YIQToRGB}, {"YUV", RGBToYUV, YUVToRGB},
    };
    for (const Space& space : spaces) {
        SCOPED_TRACE(space.name);
        double worst = 0;
        // 255 is 17 × 15, so each channel takes 18 levels including both ends, 5832 colours for
        // each space.
        for (int r = 0; r < 256; r += 15) {
            for (int g = 0; g < 256; g += 15) {
                for (int b = 0; b < 256; b += 15) {
                    const ColourValue rgb = ColourFromRGB(r, g, b);
                    const ColourValue back = space.from(space.to(rgb));
                    for (int i = 0; i < 3; ++i)
                        worst = std::max(worst, std::fabs(double{back[i]} - rgb[i]));
                }
            }
        }
        EXPECT_LT(worst, 1 / 255.0);
    }
}

}  // namespace
}  // namespace tocklet
