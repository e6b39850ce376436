// Imports of real fonts (the packaged DejaVu Sans and the X misc-fixed 9x15 bitmap font, both
// installed by script/setup) checked against FreeType opened here on its own, and of small BDF
// fonts written by the tests, whose every pixel is known.
#include "tocklet/font/freetype_import.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/font_files.h"
#include "font_fixture.h"
#include "tocklet/font/freetype_common.h"
#include "tocklet/font/sheet_builder.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;
using fonttest::Bdf;
using fonttest::BdfGlyph;
using fonttest::ExpectSameRecordFields;
using fonttest::TINY_GLYPHS;
using fonttest::WrittenAndReadBack;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string FIXED_9X15 = "/usr/share/fonts/X11/misc/9x15.pcf.gz";

// A folder of its own for the files the tests write.
fs::path TempDir() {
    const fs::path dir = fs::path(TOCKLET_BINARY_DIR) / "tests/font/import_test_files";
    fs::create_directories(dir);
    return dir;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = TempDir() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// FreeType opened by the test, at the same size and with the same hinting and rendering as
// the import asked for.
class Reference {
  public:
    Reference(const std::string& path, int size, bool mono) : mono_(mono) {
        ok_ = FT_Init_FreeType(&library_) == 0 &&
              FT_New_Face(library_, path.c_str(), 0, &face_) == 0 &&
              FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0 &&
              FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) == 0;
    }
    ~Reference() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    bool ok() const { return ok_; }
    FT_Int32 Flags() const { return mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL; }
    FT_UInt Index(int code) const { return FT_Get_Char_Index(face_, static_cast<FT_ULong>(code)); }

    // The advance in whole pixels, by FreeType's advance query.
    int Advance(FT_UInt index) const {
        FT_Fixed advance = 0;
        EXPECT_EQ(FT_Get_Advance(face_, index, Flags(), &advance), 0);
        return static_cast<int>((advance + 0x8000) >> 16);
    }

    // Coverage 0..255 of the glyph of `code` rendered with its pen position at (pen_x, baseline),
    // added by maximum into `canvas` (width w); returns the advance in pixels.
    int Render(int code, int pen_x, int baseline, std::vector<int>& canvas, int w) const {
        EXPECT_EQ(FT_Load_Char(face_, static_cast<FT_ULong>(code), FT_LOAD_RENDER | Flags()), 0);
        const FT_Bitmap& b = face_->glyph->bitmap;
        for (int k = 0; k < static_cast<int>(b.rows); ++k) {
            for (int j = 0; j < static_cast<int>(b.width); ++j) {
                const unsigned char* row = b.buffer + k * b.pitch;
                const int value = b.pixel_mode == FT_PIXEL_MODE_MONO
                                      ? ((row[j / 8] >> (7 - j % 8)) & 1) * 255
                                      : row[j];
                const int x = pen_x + face_->glyph->bitmap_left + j;
                const int y = baseline - face_->glyph->bitmap_top + k;
                if (x < 0 || y < 0 || x >= w || y * w + x >= static_cast<int>(canvas.size())) {
                    ADD_FAILURE() << "glyph of " << code << " outside the canvas at " << x << ","
                                  << y;
                    continue;
                }
                canvas[y * w + x] = std::max(canvas[y * w + x], value);
            }
        }
        return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool mono_;
    bool ok_ = false;
};

struct RealFont {
    const char* label;
    std::string path;
    int size;
    bool mono;
};

class RealFontImport : public ::testing::TestWithParam<RealFont> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(GetParam().path))
            << GetParam().path << " is missing: script/setup installs it";
        FontImportOptions options;
        options.size = GetParam().size;
        options.mono = GetParam().mono;
        imported_ = ImportFont(GetParam().path, options);
    }
    FontImport imported_;
};

TEST_P(RealFontImport, WidthsAreFreeTypesAdvancesAndMissingCodesAreListed) {
    const RealFont& f = GetParam();
    const Reference ref(f.path, f.size, f.mono);
    ASSERT_TRUE(ref.ok());
    std::vector<int> missing;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const FT_UInt index = ref.Index(code);
        if (index == 0) missing.push_back(code);
        EXPECT_EQ(imported_.font->charw[code], index == 0 ? 0 : ref.Advance(index));
    }
    EXPECT_EQ(imported_.missing, missing);
    // Latin-1 letters come from U+00C0..U+00FF, not from some other code page.
    for (const int code : {int{'A'}, int{'z'}, 0xE9, 0xF6, 0xDF}) {
        EXPECT_EQ(std::count(missing.begin(), missing.end(), code), 0) << code;
    }
}

TEST_P(RealFontImport, HelloWorldHasGlyphPixelsWhereFreeTypesCoverageIsAtLeastOneHalf) {
    const RealFont& f = GetParam();
    const Reference ref(f.path, f.size, f.mono);
    ASSERT_TRUE(ref.ok());
    const Font& font = *imported_.font;
    const std::u16string text = u"Hello, W\u00F6rld";
    const int x0 = 3, y0 = 2;
    const int w = x0 + imported_.font->Size(text, std::nullopt).x + font.maxw + 3;
    const int h = y0 + font.charh + 3;
    auto canvas = PixelBuffer::Create(w, h, PixelFormat::RGBA32);
    font.Draw(text, x0, y0, Font::LALIGN, std::nullopt, 1, 1, canvas);

    // FreeType's own rendering of the same glyphs: pens on the baseline `base` rows below the
    // top of the line, `origin_x` columns right of where each cell starts.
    std::vector<int> coverage(static_cast<std::size_t>(w * h), 0);
    int pen = x0 + imported_.origin_x;
    for (const char16_t c : text)
        pen += ref.Render(c, pen, y0 + font.base, coverage, w) + font.hspacing;

    int glyph_pixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ours = static_cast<int>(canvas->GetPixel(x, y) >> 24);
            const int theirs = coverage[static_cast<std::size_t>(y * w + x)];
            if (theirs >= 128) {
                ++glyph_pixels;
                EXPECT_GE(ours, 128) << "no glyph pixel at " << x << "," << y;
            }
            if (ours > 0) {
                EXPECT_GT(theirs, 0) << "a pixel FreeType does not cover at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(glyph_pixels, 60);
}

TEST_P(RealFontImport, ItsRecordReadsBackEqual) {
    ExpectSameRecordFields(*imported_.font, *WrittenAndReadBack(*imported_.font));
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFontImport,
                         ::testing::Values(RealFont{"DejaVuSans12", DEJAVU, 12, false},
                                           RealFont{"DejaVuSans12Mono", DEJAVU, 12, true},
                                           RealFont{"DejaVuSans40", DEJAVU, 40, false},
                                           RealFont{"Fixed9x15Mono", FIXED_9X15, 15, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FontImport, NameAndAuthorComeFromTheFontUnlessGiven) {
    FontImportOptions options;
    options.size = 15;
    const FontImport fixed = ImportFont(FIXED_9X15, options);
    EXPECT_EQ(fixed.font->name, u"Fixed");
    options.size = 12;
    const FontImport dejavu = ImportFont(DEJAVU, options);
    EXPECT_EQ(dejavu.font->name, u"DejaVu Sans");
    // The first line of the copyright notice.
    EXPECT_EQ(dejavu.font->author, u"Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.");

    options.name = u"Mine \u0100\u00FF";  // beyond what a record keeps: '?'
    options.author = u"Me\tand you";
    const FontImport named = ImportFont(DEJAVU, options);
    EXPECT_EQ(named.font->name, u"Mine ??");
    EXPECT_EQ(named.font->author, u"Me?and you");
}

TEST(FontImport, ABitmapFontsGlyphsLandOnTheirBaselineInCellsThatHoldThemAll) {
    const std::string bdf = WriteFile("tiny.bdf", fonttest::TinyBdf());
    // The same font compiled to PCF by the X font compiler imports the same.
    const std::string pcf = (TempDir() / "tiny.pcf").string();
    ASSERT_EQ(std::system(("bdftopcf -o '" + pcf + "' '" + bdf + "'").c_str()), 0);
    for (const auto& [path, mono] : std::vector<std::pair<std::string, bool>>{
             {bdf, false}, {bdf, true}, {pcf, false}, {pcf, true}}) {
        SCOPED_TRACE(path + (mono ? " mono" : " coverage"));
        FontImportOptions options;
        options.size = 10;
        options.mono = mono;
        const FontImport imported = ImportFont(path, options);
        const Font& font = *imported.font;
        // Columns: 'j' reaches one left of its pen position, 'é' ends four right of it.
        EXPECT_EQ(imported.origin_x, 1);
        ASSERT_EQ(font.image->FrameWidth(), 5);
        // Rows: 'é' reaches five above the baseline (above the ascent of 4), 'j' two below.
        ASSERT_EQ(font.image->FrameHeight(), 7);
        EXPECT_EQ(font.base, 5);
        EXPECT_EQ(font.top, 1);
        EXPECT_EQ(font.charh, 7);
        EXPECT_EQ(font.maxw, 5);
        EXPECT_EQ(font.hspacing, 0);
        EXPECT_EQ(font.vspacing, 6 - 7);  // the line height is ascent + descent
        EXPECT_EQ(font.name, u"Tiny");
        EXPECT_EQ(font.author, u"Drawn for the tests");
        EXPECT_EQ(font.charw['A'], 6);
        EXPECT_EQ(font.charw['j'], 4);
        EXPECT_EQ(font.charw[0xE9], 5);
        EXPECT_EQ(imported.missing.size(), 253u);
        EXPECT_EQ(font.charw['B'], 0);
        EXPECT_EQ(std::count(imported.missing.begin(), imported.missing.end(), 'B'), 1);

        for (const BdfGlyph& g : TINY_GLYPHS) {
            const PixelBuffer& frame = *font.image->Frame(g.code);
            const int h = static_cast<int>(g.rows.size());
            // The glyph's top row lies h + yoff rows above the baseline.
            const int left = imported.origin_x + g.xoff, top = font.base - (h + g.yoff);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const int j = x - left, k = y - top;
                    const bool ink =
                        j >= 0 && k >= 0 && k < h && j < static_cast<int>(g.rows[0].size()) &&
                        g.rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] == '#';
                    ASSERT_EQ(frame.GetPixel(x, y), ink ? 0xFFFFFFFFu : 0u)
                        << "code " << g.code << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(FontImport, WhatCannotBecomeARecordIsRefusedWithTheReason) {
    // Its own name: the baseline test writes a different tiny.bdf, and ctest may run both at once.
    const std::string tiny = WriteFile("tiny-refusals.bdf", Bdf("ISO10646", 4, 2, TINY_GLYPHS));
    const std::string wide =
        WriteFile("wide.bdf", Bdf("ISO10646", 4, 2, {{'-', 1030, 0, 0, {std::string(1030, '#')}}}));
    const std::string koi = WriteFile("koi.bdf", Bdf("KOI8", 4, 2, TINY_GLYPHS));
    const std::string no_bitmap = WriteFile("no_bitmap.bdf", fonttest::BdfWithoutBitmap());
    const std::string small_em = WriteFile("small_em.ttf", fonttest::TinyTrueType(16));
    const std::string ttf = WriteFile("tiny.ttf", fonttest::TinyTrueType());
    const std::string text = WriteFile("text.ttf", "This is not a font.\n");
    const std::string nowhere = (TempDir() / "no-such.ttf").string();
    // One byte over the bound, sparse: refused from its size, never read.
    const std::string huge = (TempDir() / "huge.ttf").string();
    std::ofstream(huge).close();
    fs::resize_file(huge, MAX_FONT_FILE_BYTES + 1);
    const struct Case {
        std::string path;
        int size;
        std::string message;
    } cases[] = {
        {DEJAVU, 0, "the size must be from 1 to 256 pixels, not 0"},
        {DEJAVU, -3, "the size must be from 1 to 256 pixels, not -3"},
        {DEJAVU, MAX_IMPORT_SIZE + 1, "the size must be from 1 to 256 pixels, not 257"},
        {nowhere, 12, "cannot read " + nowhere + ": No such file or directory"},
        {TempDir().string(), 12, "cannot read " + TempDir().string() + ": Is a directory"},
        {text, 12, text + " is not a font FreeType can read ("},
        {huge, 12, huge + " is over the limit of 268435456 bytes for a font file"},
        {"/dev/zero", 12,
         "/dev/zero is over the limit of 16777216 bytes for input that is not a regular file (a "
         "regular file may have 268435456)"},
        {FIXED_9X15, 12,
         FIXED_9X15 + " is a bitmap font without a 12-pixel size; it has 15 pixels"},
        {tiny, 11, " is a bitmap font without a 11-pixel size; it has 10 pixels"},
        {koi, 10, koi + " has no Unicode character map"},
        {wide, 10,
         "at 10 pixels the glyph of code 45 in " + wide +
             " needs a cell of at least 1030 by 6 pixels; a font record holds at most 128 by 128"},
        {no_bitmap, 10,
         "the glyph of code 106 in " + no_bitmap +
             " is 3 by 6 pixels but has no bitmap data; the font is damaged"},
        // Its 'é' reaches three ems up: at 50 pixels, past the cell limit, which 'A' is well
        // within.
        {ttf, 50,
         "at 50 pixels the glyph of code 233 in " + ttf +
             " needs a cell of at least 28 by 160 pixels; a font record holds at most 128 by 128"},
        // Its glyphs are too large even at the smallest size.
        {small_em, 1, "at 1 pixel the glyph of code "},
        // Made for 1000 units to the em, given 16: its ascender and descender alone are too much.
        {small_em, 10,
         "at 10 pixels the ascender and descender of " + small_em +
             " need a cell 625 pixels high; a font record holds at most 128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FontImportOptions options;
        options.size = c.size;
        try {
            ImportFont(c.path, options);
            ADD_FAILURE() << "imported";
        } catch (const FontImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    fs::remove(huge);
}

// An outline font's glyphs, measured from their metrics before they are drawn, lie within the
// measured box once drawn (give or take the pixel a one-bit rendering gives an empty outline):
// a cell the importer accepts before rendering holds every bitmap it then draws.
TEST(FontImport, AGlyphsBoxFromItsMetricsHoldsItsBitmap) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, DEJAVU.c_str(), 0, &face), 0);
    for (const int size : {7, 12, 40, 128}) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)), 0);
        for (const bool mono : {false, true}) {
            for (FT_ULong code = 0x20; code < 0x100; ++code) {
                SCOPED_TRACE(std::to_string(size) + (mono ? " mono, code " : ", code ") +
                             std::to_string(code));
                const FT_UInt index = FT_Get_Char_Index(face, code);
                if (index == 0) continue;
                ASSERT_EQ(FT_Load_Glyph(face, index, mono ? FT_LOAD_TARGET_MONO : 0), 0);
                const GlyphBox box = LoadedGlyphBox(face->glyph);
                ASSERT_EQ(FT_Render_Glyph(face->glyph,
                                          mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL),
                          0);
                const GlyphBox drawn = LoadedGlyphBox(face->glyph);
                if (drawn.width == 0 || drawn.rows == 0) continue;
                // A one-bit rendering gives an empty outline (a space) one pixel.
                const long slack = box.width == 0 || box.rows == 0 ? 1 : 0;
                EXPECT_GE(drawn.left, box.left - slack);
                EXPECT_LE(drawn.left + drawn.width, box.left + box.width + slack);
                EXPECT_LE(drawn.top, box.top + slack);
                EXPECT_GE(drawn.top - drawn.rows, box.top - box.rows - slack);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(FontImport, AnOutlineFontMadeByTheTestsImports) {
    FontImportOptions options;
    options.size = 10;
    const FontImport imported =
        ImportFont(WriteFile("tiny-outline.ttf", fonttest::TinyTrueType()), options);
    const Font& font = *imported.font;
    EXPECT_EQ(font.name, u"Tiny");
    EXPECT_EQ(font.charw['A'], 6);
    EXPECT_EQ(font.charw[0xE9], 6);
    EXPECT_EQ(imported.missing.size(), 254u);
    // 'A' is the box from 1 to 5 columns right of the pen, 7 rows up from the baseline.
    const PixelBuffer& a = *font.image->Frame('A');
    for (int y = 0; y < font.image->FrameHeight(); ++y) {
        for (int x = 0; x < font.image->FrameWidth(); ++x) {
            const bool ink = x >= imported.origin_x + 1 && x < imported.origin_x + 5 &&
                             y >= font.base - 7 && y < font.base;
            EXPECT_EQ(a.GetPixel(x, y) >> 24, ink ? 255u : 0u) << x << "," << y;
        }
    }
}

// The importer's fuzz seeds are the fonts these tests make, so that the fuzzer starts from
// inputs whose import is known; each ends in its size byte (b for b + 1 pixels).
TEST(FontImport, TheFuzzSeedsAreTheFontsTheseTestsMake) {
    const fs::path corpus = fs::path(TOCKLET_SOURCE_DIR) / "fuzz/corpus/font_import";
    const auto slurp = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string pcf = (TempDir() / "seed.pcf").string();
    ASSERT_EQ(
        std::system(("bdftopcf -o '" + pcf + "' '" + (corpus / "tiny.bdf").string() + "'").c_str()),
        0);
    const std::pair<const char*, std::string> seeds[] = {
        {"tiny.bdf", fonttest::TinyBdf() + '\x09'},
        {"no_bitmap.bdf", fonttest::BdfWithoutBitmap() + '\x09'},
        {"tiny.pcf", slurp(pcf) + '\x09'},
        {"tiny.ttf", fonttest::TinyTrueType() + '\x09'},
        {"tiny_at_24.ttf", fonttest::TinyTrueType() + '\x17'},
        {"small_em.ttf", fonttest::TinyTrueType(16) + '\x09'},
    };
    for (const auto& [name, bytes] : seeds)
        EXPECT_EQ(slurp(corpus / name), bytes) << name;
}

}  // namespace
}  // namespace tocklet
