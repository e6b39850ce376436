// Runs tocklet-font's Unicode import as a user would: the files it writes, read back with the
// library, and its refusals with their exit statuses and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "font/freetype_reference.h"
#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

// Tests below state exact glyph counts, missing characters and message texts that hold for this
// font file, so another font at this path would change the expected numbers.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using testing::RunCommand;
using testing::ToolRun;

// Fixture that gives a test its own scratch folder, runs the command-line tool inside it, and
// parses what the tool wrote with the library. Tool() takes relative names, so outputs land in
// dir_, where Read() finds them; Parse() does the same for bytes taken from standard output. The
// folder is removed after the test, so a file made by one test is not there for the next.
class FontUnicodeToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, one after another, which works because TearDown empties it.
        dir_ = fs::temp_directory_path() / ("tocklet_fontuni_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool in the test's folder with arguments already quoted for the shell.
    ToolRun Tool(const std::string& args) {
        // The folder and tool paths are in single quotes, but args goes to the shell as it stands.
        // That lets a test use redirection such as "info - < g.uft", and obliges it to quote any
        // text holding spaces or line ends itself.
        return RunCommand("cd '" + dir_.string() + "' && '" + TOCKLET_FONT_TOOL + "' " + args,
                          dir_);
    }

    std::shared_ptr<UnicodeFont> Read(const std::string& name) {
        return Parse(testing::Slurp(dir_ / name));
    }
    // Static because it needs no folder: it turns a byte string into a memory stream, so a record
    // captured from standard output is read by the same code as one in a file.
    static std::shared_ptr<UnicodeFont> Parse(const std::string& bytes) {
        return ReadUnicodeFont(
            std::make_shared<MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }

    fs::path dir_;
};

// The 336 chosen characters are 191 of latin1, 144 of greek and the single U+0416, so a repeated
// --chars adds to the set instead of replacing it.
TEST_F(FontUnicodeToolTest, ImportsTheChosenCharactersAndNamesTheMissingOnes) {
    const ToolRun run =
        Tool("import " + DEJAVU + " dv.uft --size 16 --chars latin1,greek --chars U+0416");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of standard error is compared, so a second warning would fail too. The ranges add
    // up to the count: 2 + 4 + 1 + 1 + 1 = 9.
    EXPECT_EQ(run.err, "tocklet-font: warning: " + DEJAVU +
                           " has no glyph for 9 of the 336 chosen characters, left out "
                           "(U+0378-U+0379, U+0380-U+0383, U+038B, U+038D, U+03A2)\n");
    const auto font = Read("dv.uft");
    EXPECT_EQ(font->glyphs.size(), 336u - 9u);
    // One character from each of the three choices: the single code point, the greek set and the
    // last of latin1.
    EXPECT_TRUE(font->Find(U'\u0416') && font->Find(U'\u03A9') && font->Find(U'\u00FF'));
    // The neighbour of U+0416 was not asked for, so it must be absent although the import took the
    // character next to it.
    EXPECT_FALSE(font->Find(U'\u0417'));
    // The size comes from the command line; padding and spacing were not given, so the next two
    // lines pin their defaults.
    EXPECT_EQ(font->size, 16);
    EXPECT_EQ(font->padding, 1);
    EXPECT_EQ(font->spacing, 1);
}

TEST_F(FontUnicodeToolTest, DefaultSetIsLatin1AndCharsFileAddsItsCharacters) {
    testing::Put(dir_ / "text.txt",
                 "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC \xD0\x9F\xD1\x80\xD0\xB8\r\n");
    EXPECT_EQ(Tool("import " + DEJAVU + " a.uft --size 12").status, 0);
    // U+0020 to U+007E is 95 characters and U+00A0 to U+00FF is 96, with the control codes between
    // them left out: 191 glyphs.
    EXPECT_EQ(Read("a.uft")->glyphs.size(), 95u + 96u);
    const ToolRun run = Tool("import " + DEJAVU + " b.uft --size 12 --chars-file text.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    // An empty standard error shows that the CR and LF ending the text were not taken for
    // characters the font lacks.
    EXPECT_EQ(run.err, "");
    const auto font = Read("b.uft");
    // With --chars-file and no --chars the latin1 default does not apply: 8 glyphs, not 191 and
    // more.
    EXPECT_EQ(font->glyphs.size(), 8u);  // Γ ε ι ά, space, П р и
    EXPECT_TRUE(font->Find(U'\u0393') && font->Find(U' ') && font->Find(U'\u0438'));
}

// OUT is "-", which has no extension to tell the format from, so --format names it. The record is
// then parsed straight from the captured output, which would fail if the tool printed anything
// else there.
TEST_F(FontUnicodeToolTest, PagesFollowTheOptionsAndStandardOutputTakesTheRecord) {
    const ToolRun run = Tool("import " + DEJAVU +
                             " - --format uft --size 20 --chars cyrillic --page-size 100,64 "
                             "--padding 3 --spacing 0 --grid");
    EXPECT_EQ(run.status, 0) << run.err;
    const auto font = Parse(run.out);
    // The small page is chosen so that the cyrillic set at 20 pixels cannot fit on one, which
    // makes the import open further pages.
    EXPECT_GT(font->pages.size(), 1u);
    EXPECT_EQ(font->pages[0]->width(), 100);
    EXPECT_EQ(font->pages[0]->height(), 64);
    EXPECT_EQ(font->padding, 3);
    EXPECT_EQ(font->spacing, 0);
}

// Runs a table of bad imports. In these cases status 2 goes with arguments that are wrong in
// themselves, and status 1 with a failure that shows only once the font or a text file is used,
// such as a glyph too large for the page or a file that is not UTF-8.
TEST_F(FontUnicodeToolTest, RefusalsExitWithTheirStatusAndOneLine) {
    // The offset in the expected message counts from zero: 'a' is byte 0, 'b' byte 1 and the
    // invalid 0xFF byte 2.
    testing::Put(dir_ / "bad.txt", "ab\xFF");
    // Line ends are not imported, so a file of nothing else yields an empty set, which is refused
    // instead of producing a font with no glyphs.
    testing::Put(dir_ / "empty.txt", "\n\n");
    // The message is matched as a part of standard error, so a case gives only the words that tell
    // its refusal from the others.
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"import " + DEJAVU + " o.uft --size 16 --chars 0x41-0x20", 2,
         "--chars '0x41-0x20': the range ends before it starts"},
        {"import " + DEJAVU + " o.uft --size 16 --chars latin9", 2, "--chars 'latin9': not a"},
        {"import " + DEJAVU + " o.uft --size 16 --chars 0x110000", 2, "beyond U+10FFFF"},
        {"import " + DEJAVU + " o.uft --size 16 --format bmp", 2,
         "--format: unknown format 'bmp'; it is one of ift, uft, fnt-text, fnt-xml, fnt-binary, "
         "json"},
        {"import " + DEJAVU + " o.ift --size 16 --chars ascii", 2,
         "do not apply to the .ift record"},
        {"import " + DEJAVU + " o.uft --size 16 --page-size 0,64", 2,
         "--page-size must be 1 to 4096 pixels each way, not '0,64'"},
        {"import " + DEJAVU + " o.uft --size 16 --page-size 64", 2, "--page-size needs W,H"},
        {"import " + DEJAVU + " o.uft --size 16 --padding 256", 2,
         "--padding must be 0 to 255, not 256"},
        {"import " + DEJAVU + " o.uft --size 16 --spacing -1", 2, "--spacing must be 0 to 255"},
        {"import " + DEJAVU + " o.uft --size 64 --page-size 40,40", 1,
         "at 64 pixels glyph U+0021 needs 9 by 49 pixels with its padding, more than the 40 by 40 "
         "page"},
        {"import " + DEJAVU + " o.uft --size 300", 2,
         "--size must be from 1 to 256 pixels, not 300"},
        {"import /nonexistent.ttf o.uft --size 300", 2, "not 300"},  // before reading
        {"import " + DEJAVU + " o.uft --size 16 --chars greek --strict", 1,
         "has no glyph for 9 of the 144 chosen characters, left out (U+0378-U+0379"},
        {"import " + DEJAVU + " o.uft --size 16 --chars-file bad.txt", 1,
         "bad.txt: the text is not UTF-8 (at byte 2)"},
        {"import " + DEJAVU + " o.uft --size 16 --chars-file empty.txt", 1,
         "empty.txt holds no characters to import"},
        {"import " + DEJAVU + " o.uft --size 16 --chars-file missing.txt", 1, "missing.txt"},
        {"import " + DEJAVU + " - --size 16 --format fnt-text", 2,
         "the fnt-text format writes its pages beside OUT; standard output cannot take them"},
        {"import " + DEJAVU + " o.ift --size 16 --no-kerning", 2, "do not apply to the .ift"},
        {"import " + DEJAVU + " o.uft --size 16 --chars 0x416 --format ift", 2,
         "do not apply to the .ift record"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
        // Exactly one line end means exactly one message: no usage text and no second error
        // following from the first.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << run.err;
        // A refusal must leave no output behind. The folder is not emptied between cases, so a
        // file left by one case also fails those after it; the first failure reported is the one
        // to look at.
        EXPECT_FALSE(fs::exists(dir_ / "o.uft")) << c.args;
        EXPECT_FALSE(fs::exists(dir_ / "o.ift")) << c.args;
    }
}

// Builds the expected image from FreeType's own glyphs and compares it with the rendered PNG pixel
// by pixel, then checks that measure agrees with the size of that image. The second half asks for
// characters that were not imported.
TEST_F(FontUnicodeToolTest, RenderDrawsFreeTypesGlyphsAndBoxesWhatIsMissing) {
    ASSERT_EQ(Tool("import " + DEJAVU + " dv.uft --size 16 --chars latin1,cyrillic").status, 0);
    // Ж, x and Я do not touch at 16 pixels, so each pixel's alpha is one glyph's coverage.
    const ToolRun run = Tool("render dv.uft '\xD0\x96x \xD0\xAF' out.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto stream = OpenStream((dir_ / "out.png").string(), StreamMode::Read);
    const auto png = ReadPNG(stream);
    ASSERT_TRUE(png);
    const testing::FreeTypeReference reference(DEJAVU, 16, false);
    // Starts at zero, so a pixel that no glyph covers is expected to be fully transparent.
    std::vector<int> alpha(static_cast<std::size_t>(png->width() * png->height()), 0);
    // The pen is the x position where the next glyph's origin goes; it moves by the advance, not
    // by the width of the bitmap.
    int pen = 0;
    for (const char32_t c : std::u32string(U"\u0416x \u042F")) {
        const testing::ReferenceGlyph g = reference.Glyph(c);
        for (int k = 0; k < g.height; ++k) {
            for (int j = 0; j < g.width; ++j) {
                // The baseline lies Ascender() rows below the top of the image, and a glyph's top
                // is its height above the baseline. With an ascender of 15 and a top of 12, the
                // first row of the glyph is row 3.
                const int x = pen + g.left + j, y = reference.Ascender() - g.top + k;
                // at() throws if a glyph reaches past the end of the buffer, so a canvas too small
                // for the text fails the test instead of writing outside the vector.
                alpha.at(static_cast<std::size_t>(y * png->width() + x)) =
                    g.coverage[k * g.width + j];
            }
        }
        pen += g.advance;
    }
    // The canvas is as wide as the sum of the advances, including that of the space, and one line
    // high.
    EXPECT_EQ(png->width(), pen);
    EXPECT_EQ(png->height(), reference.LineHeight());
    for (int y = 0; y < png->height(); ++y) {
        for (int x = 0; x < png->width(); ++x) {
            // GetPixel gives ARGB with alpha in the top 8 bits, so the shift by 24 leaves the
            // coverage as 0 to 255.
            ASSERT_EQ(static_cast<int>(png->GetPixel(x, y) >> 24), alpha[y * png->width() + x])
                << x << "," << y;
        }
    }
    // The output is width, height and number of characters. The text is 6 bytes of UTF-8 but 4
    // characters, so the last number shows that it is decoded before counting.
    EXPECT_EQ(Tool("measure dv.uft '\xD0\x96x \xD0\xAF'").out,
              std::to_string(pen) + "," + std::to_string(reference.LineHeight()) + ",4\n");

    // Characters the font lacks: boxes, one warning naming them; --strict makes it an error.
    const ToolRun boxed = Tool("render dv.uft 'a\xE2\x82\xAC\xE4\xB8\xAD' boxed.png");
    EXPECT_EQ(boxed.status, 0);
    EXPECT_EQ(boxed.err,
              "tocklet-font: warning: the font has no glyph for 2 of the text's characters, "
              "drawn as boxes (U+20AC, U+4E2D)\n");
    // With --strict nothing may reach standard output, so a script reading the measurement cannot
    // mistake a refused text for a measured one.
    const ToolRun strict = Tool("measure dv.uft '\xE2\x82\xAC' --strict");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
}

// Imports the same characters with and without kerning and checks that the two measured widths
// differ by exactly the kerning of the pairs in the text.
TEST_F(FontUnicodeToolTest, KerningIsKeptAndMeasuredUnlessLeftOut) {
    ASSERT_EQ(Tool("import " + DEJAVU + " k.uft --size 16 --chars ascii").status, 0);
    ASSERT_EQ(Tool("import " + DEJAVU + " n.uft --size 16 --chars ascii --no-kerning").status, 0);
    const auto kerned = Read("k.uft"), plain = Read("n.uft");
    EXPECT_TRUE(plain->kerning.empty());
    const int32_t av = kerned->Kerning(U'A', U'V'), to = kerned->Kerning(U'T', U'o');
    // Both pairs must really be tightened; with a kerning of zero the two widths below would be
    // equal and the test would prove nothing.
    ASSERT_LT(av, 0);
    ASSERT_LT(to, 0);
    const testing::FreeTypeReference reference(DEJAVU, 16, false);
    // The unkerned width is the plain sum of the five advances, the space included.
    const int sum = reference.Glyph(U'A').advance + reference.Glyph(U'V').advance +
                    reference.Glyph(U' ').advance + reference.Glyph(U'T').advance +
                    reference.Glyph(U'o').advance;
    const std::string height = std::to_string(reference.LineHeight());
    EXPECT_EQ(Tool("measure n.uft 'AV To'").out, std::to_string(sum) + "," + height + ",5\n");
    // Only A-V and T-o are added, so the equality also requires that the pairs formed with the
    // space contribute nothing.
    EXPECT_EQ(Tool("measure k.uft 'AV To'").out,
              std::to_string(sum + av + to) + "," + height + ",5\n");
}

TEST_F(FontUnicodeToolTest, BuiltInFontDrawsBoxesForCharactersAboveLatin1) {
    // "AŁ": A is the font's own glyph, Ł a box, never the glyph of its low 8 bits (A, again).
    const ToolRun run = Tool("render builtin 'A\xC5\x81' boxed.png --colour FF000000");
    EXPECT_EQ(run.status, 0);
    // The position in the message counts characters from 1, so the second character of the text is
    // reported as 2 although it starts at byte offset 1.
    EXPECT_NE(run.err.find("the first is U+0141, character 2"), std::string::npos) << run.err;
    ASSERT_EQ(Tool("render builtin A alone.png --colour FF000000").status, 0);
    const auto boxed = ReadPNG(OpenStream((dir_ / "boxed.png").string(), StreamMode::Read));
    const auto alone = ReadPNG(OpenStream((dir_ / "alone.png").string(), StreamMode::Read));
    ASSERT_TRUE(boxed && alone);
    // Compares only the area of the image of A alone, which is the left part of the wider image;
    // the box stands to the right of it.
    for (int y = 0; y < alone->height(); ++y) {
        for (int x = 0; x < alone->width(); ++x)
            ASSERT_EQ(boxed->GetPixel(x, y), alone->GetPixel(x, y)) << x << "," << y;
    }
    // The box: its left column, one past the pen, is ink from the top row down. (A alone
    // measures its advance less the font's hspacing of 1, which the pen moves by too.)
    const int left = alone->width() + 1 + 1;
    // Counts the rows with ink in the box's left column; the comparison adds 1 for a pixel that is
    // not transparent and 0 otherwise.
    int ink = 0;
    for (int y = 0; y < boxed->height(); ++y)
        ink += (boxed->GetPixel(left, y) >> 24) != 0;
    // Several inked rows in one column tell the side of a box from a stray pixel or a thin
    // horizontal stroke.
    EXPECT_GE(ink, 4);
    EXPECT_NE(boxed->GetPixel(left, 0) >> 24, 0u);
    EXPECT_EQ(Tool("render builtin '\xC5\x81' o.png --strict").status, 1);
    // --box lays the text out the same way: the same image.
    ASSERT_EQ(Tool("render builtin 'A\xC5\x81' wrapped.png --colour FF000000 --box 100,0,0").status,
              0);
    // Whole files are compared, not just pixels, so the size and the encoding must match too. The
    // text fits well within the 100 pixels given, so no line is broken.
    EXPECT_EQ(testing::Slurp(dir_ / "wrapped.png"), testing::Slurp(dir_ / "boxed.png"));
}

TEST_F(FontUnicodeToolTest, InfoSheetAndRefusalsWithAUnicodeFont) {
    ASSERT_EQ(Tool("import " + DEJAVU + " g.uft --size 12 --chars greek --page-size 128,64").status,
              0);
    const ToolRun info = Tool("info g.uft");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("name      DejaVu Sans\nauthor    unknown\nsize      12 pixels per "
                            "em\n"),
              std::string::npos)
        << info.out;
    // 135 is the 144 characters of the greek set less the 9 the font lacks, and the listed ranges
    // break at the first gap, U+0378-U+0379.
    EXPECT_NE(info.out.find("glyphs    135: U+0370-U+0377, U+037A-U+037F"), std::string::npos)
        << info.out;
    const auto font = Read("g.uft");
    ASSERT_EQ(Tool("sheet g.uft sheet.png").status, 0);
    auto stream = OpenStream((dir_ / "sheet.png").string(), StreamMode::Read);
    const auto sheet = ReadPNG(stream);
    ASSERT_TRUE(sheet);
    // The sheet puts a one-pixel line around the pages: 1 + 128 + 1 = 130 across. Downwards a page
    // takes 64 rows and one line, with one more line to close the sheet, so two pages would give 2
    // * 65 + 1 = 131.
    EXPECT_EQ(sheet->width(), 130);
    EXPECT_EQ(sheet->height(), static_cast<int>(font->pages.size()) * 65 + 1);

    // Standard input takes a record, and a BMFont descriptor whose pages are in the folder.
    EXPECT_EQ(Tool("info - < g.uft").out, info.out);
    ASSERT_EQ(Tool("convert g.uft g.fnt").status, 0);
    EXPECT_EQ(Tool("measure - '\xCE\xA9' < g.fnt").out, Tool("measure g.fnt '\xCE\xA9'").out);
    const ToolRun box = Tool("render g.uft x out.png --box 10,10,0");
    EXPECT_EQ(box.status, 2);
    EXPECT_NE(box.err.find("--box lays out text in .ift fonts only"), std::string::npos);
    // Five bytes: the start of a record that ends too early, so the reader runs out of data and
    // the error must carry the file's name.
    testing::Put(dir_ / "bad.uft", "ufnt\x07");
    const ToolRun bad = Tool("info bad.uft");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.uft: Error reading from stream"), std::string::npos) << bad.err;
}

// Compares two fonts field by field and then their page pixels. It returns void because the ASSERT
// macros return from the function they are in; a failed one ends this helper, not the test that
// called it.
void ExpectSameFont(const UnicodeFont& a, const UnicodeFont& b, const std::string& what) {
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.size, b.size) << what;
    EXPECT_EQ(a.line_height, b.line_height) << what;
    EXPECT_EQ(a.base, b.base) << what;
    EXPECT_EQ(a.padding, b.padding) << what;
    EXPECT_EQ(a.spacing, b.spacing) << what;
    EXPECT_EQ(a.glyphs, b.glyphs) << what;
    EXPECT_EQ(a.kerning, b.kerning) << what;
    // Must stop here when the counts differ, since the loop indexes both page lists with the same
    // number.
    ASSERT_EQ(a.pages.size(), b.pages.size()) << what;
    for (std::size_t i = 0; i < a.pages.size(); ++i) {
        for (int y = 0; y < a.pages[i]->height(); ++y) {
            for (int x = 0; x < a.pages[i]->width(); ++x) {
                ASSERT_EQ(a.pages[i]->GetPixel(x, y), b.pages[i]->GetPixel(x, y))
                    << what << " page " << i << " at " << x << "," << y;
            }
        }
    }
}

// Writes one import directly as a record and again in the text, XML and binary BMFont forms,
// converts those back and expects the same font, down to glyph positions and page pixels.
TEST_F(FontUnicodeToolTest, BMFontsReadBackAsTheFontTheyWereWrittenFrom) {
    // Shared by the direct import and the BMFont ones: the comparison covers page layout, so the
    // options must be identical.
    const std::string args =
        " --size 14 --chars latin1,greek --chars 0x400-0x45F --page-size 128,128";
    ASSERT_EQ(Tool("import " + DEJAVU + " direct.uft" + args).status, 0);
    const auto direct = Read("direct.uft");
    // Makes sure the font really has several pages and, on the next line, kerning; otherwise the
    // round trip would pass without testing either.
    ASSERT_GT(direct->pages.size(), 2u);
    ASSERT_FALSE(direct->kerning.empty());
    // An entry is the OUT argument with any option it needs. The extensions .fnt and .xml select
    // the text and XML forms; the binary form shares .fnt and so needs --format.
    for (const std::string out : {"t.fnt", "x.xml", "b.fnt --format fnt-binary"}) {
        ASSERT_EQ(Tool("import " + DEJAVU + " " + out + args).status, 0) << out;
        // Keeps the file name only. When there is no space, find gives npos and substr returns the
        // whole string.
        const std::string name = out.substr(0, out.find(' '));
        const ToolRun converted = Tool("convert " + name + " back.uft");
        ASSERT_EQ(converted.status, 0) << converted.err;
        ExpectSameFont(*direct, *Read("back.uft"), out);
        // info, measure and render read the descriptor itself. (Its height may be less: BMFont
        // keeps no descender, which is taken as lineHeight - base.)
        const std::string measured = Tool("measure " + name + " 'AV To'").out;
        const std::string expected = Tool("measure direct.uft 'AV To'").out;
        // Compares the part before the first comma, the width; "40,14,5" gives "40".
        EXPECT_EQ(measured.substr(0, measured.find(',')), expected.substr(0, expected.find(',')));
        EXPECT_NE(
            Tool("info " + name).out.find("kerning   " + std::to_string(direct->kerning.size())),
            std::string::npos);
    }
}

// smooth says whether glyphs have partly covered pixels: in the text and XML forms, and as the
// top bit of the binary info block's bit field (0x80 smooth, 0x40 unicode).
TEST_F(FontUnicodeToolTest, BMFontSmoothIsOffForOneBitGlyphs) {
    const struct {
        std::string source;
        bool smooth;
    } cases[] = {
        {"import " + DEJAVU + " OUT --size 12 --chars ascii", true},
        {"import " + DEJAVU + " OUT --size 12 --chars ascii --mono", false},
        {"convert builtin OUT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        for (const std::string out : {"t.fnt", "x.xml", "b.fnt --format fnt-binary"}) {
            std::string command = c.source;
            // Puts the output name, with its option if any, in place of the three letters OUT, so
            // one command serves for the three forms.
            command.replace(command.find("OUT"), 3, out);
            ASSERT_EQ(Tool(command).status, 0) << out;
            const std::string written = testing::Slurp(dir_ / out.substr(0, out.find(' ')));
            if (written.starts_with("BMF")) {
                // Offset 11 is the bit field: 4 bytes of signature and version, 1 of block type, 4
                // of block length and 2 of font size come before it.
                ASSERT_GT(written.size(), 11u);
                // 0xC0 is 0x80 and 0x40 together, smooth and unicode; a one-bit font keeps only
                // 0x40.
                EXPECT_EQ(static_cast<uint8_t>(written[11]), c.smooth ? 0xC0 : 0x40);
            } else {
                // XML puts the value in quotes and the text form does not, so the search string
                // includes the opening quote for XML.
                const std::string smooth = out == "x.xml" ? "smooth=\"" : "smooth=";
                EXPECT_NE(written.find(smooth + (c.smooth ? "1" : "0")), std::string::npos) << out;
            }
        }
    }
}

TEST_F(FontUnicodeToolTest, TheBuiltInFontSurvivesBMFontAndComesBackAsARecord) {
    ASSERT_EQ(Tool("convert builtin b.fnt").status, 0);
    // The page image is named after the descriptor, with the page number added, and is written
    // beside it; the conversion back needs both files.
    EXPECT_TRUE(fs::exists(dir_ / "b_0.png"));
    ASSERT_EQ(Tool("convert b.fnt b.ift").status, 0);
    ASSERT_EQ(Tool("render builtin 'Hello, 12:34!' one.png").status, 0);
    ASSERT_EQ(Tool("render b.ift 'Hello, 12:34!' two.png").status, 0);
    // The same pixels where the text is; the record made back keeps the spacing in its
    // advances, so its canvas may be larger, and transparent there.
    auto one = ReadPNG(OpenStream((dir_ / "one.png").string(), StreamMode::Read));
    auto two = ReadPNG(OpenStream((dir_ / "two.png").string(), StreamMode::Read));
    ASSERT_TRUE(one && two);
    // The loop below runs over the larger image and reads the smaller one only inside its bounds,
    // which is right only if the second is at least as large both ways.
    ASSERT_GE(two->width(), one->width());
    ASSERT_GE(two->height(), one->height());
    for (int y = 0; y < two->height(); ++y) {
        for (int x = 0; x < two->width(); ++x) {
            const bool inside = x < one->width() && y < one->height();
            ASSERT_EQ(two->GetPixel(x, y), inside ? one->GetPixel(x, y) : 0u) << x << "," << y;
        }
    }
}

TEST_F(FontUnicodeToolTest, CjkSubsetFromACharsFile) {
    const std::string cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (!fs::exists(cjk)) {
        // Where CI is set to "true" a missing font fails the test, so that it cannot drop out of
        // the automated runs unnoticed; on other machines the test is skipped. getenv returns null
        // for an unset variable, hence the check before the comparison.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << cjk << " is missing";
        GTEST_SKIP() << cjk << " is missing (script/setup installs fonts-wqy-microhei)";
    }
    // "你好，世界。中文字体测试" with a line end: ten distinct ideographs and two punctuation
    // marks.
    testing::Put(dir_ / "zh.txt",
                 "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82\n"
                 "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xE6\xB5\x8B\xE8\xAF\x95\n");
    const ToolRun run = Tool("import " + cjk + " zh.fnt --size 32 --chars-file zh.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Goes through the BMFont form before reading, so the glyphs compared below have been written
    // out and read back once.
    ASSERT_EQ(Tool("convert zh.fnt zh.uft").status, 0);
    const auto font = Read("zh.uft");
    // Ten ideographs and two punctuation marks; the two line feeds in the file add nothing.
    EXPECT_EQ(font->glyphs.size(), 12u);
    const testing::FreeTypeReference reference(cjk, 32, false);
    for (const auto& [c, g] : font->glyphs) {
        const testing::ReferenceGlyph r = reference.Glyph(c);
        EXPECT_EQ(g.advance, r.advance) << CodePointName(c);
        // Width and height must match before the pixels are compared, because the reference
        // coverage is indexed with the font's own width.
        ASSERT_EQ(g.width, r.width) << CodePointName(c);
        ASSERT_EQ(g.height, r.height) << CodePointName(c);
        EXPECT_EQ(g.left, r.left) << CodePointName(c);
        EXPECT_EQ(g.top, r.top) << CodePointName(c);
        for (int k = 0; k < g.height; ++k) {
            for (int j = 0; j < g.width; ++j) {
                // A glyph's x and y address the first pixel of its bitmap on the page, so no
                // padding is to be added here.
                ASSERT_EQ(font->pages[g.page]->GetPixel(g.x + j, g.y + k) >> 24,
                          r.coverage[k * g.width + j])
                    << CodePointName(c);
            }
        }
    }
}

// Pages whose glyphs are in a colour channel: with no alpha channel, or with one said to hold
// none (alphaChnl=4, all one), the coverage comes from the channel said to hold them, drawn in
// the text's colour as the alpha page of the same glyphs is.
TEST_F(FontUnicodeToolTest, BMFontGlyphsInAColourChannelDrawAsTheirCoverage) {
    ASSERT_EQ(Tool("import " + DEJAVU + " ok.fnt --size 12 --chars ascii").status, 0);
    const std::string good = testing::Slurp(dir_ / "ok.fnt");
    const auto alpha = ReadPNG(OpenStream((dir_ / "ok_0.png").string(), StreamMode::Read));
    ASSERT_TRUE(alpha);
    ASSERT_EQ(Tool("render ok.fnt 'Ag' want.png --colour FF2040A0").status, 0);
    const auto want = ReadPNG(OpenStream((dir_ / "want.png").string(), StreamMode::Read));
    ASSERT_TRUE(want);
    // In a case the shift picks the byte that gets the coverage, and that byte's channel is marked
    // 0 (glyph) or 2 (glyph and outline): 8 is green with greenChnl=0, 16 is red with redChnl=2, 0
    // is blue. The grey page has one value standing for the three colours.
    const struct {
        PixelFormat format;
        int shift;  // where the coverage goes in the ARGB pixel
        std::string channels;
    } cases[] = {
        {PixelFormat::Grey8, 0, "alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0"},
        {PixelFormat::RGB24, 8, "alphaChnl=0 redChnl=4 greenChnl=0 blueChnl=4"},
        {PixelFormat::RGBA32, 16, "alphaChnl=4 redChnl=2 greenChnl=3 blueChnl=3"},
        {PixelFormat::RGBA32, 0, "alphaChnl=4 redChnl=1 greenChnl=1 blueChnl=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        auto page = PixelBuffer::Create(alpha->width(), alpha->height(), c.format);
        for (int y = 0; y < alpha->height(); ++y) {
            for (int x = 0; x < alpha->width(); ++x) {
                // Takes the coverage from the alpha page the tool wrote, so the new page holds the
                // same glyphs at the same places and the descriptor's coordinates still fit.
                const uint32_t v = alpha->GetPixel(x, y) >> 24;
                // Alpha is set to opaque throughout, so a reader that took coverage from it would
                // draw solid blocks. A coverage of 0x80 becomes 0xFF808080 for grey and 0xFF008000
                // with a shift of 8.
                page->SetPixel(
                    x, y,
                    0xFF000000u | (c.format == PixelFormat::Grey8 ? v * 0x010101u : v << c.shift));
            }
        }
        auto png = OpenStream((dir_ / "c_0.png").string(), StreamMode::Write);
        ASSERT_TRUE(WritePNG(png, page, 1));
        // Closed before the tool runs, because another process is about to read the file and needs
        // it complete.
        png->Close();
        std::string fnt = good;
        // 15 and, on the next line, 44 are the lengths of the strings searched for. If either is
        // not in the descriptor, find gives npos and replace throws, so a change in the written
        // form cannot go by unseen.
        fnt.replace(fnt.find("file=\"ok_0.png\""), 15, "file=\"c_0.png\"");
        fnt.replace(fnt.find("alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4"), 44, c.channels);
        testing::Put(dir_ / "c.fnt", fnt);
        const ToolRun run = Tool("render c.fnt 'Ag' got.png --colour FF2040A0");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto got = ReadPNG(OpenStream((dir_ / "got.png").string(), StreamMode::Read));
        ASSERT_TRUE(got);
        ASSERT_EQ(got->width(), want->width());
        ASSERT_EQ(got->height(), want->height());
        for (int y = 0; y < want->height(); ++y) {
            for (int x = 0; x < want->width(); ++x)
                ASSERT_EQ(got->GetPixel(x, y), want->GetPixel(x, y)) << x << "," << y;
        }
    }
}

// A font on a named pipe is read once, from the one stream its format was told from.
TEST_F(FontUnicodeToolTest, FontsOnNamedPipesAreReadOnce) {
    ASSERT_EQ(Tool("import " + DEJAVU + " g.uft --size 12 --chars greek").status, 0);
    const std::string mentor = (fs::path(TOCKLET_SOURCE_DIR) / "font_data" / "mentor.ift").string();
    for (const std::string& font : {mentor, (dir_ / "g.uft").string()}) {
        SCOPED_TRACE(font);
        const ToolRun direct = Tool("info '" + font + "'");
        ASSERT_EQ(direct.status, 0) << direct.err;
        // mkfifo fails when the name exists, and the second font comes after the pipe of the
        // first.
        fs::remove(dir_ / "pipe");
        ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
        // cat runs in the background because opening a pipe for writing waits for a reader; in the
        // foreground the tool would never start. The bytes pass through once, so a tool that
        // opened the pipe again to read the font would not find them.
        const ToolRun piped =
            RunCommand("cd '" + dir_.string() + "' && { cat '" + font + "' > pipe & } && '" +
                           TOCKLET_FONT_TOOL + "' info pipe",
                       dir_);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, direct.out);
    }
}

// Makes one good descriptor, spoils a copy in one place for each refusal, and checks that the
// message names that place. The page image of the good font stays in the folder, so only the
// change made can be the cause.
TEST_F(FontUnicodeToolTest, BMFontRefusalsNameWhatIsWrong) {
    ASSERT_EQ(Tool("import " + DEJAVU + " ok.fnt --size 12 --chars ascii").status, 0);
    const std::string good = testing::Slurp(dir_ / "ok.fnt");
    // Replaces the first occurrence of a string in the good descriptor. If the string is not
    // there, replace throws, so a case cannot quietly test an unchanged file.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    testing::Put(dir_ / "nopage.fnt", with("file=\"ok_0.png\"", "file=\"gone_0.png\""));
    // The digits are put before the ones already there: an x of 37 becomes 51037, and even 0
    // becomes 5100, so the glyph lies beyond the 512-pixel page whatever its place was.
    testing::Put(dir_ / "outside.fnt", with("char id=65 x=", "char id=65 x=510"));
    testing::Put(dir_ / "packed.fnt", with("packed=0", "packed=1"));
    // Only the descriptor claims this size; no such pages exist. The refusal therefore has to come
    // from the numbers, before memory is taken for 200 pages of 16,777,216 pixels.
    testing::Put(dir_ / "huge.fnt",
                 with("scaleW=512 scaleH=512 pages=1", "scaleW=4096 scaleH=4096 pages=200"));
    testing::Put(dir_ / "number.fnt", with("lineHeight=", "lineHeight=x"));
    testing::Put(dir_ / "nocommon.fnt", with("common ", "nommoc "));
    // The length is given explicitly: the four bytes are the signature and the version number,
    // with no block after them.
    testing::Put(dir_ / "v2.fnt", std::string("BMF\x02", 4));
    // Reading this device would never come to an end, so the name has to be refused before it is
    // opened.
    testing::Put(dir_ / "absolute.fnt", with("file=\"ok_0.png\"", "file=\"/dev/zero\""));
    // The first .. only cancels the folder a; the second leaves the font's folder. A check of the
    // start of the name alone would not notice.
    testing::Put(dir_ / "climbs.fnt", with("file=\"ok_0.png\"", "file=\"a/../../ok_0.png\""));
    // Nothing writes to this pipe, so a plain open for reading would wait for ever; the file's
    // type has to be checked without that.
    ASSERT_EQ(::mkfifo((dir_ / "fifo_0.png").c_str(), 0600), 0);
    testing::Put(dir_ / "fifo.fnt", with("file=\"ok_0.png\"", "file=\"fifo_0.png\""));
    fs::create_directories(dir_ / "folder");
    testing::Put(dir_ / "folder.fnt", with("file=\"ok_0.png\"", "file=\"folder\""));
    ASSERT_EQ(Tool("convert ok.fnt j.json").status, 0);
    // The values 1, 3 and 4 stand for outline, zero and one, so none of the four channels is left
    // to take coverage from.
    testing::Put(dir_ / "nochannel.fnt", with("alphaChnl=0 redChnl=4 greenChnl=4 blueChnl=4",
                                              "alphaChnl=1 redChnl=3 greenChnl=4 blueChnl=1"));
    // Status 1 here goes with a font that cannot be read, and 2 with options or an OUT that do not
    // suit the command.
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"info nopage.fnt", 1,
         "nopage.fnt: not a usable BMFont descriptor: page 0 (gone_0.png): cannot open gone_0.png"},
        {"render outside.fnt A o.png", 1, "char 65 lies outside its 512 by 512 page"},
        {"convert packed.fnt o.uft", 1, "packed into colour channels"},
        {"measure huge.fnt A", 1, "200 pages of 4096 by 4096 pixels, over the limit"},
        {"info number.fnt", 1, "common lineHeight=x"},
        {"info nocommon.fnt", 1, "it has no common block"},
        {"info v2.fnt", 1, "binary version 2; this reader knows version 3"},
        {"info absolute.fnt", 1,
         "absolute.fnt: not a usable BMFont descriptor: page 0 (/dev/zero): a page name may not "
         "be an absolute path"},
        {"info climbs.fnt", 1,
         "page 0 (a/../../ok_0.png): a page name may not climb out of the font's folder with .."},
        {"info fifo.fnt", 1, "page 0 (fifo_0.png): fifo_0.png is not a regular file"},
        {"info folder.fnt", 1, "page 0 (folder): folder is not a regular file"},
        {"info nochannel.fnt", 1,
         "no channel of its pages holds glyph data (alphaChnl=1 redChnl=3 greenChnl=4 "
         "blueChnl=1)"},
        {"info j.json", 1, "j.json: BMFont JSON is a format tocklet-font writes, not one it reads"},
        {"render ok.fnt A o.png --tight", 2, "--tight sizes the canvas of .ift fonts only"},
        {"convert ok.fnt o.uft --format gif", 2, "--format: unknown format 'gif'"},
        {"convert ok.fnt o.png", 2, "OUT 'o.png' has no extension that names a format"},
        {"convert ok.fnt - --format json", 2, "standard output cannot take them"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
        // Neither output name used by these cases may exist afterwards, so a refused font leaves
        // no partial file.
        EXPECT_FALSE(fs::exists(dir_ / "o.uft")) << c.args;
        EXPECT_FALSE(fs::exists(dir_ / "o.png")) << c.args;
    }
    // A CR LF pair breaks a line as a line feed does, with no box for the CR.
    const ToolRun crlf = Tool("measure ok.fnt 'A\r\nB'");
    EXPECT_EQ(crlf.err, "");
    // Compared with the tool's own answer for a plain line feed, so the test does not depend on
    // the font's measurements.
    EXPECT_EQ(crlf.out, Tool("measure ok.fnt 'A\nB'").out);
}

}  // namespace
}  // namespace tocklet
