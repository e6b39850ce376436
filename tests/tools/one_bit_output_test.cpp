// tocklet-font's one-bit outputs judged by other programs: GFX headers compiled as C99 and C++
// into a program that draws as the Adafruit GFX library does, BDF files read by FreeType and by
// bdftopcf, and glyph sources built back into records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "font/freetype_reference.h"
#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/font/char_set.h"
#include "tocklet/font/one_bit_font.h"
#include "tocklet/font/unicode_font.h"
#include "tocklet/font_data/builtin.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string FIXED_9X15 = "/usr/share/fonts/X11/misc/9x15.pcf.gz";
const std::string SOURCE_DIR = TOCKLET_SOURCE_DIR;

struct FontCase {
    const std::string& file;
    int size;
};
const FontCase FONTS[] = {{DEJAVU, 12}, {DEJAVU, 20}, {FIXED_9X15, 15}};

// Why an outside program cannot run ("" when it can): under CI=true the test must not skip.
void RequireProgram(const std::string& program, const std::string& package) {
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0) return;
    const std::string why =
        program + " is not installed (Debian's " + package + ", which script/setup installs)";
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << why;
    GTEST_SKIP() << why;
}

// The image's pixels with any alpha as '#' and the rest as '.', one line per row.
std::string InkRows(const PixelBuffer& image) {
    std::string rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            rows += (image.GetPixel(x, y) >> 24) ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

class OneBitOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tocklet_one_bit_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ToolRun Run(const std::string& command) { return RunCommand(command, dir_); }
    ToolRun Tool(const std::string& args) {
        return Run("'" + std::string(TOCKLET_FONT_TOOL) + "' " + args);
    }
    std::string In(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    // Runs the tool and expects it to succeed.
    void Ok(const std::string& args) {
        const ToolRun r = Tool(args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
    }

    // Compiles dir/font.h, whose font is `id`, into gfx_draw.c as C99 and as C++11, draws
    // dir/text.txt with the baseline `base` rows down, and expects the ink of `expected`.
    void ExpectGfxDraws(const std::string& id, int base, const PixelBuffer& expected,
                        const std::string& which) {
        for (const char* compiler : {"cc -std=c99 -x c", "c++ -std=c++11 -x c++"}) {
            const ToolRun built =
                Run(std::string(compiler) + " -Wall -Wextra -pedantic -Werror -DGFX_HEADER='\"" +
                    (dir_ / "font.h").string() + "\"' -DGFX_FONT=" + id + " '" + SOURCE_DIR +
                    "/tests/tools/gfx_draw.c' -o " + In("draw"));
            ASSERT_EQ(built.status, 0) << which << ", " << compiler << "\n" << built.err;
            const ToolRun drawn = Run(In("draw") + " " + std::to_string(expected.width()) + " " +
                                      std::to_string(expected.height()) + " " +
                                      std::to_string(base) + " " + In("text.txt"));
            ASSERT_EQ(drawn.status, 0) << which;
            EXPECT_EQ(drawn.out, InkRows(expected)) << which << ", " << compiler;
        }
    }

    fs::path dir_;
};

TEST_F(OneBitOutputTest, GfxHeaderDrawsWhatRenderDrawsInCAndCpp) {
    RequireProgram("cc", "gcc");
    RequireProgram("c++", "g++");
    // Two lines, so that yAdvance is used too; every glyph of the set appears once.
    std::string text;
    for (char c = ' '; c <= '~'; ++c) {
        text += c;
        if (c == 'O') text += '\n';
    }
    testing::Put(dir_ / "text.txt", text);
    std::string quoted;  // the text as one shell word
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    for (const FontCase& f : FONTS) {
        const std::string which = f.file + " at " + std::to_string(f.size);
        const std::string common =
            "'" + f.file + "' --size " + std::to_string(f.size) + " --chars ascii";
        // No --mono: a GFX header always has FreeType's one-bit glyphs.
        Ok("import " + common + " " + In("font.h"));
        // The same glyphs without kerning, which GFX fonts do not have, drawn by render.
        Ok("import " + common + " --mono --no-kerning " + In("font.uft"));
        Ok("render " + In("font.uft") + " '" + quoted + "' " + In("expected.png"));
        const auto expected =
            ReadPNG(OpenStream((dir_ / "expected.png").string(), StreamMode::Read));
        ASSERT_TRUE(expected) << which;
        const auto font =
            ReadUnicodeFont(OpenStream((dir_ / "font.uft").string(), StreamMode::Read));
        ExpectGfxDraws(GfxIdentifier(*font), font->base, *expected, which);
    }
}

// Every character of `set`: the glyph FreeType reads from `written` is the one-bit glyph it
// renders from `source` (a glyph without ink comes out without pixels).
void ExpectSameGlyphs(const std::string& written, const FontCase& source, const std::string& set) {
    const testing::FreeTypeReference expected(source.file, source.size, true);
    const testing::FreeTypeReference got(written, 0, true);
    EXPECT_EQ(got.Ascender(), expected.Ascender()) << written;
    std::set<char32_t> chars;
    AddCharSet(set, chars);
    for (const char32_t c : chars) {
        const std::string which = written + ": " + CodePointName(c);
        ASSERT_EQ(got.Has(c), expected.Has(c)) << which;
        if (!expected.Has(c)) continue;
        const testing::ReferenceGlyph want = expected.Glyph(c);
        const testing::ReferenceGlyph g = got.Glyph(c);
        EXPECT_EQ(g.advance, want.advance) << which;
        const auto ink = [](const testing::ReferenceGlyph& r) {
            return std::count(r.coverage.begin(), r.coverage.end(), 255);
        };
        if (ink(want) == 0) {
            EXPECT_EQ(ink(g), 0) << which;
            continue;
        }
        ASSERT_EQ(g.width, want.width) << which;
        ASSERT_EQ(g.height, want.height) << which;
        if (want.width == 0) continue;
        EXPECT_EQ(g.left, want.left) << which;
        EXPECT_EQ(g.top, want.top) << which;
        EXPECT_EQ(g.coverage, want.coverage) << which;
    }
}

TEST_F(OneBitOutputTest, BdfReadsBackThroughFreeTypeAndBdftopcf) {
    RequireProgram("bdftopcf", "xfonts-utils");
    for (const FontCase& f : FONTS) {
        // No --mono: a BDF always has FreeType's one-bit glyphs.
        Ok("import '" + f.file + "' --size " + std::to_string(f.size) + " --chars latin1 " +
           In("font.bdf"));
        const ToolRun pcf = Run("bdftopcf -o " + In("font.pcf") + " " + In("font.bdf"));
        ASSERT_EQ(pcf.status, 0) << pcf.err;
        EXPECT_EQ(pcf.err, "");
        for (const char* file : {"font.bdf", "font.pcf"})
            ExpectSameGlyphs((dir_ / file).string(), f, "latin1");
    }
}

// The built-in font converted: its GFX header draws what render draws, and FreeType reads from
// its BDF each glyph's ink where the font has it.
TEST_F(OneBitOutputTest, BuiltinFontAsGfxAndBdf) {
    RequireProgram("cc", "gcc");
    RequireProgram("c++", "g++");
    RegisterBuiltinFont();
    const auto builtin = Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    const auto font = ToUnicodeFont(*builtin);
    Ok("convert builtin " + In("font.h"));
    Ok("convert builtin " + In("font.bdf"));

    const std::string text = "The quick brown fox\njumps over {27} lazy_dogs!";
    testing::Put(dir_ / "text.txt", text);
    Ok("render builtin '" + text + "' " + In("expected.png"));
    const auto expected = ReadPNG(OpenStream((dir_ / "expected.png").string(), StreamMode::Read));
    ASSERT_TRUE(expected);
    ExpectGfxDraws(GfxIdentifier(*font), builtin->base, *expected, "the built-in font");

    const testing::FreeTypeReference bdf((dir_ / "font.bdf").string(), 0, true);
    EXPECT_EQ(bdf.Ascender(), builtin->base);
    for (char32_t c = 32; c < 127; ++c) {
        const std::string which = "the built-in font's BDF: " + CodePointName(c);
        const testing::ReferenceGlyph g = bdf.Glyph(c);
        EXPECT_EQ(g.advance, builtin->charw[c] + builtin->hspacing) << which;
        const PixelBuffer& cell = *builtin->image->Frame(static_cast<int>(c));
        int ink = 0;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                if (cell.GetPixel(x, y) == 0) continue;
                ++ink;
                const int j = x - g.left, k = y - (builtin->base - g.top);
                ASSERT_TRUE(j >= 0 && k >= 0 && j < g.width && k < g.height) << which;
                EXPECT_EQ(g.coverage[static_cast<std::size_t>(k * g.width + j)], 255) << which;
            }
        }
        EXPECT_EQ(std::count(g.coverage.begin(), g.coverage.end(), 255), ink) << which;
    }
}

TEST_F(OneBitOutputTest, UnbuildThenBuildGivesTheBuiltinRecordByteForByte) {
    Ok("unbuild builtin " + In("mentor.glyphs"));
    Ok("build " + In("mentor.glyphs") + " " + In("mentor.ift"));
    EXPECT_EQ(Slurp(dir_ / "mentor.ift"), Slurp(SOURCE_DIR + "/font_data/mentor.ift"));
    const ToolRun to_stdout = Tool("unbuild '" + SOURCE_DIR + "/font_data/mentor.ift' -");
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, Slurp(dir_ / "mentor.glyphs"));
}

TEST_F(OneBitOutputTest, UnbuildOfAMonoImportBuildsTheSameFont) {
    const std::string text = "'Quick {fox} jumps, 0123 \xC3\xA9t\xC3\xA9'";
    // A .ift record, and a Unicode font record and a BMFont descriptor within U+0000..U+00FF
    // (drawn without kerning, which a record of 256 codes does not keep).
    const std::pair<const char*, const char*> imports[] = {
        {"imported.ift", ""},
        {"imported.uft", " --no-kerning --chars latin1"},
        {"imported.fnt", " --no-kerning --chars latin1"}};
    for (const auto& [name, options] : imports) {
        Ok("import '" + DEJAVU + "' --size 13 --mono" + options + " " + In(name));
        Ok("unbuild " + In(name) + " " + In("font.glyphs"));
        Ok("build " + In("font.glyphs") + " " + In("rebuilt.ift"));
        const bool unicode = std::string(name) != "imported.ift";
        // A Unicode font's record of 256 codes, as convert makes it, is what the rebuilt one
        // must equal.
        if (unicode) Ok("convert " + In(name) + " " + In("direct.ift"));
        const std::string original = unicode ? In("direct.ift") : In(name);
        const ToolRun a = Tool("info " + original), b = Tool("info " + In("rebuilt.ift"));
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.out, a.out) << name;
        Ok("render " + original + " " + text + " " + In("a.png"));
        Ok("render " + In("rebuilt.ift") + " " + text + " " + In("b.png"));
        EXPECT_EQ(Slurp(dir_ / "b.png"), Slurp(dir_ / "a.png")) << name;
    }
}

TEST_F(OneBitOutputTest, WhatTheOutputsCannotHoldIsRefusedWithTheReason) {
    Ok("import '" + DEJAVU + "' --size 12 --mono --chars latin-ext " + In("latin-ext.uft"));
    const ToolRun grey = Tool("import '" + DEJAVU + "' --size 12 " + In("grey.ift"));
    ASSERT_EQ(grey.status, 0) << grey.err;
    Ok("import '" + DEJAVU + "' --size 12 --chars ascii " + In("grey.uft"));
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"import '" + DEJAVU + "' --size 12 --chars 65,0x1F600 " + In("out.h"), 1,
         "a GFX font holds code points up to U+FFFF in its 16-bit first and last, and this font "
         "has 1 above (U+1F600)"},
        {"import '" + DEJAVU + "' --size 160 --chars 0xC9 " + In("out.h"), 1,
         "glyph U+00C9: its y offset of -149 is outside the -128..127 a GFX font holds"},
        {"unbuild " + In("latin-ext.uft") + " " + In("out.glyphs"), 1,
         "covers characters beyond the 256 codes a glyph source holds: 336 above U+00FF "
         "(U+0100-U+024F)"},
        {"unbuild - " + In("out.glyphs") + " < " + In("latin-ext.uft"), 1,
         "standard input covers characters beyond the 256 codes"},
        {"unbuild " + In("grey.ift") + " " + In("out.glyphs"), 1,
         "a source holds opaque white ink and transparent pixels only"},
        {"convert " + In("grey.uft") + " " + In("out.h"), 1,
         "and the format stores one bit a pixel (import with --mono)"},
        {"unbuild builtin", 2, "OUT is required"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.h") || fs::exists(dir_ / "out.glyphs")) << c.args;
    }
}

}  // namespace
}  // namespace tocklet
