// Imports of the packaged DejaVu Sans and the X misc-fixed 9x15 bitmap font (both installed by
// script/setup) as Unicode fonts, every glyph checked against FreeType opened here on its own.
#include "tocklet/font/unicode_import.h"

#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <cmath>

#include <fstream>
#include <iterator>
#include <string>

#include "font/freetype_reference.h"
#include "tocklet/font/char_set.h"

namespace tocklet {
namespace {

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string FIXED_9X15 = "/usr/share/fonts/X11/misc/9x15.pcf.gz";

// A file that can't be opened reads as an empty string, not an error, and Import turns that into a
// test failure. Binary mode keeps the font's bytes untouched.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<char32_t> Chars(std::string_view set) {
    std::set<char32_t> chars;
    AddCharSet(set, chars);
    return chars;
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. After the failure
// is recorded, the import therefore still runs on the empty data.
UnicodeImport Import(const std::string& path, UnicodeImportOptions options) {
    const std::string data = Slurp(path);
    EXPECT_FALSE(data.empty()) << path << " is missing: script/setup installs it";
    return ImportUnicodeFontData(data, path, options);
}

// Every pixel of the glyph of `c` on its page is FreeType's coverage (or ink), the padding
// around it is transparent, and its placement and advance are FreeType's.
void ExpectGlyph(const testing::FreeTypeReference& reference, const UnicodeFont& font, char32_t c) {
    // An ASSERT here leaves this function, not the calling test, so the caller's loop goes on to
    // the next character. The two size checks must be fatal: the pixel loop below runs to the
    // glyph's width and height but indexes the reference's coverage, and a mismatch would read
    // wrong or out-of-range entries.
    const testing::ReferenceGlyph r = reference.Glyph(c);
    const UnicodeGlyph* g = font.Find(c);
    ASSERT_TRUE(g) << CodePointName(c);
    EXPECT_EQ(g->advance, r.advance) << CodePointName(c);
    ASSERT_EQ(g->width, r.width) << CodePointName(c);
    ASSERT_EQ(g->height, r.height) << CodePointName(c);
    // A blank glyph such as a space has an advance but no pixels, so its placement and page
    // position are not compared.
    if (r.width == 0) return;
    EXPECT_EQ(g->left, r.left) << CodePointName(c);
    EXPECT_EQ(g->top, r.top) << CodePointName(c);
    const PixelBuffer& page = *font.pages.at(static_cast<std::size_t>(g->page));
    const int pad = font.padding;
    // The ranges take in the padding on both sides: a glyph 5 wide with padding 2 is read from
    // column -2 to 6, nine columns.
    for (int k = -pad; k < g->height + pad; ++k) {
        for (int j = -pad; j < g->width + pad; ++j) {
            const bool inside = j >= 0 && k >= 0 && j < g->width && k < g->height;
            const uint32_t expected = inside ? r.coverage[k * r.width + j] : 0u;
            // The shift leaves the top byte of the pixel, which must equal the coverage; the lower
            // 24 bits are not compared. The first wrong pixel ends the glyph, which keeps one bad
            // glyph from flooding the log.
            ASSERT_EQ(page.GetPixel(g->x + j, g->y + k) >> 24, expected)
                << CodePointName(c) << " at " << j << "," << k;
        }
    }
}

// No two glyph rectangles, padding included, come closer than the spacing, and all lie on
// their pages.
void ExpectApart(const UnicodeFont& font) {
    const int pad = font.padding, gap = font.spacing;
    std::vector<std::pair<char32_t, const UnicodeGlyph*>> inked;
    for (const auto& [c, g] : font.glyphs) {
        if (g.width == 0) continue;
        // The pointer refers to the entry inside font.glyphs, so the list is good only while the
        // font lives and stays unchanged.
        inked.push_back({c, &g});
        const PixelBuffer& page = *font.pages.at(static_cast<std::size_t>(g.page));
        // The padding has to fit on the page, but spacing is not required between a glyph and the
        // page edge.
        EXPECT_TRUE(g.x - pad >= 0 && g.y - pad >= 0 && g.x + g.width + pad <= page.width() &&
                    g.y + g.height + pad <= page.height())
            << CodePointName(c);
    }
    for (std::size_t i = 0; i < inked.size(); ++i) {
        for (std::size_t k = i + 1; k < inked.size(); ++k) {
            const UnicodeGlyph &a = *inked[i].second, &b = *inked[k].second;
            if (a.page != b.page) continue;
            // Being clear of each other along one axis is enough. With padding 2 and spacing 3, a
            // glyph at x 2 and 10 wide gives 2 + 10 + 2 + 3 = 17, so a neighbour to its right must
            // have x - 2 of at least 17, that is x 19 or more.
            const bool apart =
                a.x + a.width + pad + gap <= b.x - pad || b.x + b.width + pad + gap <= a.x - pad ||
                a.y + a.height + pad + gap <= b.y - pad || b.y + b.height + pad + gap <= a.y - pad;
            ASSERT_TRUE(apart) << CodePointName(inked[i].first) << " and "
                               << CodePointName(inked[k].first);
        }
    }
}

TEST(UnicodeImport, DejaVuGlyphsAreFreeTypesAtEverySize) {
    const std::set<char32_t> chars = Chars("latin1,greek,cyrillic");
    for (const int size : {12, 16, 32}) {
        UnicodeImportOptions options;
        options.size = size;
        options.chars = chars;
        const UnicodeImport imported = Import(DEJAVU, options);
        const UnicodeFont& font = *imported.font;
        // The reference must be opened at the same size and in the same mode as the import, or
        // every metric would differ.
        const testing::FreeTypeReference reference(DEJAVU, size, false);
        std::set<char32_t> missing;
        for (const char32_t c : chars) {
            if (reference.Has(c)) {
                ExpectGlyph(reference, font, c);
            } else {
                // A character the font lacks must show up twice: Find returns nothing for it, and
                // the import lists it in `missing`, compared as a whole set after the loop.
                missing.insert(c);
                EXPECT_FALSE(font.Find(c)) << CodePointName(c);
            }
        }
        EXPECT_EQ(imported.missing, missing) << size;
        EXPECT_FALSE(missing.empty());  // Greek has unassigned code points
        ExpectApart(font);
        EXPECT_EQ(font.name, u"DejaVu Sans");
        EXPECT_EQ(font.size, size);
        EXPECT_GT(font.line_height, font.base);
        for (const auto& page : font.pages) {
            // The options above leave the page size alone, so this pins the default of 512 by 512,
            // and also that pages are not trimmed to their contents.
            EXPECT_EQ(page->width(), 512);
            EXPECT_EQ(page->height(), 512);
        }
    }
}

TEST(UnicodeImport, SmallPagesSpreadOverSeveralAndGridCellsAreEqual) {
    for (const bool grid : {false, true}) {
        UnicodeImportOptions options;
        options.size = 20;
        options.chars = Chars("cyrillic");
        options.page_width = 64;
        options.page_height = 48;
        options.padding = 2;
        options.spacing = 3;
        options.grid = grid;
        const auto imported = Import(DEJAVU, options);
        const UnicodeFont& font = *imported.font;
        EXPECT_GT(font.pages.size(), 4u) << grid;
        ExpectApart(font);
        const testing::FreeTypeReference reference(DEJAVU, 20, false);
        for (const auto& [c, g] : font.glyphs)
            ExpectGlyph(reference, font, c);
        if (!grid) continue;
        // Cells of the largest rectangle, in code point order: a glyph's cell follows from its
        // position.
        int cell_w = 0, cell_h = 0;
        for (const auto& [c, g] : font.glyphs) {
            // The 4 is the padding of 2 on both sides, so a cell is as wide and as high as the
            // largest padded glyph.
            cell_w = std::max(cell_w, g.width + 4);
            cell_h = std::max(cell_h, g.height + 4);
        }
        for (const auto& [c, g] : font.glyphs) {
            if (g.width == 0) continue;
            // Subtracting the padding gives the cell's left edge, and cells repeat every cell
            // width plus the spacing of 3. If the widest glyph were 20 pixels, the cell would be
            // 24 and the step 27, allowing x values of 2 and 29.
            EXPECT_EQ((g.x - 2) % (cell_w + 3), 0) << CodePointName(c);
            EXPECT_EQ((g.y - 2) % (cell_h + 3), 0) << CodePointName(c);
        }
    }
}

TEST(UnicodeImport, MonoBitmapFontKeepsItsInk) {
    UnicodeImportOptions options;
    options.size = 15;
    options.mono = true;
    options.chars = Chars("latin1,0x2500-0x257F");
    // Slurp does not unpack anything, so the importer receives this font still gzip-compressed.
    const UnicodeImport imported = Import(FIXED_9X15, options);
    const testing::FreeTypeReference reference(FIXED_9X15, 15, true);
    for (const auto& [c, g] : imported.font->glyphs)
        ExpectGlyph(reference, *imported.font, c);
    // The loop above visits just the glyphs that were imported, so without this check a lost box
    // drawing range would go unnoticed.
    EXPECT_TRUE(imported.font->Find(U'\u2502'));  // box drawing
    ExpectApart(*imported.font);
}

TEST(UnicodeImport, Sizes256WorkWhenTheGlyphsFitAPage) {
    UnicodeImportOptions options;
    options.size = 256;
    options.chars = Chars("0x41-0x5A,0x416");
    const auto imported = Import(DEJAVU, options);
    const UnicodeFont& font = *imported.font;
    // 0x41 to 0x5A is 26 letters, and 0x416 makes 27.
    EXPECT_EQ(font.glyphs.size(), 27u);
    ExpectApart(font);
    ExpectGlyph(testing::FreeTypeReference(DEJAVU, 256, false), font, U'\u0416');
}

TEST(UnicodeImport, RefusalsSayWhy) {
    // `message` is a fragment to look for in the exception's text, not the whole of it. In the
    // first row the 46 by 49 pixels include 1 pixel of padding on each side, so the bare glyph is
    // 44 by 47.
    const struct {
        const char* what;
        int size, page_w, page_h, padding;
        const char* message;
    } cases[] = {
        {"a glyph larger than the page", 64, 40, 40, 1,
         "at 64 pixels glyph U+0041 needs 46 by 49 pixels with its padding, more than the 40 by "
         "40 page"},
        {"the padding pushes it over", 32, 31, 31, 1, "glyph U+0416"},
        {"size 0", 0, 512, 512, 1, "the size must be from 1 to 256 pixels, not 0"},
        {"size 257", 257, 512, 512, 1, "not 257"},
        {"a page too large", 12, 4097, 512, 1, "pages must be 1 to 4096 pixels each way"},
        {"a page of nothing", 12, 0, 512, 1, "not 0 by 512"},
        {"padding out of range", 12, 512, 512, 256, "padding and spacing must be 0 to 255"},
    };
    for (const auto& c : cases) {
        UnicodeImportOptions options;
        options.size = c.size;
        // The set mixes notations: decimal 65 is U+0041, the glyph named in the first row.
        options.chars = Chars("65,0x416");
        options.page_width = c.page_w;
        options.page_height = c.page_h;
        options.padding = c.padding;
        try {
            Import(DEJAVU, options);
            // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would
            // return from the test.
            ADD_FAILURE() << c.what << ": imported";
        } catch (const FontImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(UnicodeImport, TooManyPagesAreRefusedNamingTheLimit) {
    UnicodeImportOptions options;
    options.size = 8;
    options.chars = Chars("latin-ext,0x400-0x47F");
    // With no padding or spacing, a second cell would fit on a 12 pixel page only if the cell were
    // at most 6 pixels wide or high. At one glyph to a page, more than 256 glyphs are needed to
    // pass the limit.
    options.page_width = options.page_height = 12;
    options.padding = options.spacing = 0;
    options.grid = true;  // cells of the largest glyph: one to a page
    try {
        Import(DEJAVU, options);
        ADD_FAILURE() << "imported";
    } catch (const FontImportError& e) {
        EXPECT_NE(std::string(e.what()).find("the glyphs need more pages of 12 by 12 pixels "
                                             "than a font holds (256 pages"),
                  std::string::npos)
            << e.what();
    }
}

TEST(UnicodeImport, NotAFontIsRefused) {
    UnicodeImportOptions options;
    options.size = 12;
    options.chars = Chars("ascii");
    EXPECT_THROW(ImportUnicodeFontData("not a font", "x.txt", options), FontImportError);
}

}  // namespace
}  // namespace tocklet

namespace tocklet {
namespace {

// Kerning as an independent reference sees it: FreeType's kern table queried pair by pair, and
// HarfBuzz shaping each pair on its own.
class KerningReference {
  public:
    // Scaling by 64 makes HarfBuzz work in 64ths of a pixel, so size 16 gives 1024 units to the
    // em. hb_ot_font_set_funcs replaces the FreeType callbacks with HarfBuzz's own table readers,
    // so advances are not FreeType's hinted ones.
    explicit KerningReference(int size) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, DEJAVU.c_str(), 0, &face_), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)), 0);
        font_ = hb_ft_font_create_referenced(face_);
        hb_ot_font_set_funcs(font_);
        hb_font_set_scale(font_, size * 64, size * 64);
    }
    // The HarfBuzz font holds its own reference to the face, so both must be released, and the
    // library goes last because closing it destroys any faces still open.
    ~KerningReference() {
        hb_font_destroy(font_);
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    int KernTable(char32_t a, char32_t b) const {
        FT_Vector delta{0, 0};
        FT_Get_Kerning(face_, FT_Get_Char_Index(face_, a), FT_Get_Char_Index(face_, b),
                       FT_KERNING_DEFAULT, &delta);
        // The default mode returns kerning in 64ths of a pixel already fitted to whole pixels, so
        // the division loses nothing: -64 becomes -1. A pair without an entry leaves 0.
        return static_cast<int>(delta.x / 64);
    }
    int Shaped(char32_t a, char32_t b) const {
        hb_buffer_t* buffer = hb_buffer_create();
        const uint32_t text[] = {a, b};
        hb_buffer_add_utf32(buffer, text, 2, 0, 2);
        // Script and direction are guessed from the buffer's contents, so the text has to be added
        // first.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // After shaping, `codepoint` holds a glyph index. Kerning is what the pair added to the
        // first glyph's own advance, rounded to the nearest pixel: -100 units become -2. If
        // shaping joins the pair, the joined glyph's advance is subtracted. The arrays belong to
        // the buffer, so this must come before it is destroyed.
        const int amount = static_cast<int>(std::lround(
            (pos[0].x_advance - hb_font_get_glyph_h_advance(font_, info[0].codepoint)) / 64.0));
        hb_buffer_destroy(buffer);
        return amount;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
};

TEST(UnicodeImport, KerningComesFromEitherTableForTheChosenCharactersOnly) {
    // These 22 distinct characters make 484 ordered pairs for each kerning source, across Latin,
    // Greek and Cyrillic plus two combining marks.
    const std::u32string sample = U"AVTo.,yWLPfvY'\u0393\u0394\u03B1\u0410\u0427\u0442\u0301\u0483";
    std::set<char32_t> chars(sample.begin(), sample.end());
    const KerningReference reference(16);
    for (const KerningSource source : {KerningSource::Gpos, KerningSource::KernTable}) {
        UnicodeImportOptions options;
        options.size = 16;
        options.chars = chars;
        options.kerning = source;
        const auto imported = Import(DEJAVU, options);
        const UnicodeFont& font = *imported.font;
        int kerned = 0;
        for (const char32_t a : sample) {
            for (const char32_t b : sample) {
                // A combining mark first is no kerning: shaping gives it no advance of its own.
                const bool mark = a == U'\u0301' || a == U'\u0483';
                const int expected = mark                            ? 0
                                     : source == KerningSource::Gpos ? reference.Shaped(a, b)
                                                                     : reference.KernTable(a, b);
                EXPECT_EQ(font.Kerning(a, b), expected)
                    << CodePointName(a) << " " << CodePointName(b);
                kerned += expected != 0;
            }
        }
        // Pairs without kerning match at 0 on both sides, so this makes sure that enough pairs
        // carry a real amount.
        EXPECT_GT(kerned, 20);
        EXPECT_LT(font.Kerning(U'A', U'V'), 0);
        EXPECT_LT(font.Kerning(U'T', U'o'), 0);
        // The pair loop asks only about sample characters; walking the stored table also shows
        // that no zero entries and no pairs with unchosen characters are kept.
        for (const auto& [pair, amount] : font.kerning) {
            EXPECT_NE(amount, 0);
            EXPECT_TRUE(chars.count(pair.first) && chars.count(pair.second));
        }
    }
    UnicodeImportOptions none;
    none.size = 16;
    none.chars = chars;
    none.kerning = KerningSource::None;
    EXPECT_TRUE(Import(DEJAVU, none).font->kerning.empty());
    // Auto takes GPOS from a font that has it.
    none.kerning = KerningSource::Auto;
    EXPECT_EQ(Import(DEJAVU, none).font->Kerning(U'A', U'V'), reference.Shaped(U'A', U'V'));
}

}  // namespace
}  // namespace tocklet
