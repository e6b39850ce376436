#include "tocklet/font/unicode_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "font_fixture.h"
#include "tocklet/font/sheet_builder.h"
#include "tocklet/font_data/builtin.h"

namespace tocklet {
namespace {

using fonttest::ExpectSameRecordFields;
using fonttest::MakeTestFont;

// Every pixel of the two buffers, read as ARGB, is equal.
void ExpectSamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
    }
}

void ExpectSameFont(const UnicodeFont& a, const UnicodeFont& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.line_height, b.line_height);
    EXPECT_EQ(a.base, b.base);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.descender, b.descender);
    EXPECT_EQ(a.padding, b.padding);
    EXPECT_EQ(a.spacing, b.spacing);
    EXPECT_EQ(a.glyphs, b.glyphs);
    EXPECT_EQ(a.kerning, b.kerning);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t i = 0; i < a.pages.size(); ++i)
        ExpectSamePixels(*a.pages[i], *b.pages[i]);
}

// Page p's pixel (x, y): a colour that tells pages and positions apart, transparent on the
// diagonal.
uint32_t PagePixel(int p, int x, int y) {
    return (x == y ? 0u : 0xFF000000u) | uint32_t(p) << 16 | uint32_t(x) << 8 | uint32_t(y);
}

// Two 32 by 16 pages; glyphs from several planes, placed every way round, and kerning.
UnicodeFont MakeFont() {
    UnicodeFont font;
    font.name = u"Пример \u4E2D";
    font.author = u"Someone";
    font.size = 12;
    font.line_height = 15;
    font.base = 11;
    font.top = 1;
    font.descender = 4;
    font.padding = 1;
    font.spacing = 2;
    for (int p = 0; p < 2; ++p) {
        auto page = PixelBuffer::Create(32, 16, PixelFormat::RGBA32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x)
                page->SetPixel(x, y, PagePixel(p, x, y));
        }
        font.pages.push_back(page);
    }
    font.glyphs[U' '] = {0, 0, 0, 0, 0, 0, 0, 4};
    font.glyphs[U'A'] = {0, 1, 2, 7, 9, 0, 9, 8};
    font.glyphs[U'j'] = {0, 10, 0, 4, 12, -2, 8, 3};
    font.glyphs[U'\u0416'] = {1, 0, 0, 32, 16, 1, 12, 11};
    font.glyphs[U'\U0001F600'] = {1, 3, 4, 5, 6, -1, -2, -7};
    font.kerning[{U'A', U'j'}] = -1;
    font.kerning[{U'\u0416', U'\U0001F600'}] = 2;
    return font;
}

std::vector<uint8_t> Record(const UnicodeFont& font) {
    auto stream = std::make_shared<MemoryStream>();
    WriteUnicodeFont(font, stream);
    return stream->data();
}

std::shared_ptr<UnicodeFont> ReadBytes(std::vector<uint8_t> bytes, uint64_t max_pixels = 0) {
    return ReadUnicodeFont(std::make_shared<MemoryStream>(std::move(bytes)), max_pixels);
}

TEST(UnicodeFontRecord, ReadsBackEqualAndStopsAtItsEnd) {
    const UnicodeFont font = MakeFont();
    auto stream = std::make_shared<MemoryStream>(Record(font));
    stream->Seek(stream->data().size());
    stream->WriteExact("tail", 4);
    stream->Seek(0);
    const auto back = ReadUnicodeFont(stream);
    EXPECT_EQ(stream->ReadU32(), 0x6C696174u);  // "tail"
    ExpectSameFont(font, *back);
}

TEST(UnicodeFontRecord, HeaderIsLittleEndianWithMagicAndVersion) {
    const std::vector<uint8_t> bytes = Record(MakeFont());
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(header, (std::vector<uint8_t>{'u', 'f', 'n', 't', 1, 0, 2, 0, 32, 0,
                                            16,  0,   5,   0,   0, 0, 2, 0, 0,  0}));
}

TEST(UnicodeFontRecord, WriterRefusesWhatTheReaderWouldAndWritesNothing) {
    const struct {
        const char* what;
        std::function<void(UnicodeFont&)> change;
        const char* message;
    } cases[] = {
        {"no pages", [](UnicodeFont& f) { f.pages.clear(); }, "no glyph pages"},
        {"pages of two sizes",
         [](UnicodeFont& f) { f.pages[1] = PixelBuffer::Create(16, 16, PixelFormat::RGBA32); },
         "not all 32 by 16"},
        {"a page too large",
         [](UnicodeFont& f) {
             f.pages = {PixelBuffer::Create(UNICODE_FONT_MAX_PAGE + 1, 1, PixelFormat::Alpha8)};
             f.glyphs.clear();
         },
         "over the limit of 4096"},
        {"a glyph past its page's edge", [](UnicodeFont& f) { f.glyphs[U'A'].x = 26; },
         "glyph U+0041 is not on a page"},
        {"a glyph on a missing page", [](UnicodeFont& f) { f.glyphs[U'A'].page = 2; },
         "glyph U+0041 is not on a page"},
        {"a code point beyond Unicode", [](UnicodeFont& f) { f.glyphs[char32_t{0x110000}] = {}; },
         "U+110000 is not"},
        {"a kerning pair beyond Unicode",
         [](UnicodeFont& f) {
             f.kerning[{U'A', char32_t{0x110000}}] = 1;
         },
         "over U+10FFFF"},
        {"a name too long", [](UnicodeFont& f) { f.name.assign(65536, u'x'); },
         "name is over 65535"},
    };
    for (const auto& c : cases) {
        UnicodeFont font = MakeFont();
        c.change(font);
        auto stream = std::make_shared<MemoryStream>();
        try {
            WriteUnicodeFont(font, stream);
            ADD_FAILURE() << c.what << ": written";
        } catch (const UnicodeFontWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_TRUE(stream->data().empty()) << c.what;
    }
}

// The record with bytes at `offset` replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, std::size_t offset,
                             std::vector<uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + offset);
    return bytes;
}

// Offsets in MakeFont's record: the header's 20 bytes, seven metrics, the name (2 + 2 * 8) and
// the author (2 + 2 * 7), then 26 bytes per glyph.
constexpr std::size_t GLYPHS = 20 + 28 + 18 + 16;
constexpr std::size_t GLYPH = 26;

TEST(UnicodeFontRecord, ReaderRefusesHostileRecordsWithTheReason) {
    const std::vector<uint8_t> good = Record(MakeFont());
    // Only the header: whatever follows is never needed to refuse these.
    const std::vector<uint8_t> header(good.begin(), good.begin() + 20);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t max_pixels;
        const char* message;
    } cases[] = {
        {"another magic", Patched(header, 0, {'g', 'o', 'n', 't'}), 0, "not a Unicode font record"},
        {"a later version", Patched(header, 4, {2, 0}), 0, "its version is 2"},
        {"no pages", Patched(header, 6, {0, 0}), 0, "0 glyph pages"},
        {"too many pages", Patched(header, 6, {1, 1}), 0, "257 glyph pages"},
        {"a page too wide", Patched(header, 8, {1, 16}), 0, "pages of 4097 by 16"},
        {"an empty page", Patched(header, 10, {0, 0}), 0, "pages of 32 by 0"},
        {"pages over the pixel bound", Patched(header, 6, {0, 1, 0, 16, 0, 16}), 0,
         "256 pages of 4096 by 4096 pixels, over the limit of 67108864"},
        {"pages over the caller's bound", header, 1000, "over the limit of 1000 pixels"},
        {"more glyphs than Unicode has", Patched(header, 12, {1, 0, 17, 0}), 0, "1114113 glyphs"},
        {"a runaway kerning count", Patched(header, 16, {0, 0, 0, 1}), 0, "16777216 kerning"},
        {"a code point beyond Unicode", Patched(good, GLYPHS, {0, 0, 0x11, 0}), 0,
         "U+110000 is not a Unicode character"},
        {"glyphs out of order", Patched(good, GLYPHS + GLYPH, {' ', 0}), 0,
         "glyph U+0020 is out of order"},
        {"a glyph on a page the font lacks", Patched(good, GLYPHS + GLYPH + 4, {2, 0}), 0,
         "glyph U+0041 is on page 2 of 2"},
        {"a glyph past its page's edge", Patched(good, GLYPHS + GLYPH + 6, {26, 0}), 0,
         "glyph U+0041 lies outside its 32 by 16 page"},
        {"a page that is not a PNG", Patched(good, good.size() - 40, {0, 0, 0, 0}), 0,
         "glyph page 1"},
    };
    for (const auto& c : cases) {
        try {
            ReadBytes(c.bytes, c.max_pixels);
            ADD_FAILURE() << c.what << ": read";
        } catch (const UnicodeFontReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(UnicodeFontRecord, KerningOutOfOrderIsRefused) {
    std::vector<uint8_t> bytes = Record(MakeFont());
    // The second pair's first character, made smaller than the first pair's.
    const std::size_t second_pair = GLYPHS + 5 * GLYPH + 12;
    bytes[second_pair] = ' ';
    bytes[second_pair + 1] = 0;
    EXPECT_THROW(ReadBytes(bytes), UnicodeFontReadError);
}

TEST(UnicodeFontRecord, EveryCutShortRecordFailsAsAShortRead) {
    const std::vector<uint8_t> good = Record(MakeFont());
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_THROW(ReadBytes({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)}),
                     StreamReadError)
            << n << " of " << good.size() << " bytes";
    }
}

TEST(UnicodeFontRecord, PageOfAnotherSizeIsRefused) {
    UnicodeFont small = MakeFont();
    small.pages = {PixelBuffer::Create(32, 15, PixelFormat::RGBA32),
                   PixelBuffer::Create(32, 15, PixelFormat::RGBA32)};
    small.glyphs.clear();
    const std::vector<uint8_t> bytes = Record(small);
    // The header claims 32 by 16; the PNGs inside are 32 by 15.
    try {
        ReadBytes(Patched(bytes, 10, {16, 0}));
        ADD_FAILURE() << "read";
    } catch (const UnicodeFontReadError& e) {
        EXPECT_NE(std::string(e.what()).find("glyph page 0 is 32 by 15 pixels, not 32 by 16"),
                  std::string::npos)
            << e.what();
    }
}

// Every code drawn by each font, 16 to a line, and the fonts' line heights are the same.
void ExpectSameDrawing(const Font& a, const Font& b) {
    EXPECT_EQ(a.height(), b.height());
    EXPECT_EQ(a.base, b.base);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.author, b.author);
    for (int row = 0; row < 16; ++row) {
        std::u16string text;
        for (int code = row * 16; code < row * 16 + 16; ++code)
            text += static_cast<char16_t>(code);
        auto pa = PixelBuffer::Create(400, 12, PixelFormat::RGBA32);
        auto pb = PixelBuffer::Create(400, 12, PixelFormat::RGBA32);
        a.line(text, 3, 1, 1, pa);
        b.line(text, 3, 1, 1, pb);
        ExpectSamePixels(*pa, *pb);
    }
}

TEST(UnicodeFontConversion, FontsComeBackDrawingTheSame) {
    RegisterBuiltinFont();
    // The test font's cells are larger than the maxw 8 and charh 7 it draws, and it has hspacing.
    const std::shared_ptr<Font> fonts[] = {ReadFontFile(BUILTIN_FONT_URL), MakeTestFont(10, 9)};
    for (const auto& font : fonts) {
        font->base = 5;
        font->top = 1;
        const auto unicode = ToUnicodeFont(*font);
        EXPECT_EQ(unicode->glyphs.size(), 256u);
        EXPECT_EQ(unicode->glyphs.rbegin()->first, U'\u00FF');
        // Through the record as well: what is stored converts back the same.
        auto stream = std::make_shared<MemoryStream>();
        WriteUnicodeFont(*unicode, stream);
        stream->Seek(0);
        const auto back = ToFont(*ReadUnicodeFont(stream));
        ExpectSameDrawing(*font, *back);
        // A font made by the conversion, whose cells are what it draws and whose spacing is in
        // its advances, comes back with every field equal.
        ExpectSameRecordFields(*back, *ToFont(*ToUnicodeFont(*back)));
    }
}

TEST(UnicodeFontConversion, FontGlyphsAreTheDrawnPartOfTheirCells) {
    auto font = MakeTestFont(10, 9);
    font->base = 5;
    const auto unicode = ToUnicodeFont(*font);
    // 'W' is code 87, the cell in column 7 of row 5; advance 9 and hspacing 1.
    EXPECT_EQ(unicode->glyphs.at(U'W'), (UnicodeGlyph{0, 7 * 10, 5 * 9, 8, 7, 0, 5, 10}));
    EXPECT_EQ(unicode->line_height, 9);
    EXPECT_EQ(unicode->base, 5);
    EXPECT_EQ(unicode->descender, 2);
    EXPECT_EQ(unicode->name, font->name);
}

TEST(UnicodeFontConversion, PackedGlyphsLandOnTheirBaseline) {
    UnicodeFont font = MakeFont();
    font.glyphs.erase(U'\u0416');
    font.glyphs.erase(U'\U0001F600');
    const auto back = ToFont(font);
    // Highest glyph top 9 < base 11, so the cell's top is the line's; j reaches 2 left of the pen.
    EXPECT_EQ(back->base, 11);
    EXPECT_EQ(back->top, 1);
    EXPECT_EQ(back->charh, 11 + 4);  // j's 12 rows from 8 above reach 4 below the baseline
    EXPECT_EQ(back->maxw, 2 + 7);    // A's 7 columns right of the pen, from 2 left of it
    EXPECT_EQ(back->vspacing, 0);
    EXPECT_EQ(back->charw['A'], 8);
    EXPECT_EQ(back->charw['j'], 3);
    EXPECT_EQ(back->charw['B'], 0);
    // A's pixel (j, k) of the page is at (2 + j, 11 - 9 + k) in its cell.
    const auto& a = back->image->Frame('A');
    for (int k = 0; k < 9; ++k) {
        for (int j = 0; j < 7; ++j) {
            const uint32_t page = PagePixel(0, 1 + j, 2 + k);
            ASSERT_EQ(a->GetPixel(2 + j, 2 + k), page >> 24 ? page : 0u) << j << "," << k;
        }
    }
}

TEST(UnicodeFontConversion, ToFontRefusals) {
    const struct {
        const char* what;
        std::function<void(UnicodeFont&)> change;
        const char* message;
    } cases[] = {
        {"a character above U+00FF", [](UnicodeFont&) {},
         "cannot hold U+0416, the first character above U+00FF"},
        {"a cell over the limit",
         [](UnicodeFont& f) {
             f.glyphs.erase(U'\u0416');
             f.glyphs.erase(U'\U0001F600');
             f.glyphs[U'A'].left = MAX_GLYPH_CELL;
         },
         "need a cell of 137 by 15"},
        {"a glyph off its page",
         [](UnicodeFont& f) {
             f.glyphs.erase(U'\u0416');
             f.glyphs.erase(U'\U0001F600');
             f.glyphs[U'A'].page = 5;
         },
         "glyph U+0041 lies outside its page"},
    };
    for (const auto& c : cases) {
        UnicodeFont font = MakeFont();
        c.change(font);
        try {
            ToFont(font);
            ADD_FAILURE() << c.what << ": converted";
        } catch (const UnicodeFontWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace tocklet

namespace tocklet {
namespace {

// Two one-pixel glyphs on a 4 by 2 page: 'a' white at the line's top, advance 3; 'b' red, one
// column right of the pen and one row below the top, advance 2; kerning a-b -1. Base 3,
// descender 2 (so the replacement box is 5 by 3, advance 5), line height 6.
UnicodeFont MakeTinyFont() {
    UnicodeFont font;
    font.base = 3;
    font.descender = 2;
    font.line_height = 6;
    auto page = PixelBuffer::Create(4, 2, PixelFormat::RGBA32);
    page->SetPixel(0, 0, 0xFFFFFFFFu);
    page->SetPixel(1, 0, 0xFFFF0000u);
    font.pages.push_back(page);
    font.glyphs[U'a'] = {0, 0, 0, 1, 1, 0, 3, 3};
    font.glyphs[U'b'] = {0, 1, 0, 1, 1, 1, 2, 2};
    font.kerning[{U'a', U'b'}] = -1;
    return font;
}

// The opaque pixels of `buffer` as "x,y=RRGGBB" in row order.
std::string Inked(const PixelBuffer& buffer) {
    std::string out;
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            const uint32_t p = buffer.GetPixel(x, y);
            if ((p >> 24) == 0) continue;
            char item[32];
            std::snprintf(item, sizeof item, "%s%d,%d=%06X", out.empty() ? "" : " ", x, y,
                          p & 0xFFFFFF);
            out += item;
        }
    }
    return out;
}

TEST(UnicodeText, GlyphsKerningLinesAndBoxes) {
    const UnicodeFont font = MakeTinyFont();
    const struct {
        std::u32string text;
        const char* inked;
        std::set<char32_t> boxed;
    } cases[] = {
        // a at (1,1); the pen moves 3, kerning takes 1 back, b at (1+3-1+1, 1+3-2).
        {U"ab", "1,1=FFFFFF 4,2=FF0000", {}},
        {U"ba", "3,1=FFFFFF 2,2=FF0000", {}},  // no kerning b-a
        {U"a\na", "1,1=FFFFFF 1,7=FFFFFF", {}},
        // The box: columns 2..4 of rows 1..5 outlined, then a at 1+5.
        {U"\U0001F600a",
         "2,1=FFFFFF 3,1=FFFFFF 4,1=FFFFFF 6,1=FFFFFF 2,2=FFFFFF 4,2=FFFFFF 2,3=FFFFFF "
         "4,3=FFFFFF 2,4=FFFFFF 4,4=FFFFFF 2,5=FFFFFF 3,5=FFFFFF 4,5=FFFFFF",
         {U'\U0001F600'}},
    };
    for (const auto& c : cases) {
        auto target = PixelBuffer::Create(12, 12, PixelFormat::RGBA32);
        EXPECT_EQ(DrawUnicodeText(font, c.text, 1, 1, *target), c.boxed);
        EXPECT_EQ(Inked(*target), c.inked) << Inked(*target);
    }
}

TEST(UnicodeText, OverrideColourKeepsTheSmallerAlphaAndEdgesClip) {
    const UnicodeFont font = MakeTinyFont();
    auto target = PixelBuffer::Create(3, 3, PixelFormat::RGBA32);
    DrawUnicodeText(font, U"ab", -1, -1, *target, 0x80123456u);
    // a falls outside; b lands on (2, 0) in the colour at half strength (its alpha 0x80 is the
    // smaller), blended over the transparent ground as Font::line blends.
    EXPECT_EQ(Inked(*target), "2,0=091A2B");
}

TEST(UnicodeText, MeasureCountsKerningBoxesAndLines) {
    const UnicodeFont font = MakeTinyFont();
    const struct {
        std::u32string text;
        int32_t width, height, chars;
    } cases[] = {
        {U"", 0, 6, 0},         {U"ab", 4, 6, 2},     {U"ba", 5, 6, 2},
        {U"ab\nbbb", 6, 12, 6}, {U"\u4E2D", 5, 6, 1},
    };
    for (const auto& c : cases) {
        const UnicodeTextSize size = MeasureUnicodeText(font, c.text);
        EXPECT_EQ(size.width, c.width) << c.text.size();
        EXPECT_EQ(size.height, c.height) << c.text.size();
        EXPECT_EQ(size.chars, c.chars) << c.text.size();
    }
}

}  // namespace
}  // namespace tocklet
