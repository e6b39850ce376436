/*
 * Checks the writers that turn fonts into text: WriteGfxFont (a C header), WriteBdfFont and
 * WriteGlyphSource. The first two take the small UnicodeFont from SmallFont; the third takes a
 * Font that UnusualFont builds from separate bitmaps. Output is compared with exact fragments, and
 * a glyph source is also built again so that its record bytes can be compared with the font's own.
 * The refusal tests share one pattern: take a fresh valid font, break one thing, write it, and
 * look for the reason in the exception's message.
 */
#include "tocklet/font/one_bit_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>

#include "tocklet/font/glyph_source.h"
#include "tocklet/font/sheet_builder.h"
#include "tocklet/font_data/builtin.h"

namespace tocklet {
namespace {

// A font of 'A' (3 by 2, ink at the corners) and 'C' (2 by 1, all ink) on one Alpha8 page wide
// enough for the large glyphs the cases below make.
UnicodeFont SmallFont() {
    UnicodeFont font;
    font.name = u"Small Font";
    font.size = 8;
    font.line_height = 10;
    font.base = 7;
    font.descender = 2;
    // Each call makes a new page. Pages are held by shared pointer, so copies of one font would
    // share them, and a case that draws on its page would change the next case's font.
    auto page = PixelBuffer::Create(300, 4, PixelFormat::Alpha8);
    page->SetPixel(0, 0, 0xFFFFFFFFu);
    page->SetPixel(2, 1, 0xFFFFFFFFu);
    page->SetPixel(4, 0, 0xFFFFFFFFu);
    page->SetPixel(5, 0, 0xFFFFFFFFu);
    font.pages.push_back(page);
    // In order: page, x, y, width, height, left, top, advance. Top counts up from the baseline to
    // the glyph's upper edge, so 'A' (top 6, height 2) ends 4 above the baseline; 'C' (left -1)
    // starts one column before the pen. Leaving out 'B' makes the gap that the header has to fill.
    font.glyphs['A'] = {0, 0, 0, 3, 2, 1, 6, 5};
    font.glyphs['C'] = {0, 4, 0, 2, 1, -1, 2, 3};
    return font;
}

std::string Text(const FontFiles& files) {
    return {files.main.begin(), files.main.end()};
}

// A run of characters outside ASCII letters and digits becomes one underscore, and runs at either
// end vanish. A name starting with a digit gets font_ in front, since a C identifier can't start
// with one. The size follows, or the word font when it is 0, so a name such as int doesn't end up
// as a bare keyword.
TEST(GfxFont, IdentifierIsTheNameMadeACIdentifier) {
    const struct {
        std::u16string name;
        int32_t size;
        const char* id;
    } cases[] = {
        {u"DejaVu Sans", 12, "DejaVu_Sans_12"},
        {u"  9x15 -- bold!", 15, "font_9x15_bold_15"},
        {u"Z\u00FCrich", 8, "Z_rich_8"},
        {u"", 0, "font_font"},
        {u"int", 0, "int_font"},
    };
    for (const auto& c : cases) {
        UnicodeFont font;
        font.name = c.name;
        font.size = c.size;
        EXPECT_EQ(GfxIdentifier(font), c.id);
    }
}

// A glyph's rows run on without padding, but the next glyph starts on a fresh byte: 'C' has bitmap
// offset 1 although 'A' uses only 6 bits of byte 0.
TEST(GfxFont, GlyphsArePackedMostSignificantBitFirstAndGapsAreEmpty) {
    const std::string header = Text(WriteGfxFont(SmallFont(), "small"));
    // 'A': 100 001 in one byte, 10000100; 'C': 11 in the next.
    EXPECT_NE(header.find("Small_Font_8Bitmaps[] PROGMEM = {\n    0x84, 0xC0\n};"),
              std::string::npos)
        << header;
    // Groups 1 to 6 are a table row's bitmap offset, width, height, advance, x offset and y
    // offset. Group 7, the last two hex digits of the code in the row's comment, is the key in the
    // map. The comma is optional so that a last row without one matches too.
    const std::regex glyph(
        R"(\{\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\},?\s+// U\+00(4[1-3]))");
    std::map<std::string, std::string> rows;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), glyph);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        rows[m[7]] = m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                     m[5].str() + " " + m[6].str();
    }
    // The y offset counts downwards, so it is top with its sign turned: top 6 gives -6.
    EXPECT_EQ(rows["41"], "0 3 2 5 1 -6");
    EXPECT_EQ(rows["42"], "1 0 0 0 0 0");  // the gap: no pixels, no advance
    EXPECT_EQ(rows["43"], "1 2 1 3 -1 -2");
    // The two codes are the lowest and highest in the font, and the 10 is its line height.
    EXPECT_NE(header.find("{(uint8_t *)Small_Font_8Bitmaps, (GFXglyph *)Small_Font_8Glyphs, "
                          "0x0041, 0x0043, 10}"),
              std::string::npos);
}

// Each change breaks one limit and keeps the rest valid, so that the intended check is the one
// that answers. The 300-pixel page matters: 'A' widened to 256 still lies on it, while 'C' moved
// to x 299 would need 301 columns. Top 129 is reported as -129 because the format holds it
// negated.
TEST(OneBitFont, WhatTheFormatsCannotHoldIsRefusedWithTheReason) {
    const struct {
        const char* what;
        std::function<void(UnicodeFont&)> change;
        FontFiles (*write)(const UnicodeFont&, std::string_view);
        const char* message;
    } cases[] = {
        {"a code point over U+FFFF", [](UnicodeFont& f) { f.glyphs[0x1F600] = f.glyphs['A']; },
         WriteGfxFont,
         "holds code points up to U+FFFF in its 16-bit first and last, and this "
         "font has 1 above (U+1F600)"},
        {"a width over 255", [](UnicodeFont& f) { f.glyphs['A'].width = 256; }, WriteGfxFont,
         "glyph U+0041: its width of 256 is outside the 0..255"},
        {"an advance over 255", [](UnicodeFont& f) { f.glyphs['C'].advance = 256; }, WriteGfxFont,
         "glyph U+0043: its advance of 256 is outside the 0..255"},
        {"a negative advance", [](UnicodeFont& f) { f.glyphs['C'].advance = -1; }, WriteGfxFont,
         "its advance of -1 is outside the 0..255"},
        {"a left offset under -128", [](UnicodeFont& f) { f.glyphs['A'].left = -129; },
         WriteGfxFont, "its x offset of -129 is outside the -128..127"},
        {"a top over 128", [](UnicodeFont& f) { f.glyphs['A'].top = 129; }, WriteGfxFont,
         "its y offset of -129 is outside the -128..127"},
        {"bitmaps past 65535 bytes",
         [](UnicodeFont& f) {
             f.pages[0] = PixelBuffer::Create(255, 255, PixelFormat::Alpha8);
             f.pages[0]->SetPixel(0, 0, 0xFFFFFFFFu);
             f.glyphs.clear();
             // 255 * 255 = 65025 bits round up to 8129 bytes. The ninth glyph starts at 8 * 8129 =
             // 65032, which still fits in 16 bits; the tenth, 'J' (U+004A), starts at 9 * 8129 =
             // 73161 and does not. Fewer than ten glyphs would not reach the limit.
             for (char32_t c = 'A'; c < 'A' + 10; ++c)
                 f.glyphs[c] = {0, 0, 0, 255, 255, 0, 0, 1};  // 8129 bytes each
         },
         WriteGfxFont, "glyph U+004A: its bitmap offset of 73161 is outside the 0..65535"},
        {"a line height over 255", [](UnicodeFont& f) { f.line_height = 256; }, WriteGfxFont,
         "the line height of 256 is outside the 0..255"},
        {"partial coverage", [](UnicodeFont& f) { f.pages[0]->SetPixel(1, 0, 0x80FFFFFFu); },
         WriteGfxFont, "glyph U+0041 has a pixel of alpha 128 at (1, 0)"},
        {"partial coverage", [](UnicodeFont& f) { f.pages[0]->SetPixel(1, 0, 0x80FFFFFFu); },
         WriteBdfFont, "stores one bit a pixel (import with --mono)"},
        {"no glyphs", [](UnicodeFont& f) { f.glyphs.clear(); }, WriteBdfFont,
         "the font has no glyphs"},
        {"a glyph off its page", [](UnicodeFont& f) { f.glyphs['C'].x = 299; }, WriteBdfFont,
         "glyph U+0043 lies outside its page"},
    };
    for (const auto& c : cases) {
        UnicodeFont font = SmallFont();
        c.change(font);
        try {
            c.write(font, "small");
            ADD_FAILURE() << c.what << ": written";
        } catch (const UnicodeFontWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

// Here each bitmap row is padded to whole bytes, so 'A' gives 80 and 20 where the header packs
// both rows into 84. SWIDTH is the advance in thousandths of the size: 5 * 1000 / 8 = 625. The
// last BBX number is the glyph's lower edge, top 6 less height 2.
TEST(BdfFont, GlyphsCarryTheirBoxesAdvancesAndBits) {
    UnicodeFont font = SmallFont();
    font.glyphs[' '] = {0, 0, 0, 0, 0, 0, 0, 4};
    const std::string bdf = Text(WriteBdfFont(font, "small"));
    EXPECT_NE(bdf.find("STARTCHAR uni0041\nENCODING 65\nSWIDTH 625 0\nDWIDTH 5 0\n"
                       "BBX 3 2 1 4\nBITMAP\n80\n20\nENDCHAR\n"),
              std::string::npos)
        << bdf;
    // A glyph without pixels keeps its advance and gets an empty box. It must not stretch the
    // font's bounding box, whose bottom below is 1 and would be 0 if this box counted.
    EXPECT_NE(bdf.find("ENCODING 32\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"),
              std::string::npos);
    // From x -1 (C's left) to 4 (A's right edge), y 1 (C's bottom) to 6 (A's top).
    EXPECT_NE(bdf.find("FONTBOUNDINGBOX 5 5 -1 1\n"), std::string::npos);
    // The absent 'B' is not written, whereas the header gives it an empty row.
    EXPECT_NE(bdf.find("CHARS 3\n"), std::string::npos);
    EXPECT_NE(bdf.find("FONT_ASCENT 7\nFONT_DESCENT 2\n"), std::string::npos);
}

// A font with the codes a source writes in unusual ways: the quote and codes outside ASCII by
// number, a blank glyph with an advance, ink in the cell's corners.
std::shared_ptr<Font> UnusualFont() {
    SheetFont d;
    d.cell_width = 5;
    d.cell_height = 4;
    d.name = u"Odd one";
    d.author = u"Someone";
    d.charh = 3;
    d.maxw = 4;
    d.base = 2;
    d.top = -1;
    d.hspacing = -2;
    d.vspacing = 3;
    // Deriving the position from the code spreads the bitmaps while keeping them in the 5 by 4
    // cell: x is at most 3 and y at most 2. The quote, code 39, gets x 3, y 0 and advance 4. Code
    // 0 has advance 0, so only its ink makes it worth writing.
    for (const int code : {0, int{'\''}, int{'Z'}, 200, 255}) {
        auto pixels = PixelBuffer::Create(2, 2, PixelFormat::RGBA32);
        pixels->SetPixel(code % 2, 0, 0xFFFFFFFFu);
        pixels->SetPixel(1, 1, 0xFFFFFFFFu);
        d.glyphs[static_cast<std::size_t>(code)] = {pixels, code % 4, code % 3, code % 7};
    }
    d.glyphs[' '].advance = 2;
    return BuildFont(d);
}

std::vector<uint8_t> Record(const Font& font) {
    auto stream = std::make_shared<MemoryStream>();
    font.Write(stream);
    return stream->data();
}

TEST(GlyphSourceWriter, BuildingTheSourceGivesTheRecordBack) {
    RegisterBuiltinFont();
    const auto builtin = Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    for (const auto& font : {UnusualFont(), builtin}) {
        const std::string source = WriteGlyphSource(*font);
        EXPECT_EQ(BuildFontRecord(source), Record(*font)) << source;
    }
    const std::string source = WriteGlyphSource(*UnusualFont());
    // The width is 39 % 7 = 4. The space has no ink, but its advance of 2 has to be kept, so its
    // whole cell is written as dots.
    EXPECT_NE(source.find("\nchar 39 width 4\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\nchar ' ' width 2\n.....\n.....\n.....\n.....\n"), std::string::npos);
    EXPECT_EQ(source.find("\nchar 1 "), std::string::npos);  // blank with width 0: no block
}

// A source knows only white ink and empty pixels, so opaque red is refused just as white at alpha
// 0x80 is. Advances are checked even for code 7, which has no ink.
TEST(GlyphSourceWriter, WhatASourceCannotHoldIsRefusedWithTheReason) {
    const struct {
        const char* what;
        std::function<void(Font&)> change;
        const char* message;
    } cases[] = {
        {"colour", [](Font& f) { f.image->Frame('Z')->SetPixel(0, 0, 0xFFFF0000u); },
         "code 90 has a pixel of colour FFFF0000 (ARGB) at (0, 0)"},
        {"coverage", [](Font& f) { f.image->Frame(200)->SetPixel(4, 3, 0x80FFFFFFu); },
         "code 200 has a pixel of colour 80FFFFFF"},
        {"advance", [](Font& f) { f.charw[7] = 256; }, "code 7 has the advance 256"},
        {"negative advance", [](Font& f) { f.charw[7] = -1; }, "code 7 has the advance -1"},
        {"name", [](Font& f) { f.name = u"Z\u00FCrich"; }, "its name has the character U+00FC"},
        {"author", [](Font& f) { f.author = u"me "; }, "its author starts or ends with a space"},
        {"metric", [](Font& f) { f.vspacing = (1 << 20) + 1; }, "vspacing is 1048577"},
        {"sheet", [](Font& f) { f.image = nullptr; }, "it has no glyph sheet"},
    };
    for (const auto& c : cases) {
        const auto font = UnusualFont();
        c.change(*font);
        try {
            WriteGlyphSource(*font);
            ADD_FAILURE() << c.what << ": written";
        } catch (const FontWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    // BuildFont has its own limit, MAX_GLYPH_CELL, and throws SheetBuildError above it.
    // GLYPH_SOURCE_MAX_CELL has to stay below that limit for this font to reach the writer.
    SheetFont wide;
    wide.cell_width = GLYPH_SOURCE_MAX_CELL + 1;
    wide.cell_height = 2;
    EXPECT_THROW(WriteGlyphSource(*BuildFont(wide)), FontWriteError);
}

}  // namespace
}  // namespace tocklet
