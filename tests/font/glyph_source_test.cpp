/*
 * Tests the text format for glyph sources and the font embedded in the program. A small valid
 * source goes through ParseGlyphSource, and the sheet, widths and metrics it yields are checked. A
 * table of broken sources is then parsed, each of which must throw a GlyphSourceError with the
 * exact text. For the built-in font, the committed record is compared byte for byte with what
 * BuildFontRecord makes from the committed source. The embedded copy is read by its URL, which the
 * test does only after RegisterBuiltinFont.
 */
#include "tocklet/font/glyph_source.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"
#include "tocklet/font/font.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/stream.h"

namespace tocklet {
namespace {

using testing::Slurp;

const std::string SOURCE_DIR = TOCKLET_SOURCE_DIR;

// Each glyph has two rows of three columns, as the cell line says, with '#' for ink. The width is
// the advance and is separate from the cell: 'A' advances 2 but its rows still have 3 columns. The
// comment, the blank line, the one CR LF ending and the two ways of writing a code are all here so
// that one parse covers them.
constexpr const char* SMALL_SOURCE =
    "// a comment\n"
    "name Tiny\n"
    "author Me\n"
    "cell 3 2\n"
    "hspacing 1\n"
    "\n"
    "char 'A' width 2\r\n"
    "#.#\n"
    ".#.\n"
    "char 200 width 3\n"
    "...\n"
    "..#\n";

TEST(GlyphSource, BuildsSheetWidthsAndMetrics) {
    const auto font = ParseGlyphSource(SMALL_SOURCE);
    EXPECT_EQ(font->name, u"Tiny");
    EXPECT_EQ(font->author, u"Me");
    EXPECT_EQ(font->charh, 2);  // defaults: the cell
    EXPECT_EQ(font->maxw, 3);
    EXPECT_EQ(font->hspacing, 1);
    EXPECT_EQ(font->vspacing, 0);
    EXPECT_EQ(font->charw['A'], 2);
    EXPECT_EQ(font->charw[200], 3);
    EXPECT_EQ(font->charw['B'], 0);
    ASSERT_EQ(font->image->FrameWidth(), 3);
    ASSERT_EQ(font->image->FrameHeight(), 2);
    // GetPixel takes the column first. The rows of 'A' are "#.#" and ".#.", so column 1 is empty
    // in row 0 and has ink in row 1.
    const auto& a = *font->image->Frame('A');
    EXPECT_EQ(a.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(a.GetPixel(1, 0), 0u);
    EXPECT_EQ(a.GetPixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(font->image->Frame(200)->GetPixel(2, 1), 0xFFFFFFFFu);
    // A code the source leaves out still has a frame, transparent here, and an advance of 0.
    EXPECT_EQ(font->image->Frame('B')->GetPixel(0, 0), 0u);
}

TEST(GlyphSource, ErrorsNameTheLineAndCharacter) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"cell 3 2\nchar 'A' width 2\n#.#\n.#\n",
         "line 4: character 'A': row has 2 columns, expected 3"},
        {"cell 3 2\nchar 'A' width 2\n#.#\n.x.\n",
         "line 4: character 'A': row holds 'x'; use '#' and '.'"},
        {"cell 3 2\nchar 66 width 2\n#.#\n",
         "line 4: character 'B': the source ends after 1 of 2 rows"},
        {"cell 3 2\nchar 'A' width 2\n#.#\n...\nchar 65 width 1\n",
         "line 5: character 'A': defined twice"},
        {"cell 3 2\nchar 'A' width -1\n",
         "line 2: character 'A': width must be a whole number from 0 to 255"},
        {"cell 3 2\nchar 256 width 1\n",
         "line 2: a character code must be a whole number from 0 to 255, not '256'"},
        {"cell 3 2\nchar 'A' 2\n", "line 2: character 'A': expected 'width N' after the character"},
        {"name X\nchar 'A' width 2\n",
         "line 2: 'cell WIDTH HEIGHT' must come before the first character"},
        {"name X\n", "line 1: no 'cell WIDTH HEIGHT' line"},
        {"cell 3 2\ncolour red\n", "line 2: unknown setting 'colour'"},
        {"cell 0 2\n", "line 1: cell width must be a whole number from 1 to 64, not '0'"},
        {"cell 3 2\nhspacing one\n",
         "line 2: hspacing must be a whole number from -1048576 to 1048576, not 'one'"},
        {"cell 3 2\nchar 'A' width 1\n###\n###\nvspacing 2\n",
         "line 5: unexpected line after the glyphs began: vspacing"},
        {"name caf\xc3\xa9\ncell 3 2\n", "line 1: name must be printable ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            ParseGlyphSource(c.source);
            ADD_FAILURE() << "no error";
        } catch (const GlyphSourceError& e) {
            // The whole message is compared, so a change of wording or of line number fails here.
            // An exception of another type is not caught and ends the test.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The committed record is exactly what the build makes from the committed source.
TEST(BuiltinFont, CommittedRecordIsBuiltFromTheSource) {
    const std::string source = Slurp(SOURCE_DIR + "/font_data/mentor.glyphs");
    const std::string record = Slurp(SOURCE_DIR + "/font_data/mentor.ift");
    // Stops on an empty source, so that the comparison below never rests on one.
    ASSERT_FALSE(source.empty());
    const std::vector<uint8_t> built = BuildFontRecord(source);
    ASSERT_EQ(std::string(built.begin(), built.end()), record)
        << "font_data/mentor.ift is stale: rebuild it with "
           "tocklet-font build font_data/mentor.glyphs font_data/mentor.ift";
}

TEST(BuiltinFont, ReadsFromTheEmbeddedResourceWithItsHeader) {
    RegisterBuiltinFont();
    // Cleared first, so that the check below shows that ReadFontFile itself made the font current.
    SetCurrentFont(nullptr);
    const auto font = ReadFontFile(BUILTIN_FONT_URL);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(CurrentFont(), font);
    // The current font is shared by the whole process, so it is cleared again for the tests that
    // run after this one.
    SetCurrentFont(nullptr);

    auto stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
    EXPECT_EQ(stream->ReadU32(), 0x746E6F67u);  // "gont"
    EXPECT_EQ(font->base, 5);
    EXPECT_EQ(font->top, 0);
    EXPECT_EQ(font->image->FrameWidth(), 8);
    EXPECT_EQ(font->image->FrameHeight(), 7);
    // The sheet has 16 cells in a row: 16 times 8 columns is 128.
    EXPECT_EQ(font->constructpixmap()->width(), 128);
    EXPECT_EQ(font->charh, 7);
    EXPECT_EQ(font->maxw, 8);
    EXPECT_EQ(font->hspacing, 1);
    EXPECT_EQ(font->vspacing, 2);
    EXPECT_EQ(font->height(), 9);

    // Every printable character has an advance and, apart from the space, some ink.
    for (int c = 32; c < 127; ++c) {
        SCOPED_TRACE(std::string(1, char(c)));
        EXPECT_GT(font->charw[c], 0);
        int ink = 0;
        // Ink is counted as pixels whose alpha, the top byte, is not 0, whatever their colour.
        const auto& frame = *font->image->Frame(c);
        for (int k = 0; k < 7; ++k) {
            for (int j = 0; j < 8; ++j)
                ink += frame.GetPixel(j, k) >> 24 ? 1 : 0;
        }
        EXPECT_EQ(ink > 0, c != ' ');
    }
    // The two characters of a line measure w1 + 1 + w2.
    EXPECT_EQ(font->line(u"0:", 0, 0, 1, nullptr), font->charw['0'] + 1 + font->charw[':']);
}

}  // namespace
}  // namespace tocklet
