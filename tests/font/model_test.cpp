/*
 * Checks the font model without reading a font file: its defaults, the height sum, the blending of
 * a glyph pixel with a colour, the override colour, and the rebuilding of the glyph sheet from its
 * frames.
 */
#include <gtest/gtest.h>

#include "font_fixture.h"
#include "tocklet/font/font.h"

namespace tocklet {
namespace {

TEST(Font, NewFontHasTheDefaults) {
    const Font font;
    EXPECT_EQ(font.name, u"unnamed");
    EXPECT_EQ(font.author, u"unknown");
    EXPECT_EQ(font.image, nullptr);
    for (const int32_t w : font.charw)
        EXPECT_EQ(w, 0);
    EXPECT_EQ(font.height(), 0);
    EXPECT_EQ(font.stagger, 0);
    EXPECT_EQ(font.charh, 0);
    EXPECT_EQ(font.maxw, 0);
    EXPECT_EQ(font.base, 0);
    EXPECT_EQ(font.top, 0);
    EXPECT_EQ(font.hspacing, 0);
    EXPECT_EQ(font.vspacing, 0);
    EXPECT_EQ(font.pixrgb, 0u);
    EXPECT_EQ(font.usepixrgb, 0);
}

TEST(Font, HeightIsCharhPlusVspacing) {
    Font font;
    font.charh = 7;
    font.vspacing = 2;
    EXPECT_EQ(font.height(), 9);
    font.charh = INT32_MAX;  // wraps like the record's 32-bit ints, without undefined behaviour
    EXPECT_EQ(font.height(), INT32_MIN + 1);
}

TEST(Font, GetpixelTakesTheSmallerAlphaAndTheSecondColour) {
    // The result takes its colour from the second argument and its alpha from the smaller of the
    // two: 0x40 against 0xC0 gives 0x40, over the green of the second.
    const struct {
        uint32_t source, colour, expected;
    } cases[] = {
        {0xFF123456, 0x80FF0000, 0x80FF0000},
        {0x00123456, 0x80FF0000, 0x00FF0000},
        {0x40123456, 0xC000FF00, 0x4000FF00},
        {0xFFFFFFFF, 0xFF000000, 0xFF000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Font::getpixel(c.source, c.colour), c.expected) << std::hex << c.source;
    }
}

TEST(Font, OverrideColourOnOffAndReplaced) {
    Font font;
    EXPECT_EQ(font.setpixcolor(0xFF00FF00), 0);
    EXPECT_EQ(font.usepixrgb, 1);
    EXPECT_EQ(font.clearpixcolor(), 0);
    EXPECT_EQ(font.usepixrgb, 0);
    EXPECT_EQ(font.pixrgb, 0xFF00FF00u);  // kept while off
    font.setpixcolor(0x80FF0000);
    EXPECT_EQ(font.usepixrgb, 1);
    EXPECT_EQ(font.pixrgb, 0x80FF0000u);
}

TEST(Font, ConstructpixmapLaysTheCellsOutAgain) {
    // 130 by 115 gives cells of 8 by 7; the last two columns and three rows belong to no glyph.
    auto sheet = PixelBuffer::Create(130, 115, PixelFormat::RGBA32);
    // Each pixel holds its own position, x above y in the low bytes. Both stay below 256, so no
    // two pixels are equal and a misplaced cell can't go unnoticed.
    for (int y = 0; y < 115; ++y) {
        for (int x = 0; x < 130; ++x)
            sheet->SetPixel(x, y, 0xFF000000u | (x << 8) | y);
    }
    Font font;
    font.image = Image::Cut(*sheet, 130 / 16, 115 / 16, 16, 256, 0);
    // Character 65 is the cell whose top-left pixel is (8, 28).
    EXPECT_EQ(font.image->Frame(65)->GetPixel(0, 0), sheet->GetPixel(8, 28));

    const auto rebuilt = font.constructpixmap();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->format(), PixelFormat::RGBA32);
    // 16 cells of 8 columns make 128 and 16 rows of 7 make 112, so the left-over edge of the 130
    // by 115 sheet is gone.
    ASSERT_EQ(rebuilt->width(), 128);
    ASSERT_EQ(rebuilt->height(), 112);
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(rebuilt->GetPixel(x, y), sheet->GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST(Font, ConstructpixmapOfAFontWithoutSheetIsNone) {
    EXPECT_EQ(Font().constructpixmap(), nullptr);
}

}  // namespace
}  // namespace tocklet
