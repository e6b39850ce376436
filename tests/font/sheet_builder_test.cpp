/*
 * Checks BuildFont, which places separate bitmaps, one per code, in the equal cells of a sheet and
 * returns a Font. One test compares every pixel of all 256 cells with the bitmap it came from, one
 * checks the refusals, and one the largest cells. The bitmaps come from Bitmap, whose pixels
 * differ from each other, so a shifted or mirrored glyph shows. Built fonts also go through a
 * record and back, because a cell accepted here has to be readable there.
 */
#include "tocklet/font/sheet_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "font_fixture.h"

namespace tocklet {
namespace {

using fonttest::ExpectSameRecordFields;
using fonttest::WrittenAndReadBack;

// Pixel (j, k) of every test bitmap: alpha and colour both vary.
uint32_t Pixel(int j, int k) {
    // Rows 0 to 3 get alpha 0x40, 0x70, 0xA0 and 0xD0, and each column changes the blue byte. A
    // row 4 would reach 0x100, which the shift drops to alpha 0, so bitmaps should stay within
    // four rows.
    return (uint32_t(0x40 + 0x30 * k) << 24) | (0xFFFFFFu ^ uint32_t(j << 4));
}
// A w by h bitmap in `format` holding Pixel(j, k).
std::shared_ptr<PixelBuffer> Bitmap(int w, int h, PixelFormat format = PixelFormat::RGBA32) {
    auto b = PixelBuffer::Create(w, h, format);
    for (int k = 0; k < h; ++k)
        for (int j = 0; j < w; ++j)
            b->SetPixel(j, k, Pixel(j, k));
    return b;
}

TEST(SheetBuilder, PlacesEachGlyphInItsCellAndKeepsTheMetrics) {
    SheetFont description;
    description.cell_width = 5;
    description.cell_height = 4;
    // In order: bitmap, x and y in the cell, advance. 'A' reaches the cell's last row, code 255
    // fills the cell, and 'g' reaches its last column and row, so a fit check that is one pixel
    // too strict would refuse them.
    description.glyphs['A'] = {Bitmap(2, 3), 1, 1, 3};
    description.glyphs[255] = {Bitmap(5, 4), 0, 0, 6};
    description.glyphs['g'] = {Bitmap(1, 2, PixelFormat::BGRA32), 4, 2, 2};  // converted to RGBA 32
    description.glyphs[' '].advance = 2;             // no pixels, an advance
    auto clear = Bitmap(2, 2, PixelFormat::Alpha8);  // white with alpha 0: stored as 0
    clear->SetPixel(0, 0, 0);
    clear->SetPixel(1, 1, 0);
    description.glyphs['.'] = {clear, 3, 1, 1};
    description.name = u"Built";
    description.author = u"Builder";
    description.maxw = 7;
    description.base = 3;
    description.top = 1;
    description.hspacing = -1;
    description.vspacing = 2;
    const auto font = BuildFont(description);

    EXPECT_EQ(font->name, u"Built");
    EXPECT_EQ(font->author, u"Builder");
    EXPECT_EQ(font->charh, 4);  // none given: the cell height
    EXPECT_EQ(font->maxw, 7);
    EXPECT_EQ(font->base, 3);
    EXPECT_EQ(font->top, 1);
    EXPECT_EQ(font->hspacing, -1);
    EXPECT_EQ(font->vspacing, 2);
    EXPECT_EQ(font->stagger, 0);
    EXPECT_EQ(font->usepixrgb, 0);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(font->charw[c], description.glyphs[c].advance) << c;  // 0 where none was given
    EXPECT_EQ(font->charw['A'], 3);
    ASSERT_EQ(font->image->FrameCount(), 256);
    ASSERT_EQ(font->image->FrameWidth(), 5);
    ASSERT_EQ(font->image->FrameHeight(), 4);
    // The sheet has 16 cells in a row, each 5 pixels wide.
    EXPECT_EQ(font->constructpixmap()->width(), 80);

    // Every pixel of every cell: the glyph's own where it was placed, transparent elsewhere.
    for (int c = 0; c < 256; ++c) {
        const SheetGlyph& g = description.glyphs[c];
        const PixelBuffer& frame = *font->image->Frame(c);
        EXPECT_EQ(frame.format(), PixelFormat::RGBA32);
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 5; ++j) {
                // The cell's pixel in the glyph's own coordinates: with 'A' placed at (1, 1), cell
                // pixel (2, 3) is glyph pixel (1, 2).
                const int gj = j - g.x, gk = k - g.y;
                const bool inside = g.pixels && gj >= 0 && gk >= 0 && gj < g.pixels->width() &&
                                    gk < g.pixels->height();
                const uint32_t own = inside ? g.pixels->GetPixel(gj, gk) : 0u;
                // A clear pixel of an Alpha8 bitmap reads as white with alpha 0, while the sheet
                // must hold plain 0, so the expected value drops the colour.
                ASSERT_EQ(frame.GetPixel(j, k), own >> 24 ? own : 0u)
                    << "code " << c << " pixel " << j << "," << k;
            }
        }
    }
    ExpectSameRecordFields(*font, *WrittenAndReadBack(*font));
}

// A glyph has to lie wholly in its cell: 2 columns from x 4 would end at 6 in a cell of 5, and 3
// rows from y 2 at 5 in a cell of 4. With x at INT_MAX, adding the width in an int would overflow,
// so the check can't rest on that sum.
TEST(SheetBuilder, RefusesWhatARecordCannotHold) {
    const struct Case {
        int cell_w, cell_h;
        int glyph_w, glyph_h, x, y;  // glyph 'A', or none when glyph_w is 0
        const char* message;
    } cases[] = {
        {0, 4, 0, 0, 0, 0, "a glyph cell of 0 by 4 pixels is outside what a font record holds"},
        {4, -1, 0, 0, 0, 0, "a glyph cell of 4 by -1 pixels"},
        {MAX_GLYPH_CELL + 1, 1, 0, 0, 0, 0, "(1 to 128 pixels either way)"},
        {1, MAX_GLYPH_CELL + 1, 0, 0, 0, 0, "outside what a font record holds"},
        {5, 4, 2, 3, 4, 0, "code 65: its 2 by 3 pixels at (4, 0) do not fit in the 5 by 4 cell"},
        {5, 4, 2, 3, 0, 2, "code 65: its 2 by 3 pixels at (0, 2) do not fit"},
        {5, 4, 2, 3, -1, 0, "code 65: its 2 by 3 pixels at (-1, 0) do not fit"},
        {5, 4, 1, 1, 0, -1, "at (0, -1) do not fit"},
        {5, 4, 2, 1, INT_MAX, 0, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SheetFont description;
        description.cell_width = c.cell_w;
        description.cell_height = c.cell_h;
        if (c.glyph_w > 0) description.glyphs['A'] = {Bitmap(c.glyph_w, c.glyph_h), c.x, c.y, 1};
        try {
            BuildFont(description);
            ADD_FAILURE() << "built";
        } catch (const SheetBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SheetBuilder, TheLargestCellStillReadsBackFromItsRecord) {
    // Tries the limit once in each direction. The single pixel sits in the cell's far corner, the
    // position an edge error would lose first.
    for (const auto& [w, h] : {std::pair{MAX_GLYPH_CELL, 1}, std::pair{1, MAX_GLYPH_CELL}}) {
        SCOPED_TRACE(testing::Message() << w << " by " << h);
        SheetFont description;
        description.cell_width = w;
        description.cell_height = h;
        description.glyphs['~'] = {Bitmap(1, 1), w - 1, h - 1, 1};
        const auto font = BuildFont(description);
        ExpectSameRecordFields(*font, *WrittenAndReadBack(*font));
    }
}

}  // namespace
}  // namespace tocklet
