// Runs the tocklet-font executable as a user would and checks its output files and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font/font_files.h"
#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/font/font.h"
#include "tocklet/font/freetype_import.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

// Packaged fonts (installed by script/setup): an outline font and a bitmap font.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string FIXED_9X15 = "/usr/share/fonts/X11/misc/9x15.pcf.gz";

using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

class FontToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tocklet_fonttool_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool with arguments that are already quoted for the shell; in the test's folder
    // when `in_dir` is set; standard output goes to `out` when given (and is then not read).
    ToolRun Tool(const std::string& args, bool in_dir = false, const std::string& out = "") {
        const std::string cd = in_dir ? "cd '" + dir_.string() + "' && " : "";
        return RunCommand(cd + "'" + TOCKLET_FONT_TOOL + "' " + args, dir_, out);
    }
    std::string P(const char* name) const { return "'" + (dir_ / name).string() + "'"; }

    std::shared_ptr<Font> Builtin() {
        RegisterBuiltinFont();
        auto stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
        return Font::Read(stream);
    }

    fs::path dir_;
};

TEST_F(FontToolTest, InfoShowsNameMetricsAndWidths) {
    const ToolRun r = Tool("info builtin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("name      Mentor\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cell      8 x 7 pixels (sheet 128 x 112)\n"), std::string::npos);
    EXPECT_NE(r.out.find("charh     7\n"), std::string::npos);
    EXPECT_NE(r.out.find("base      5\n"), std::string::npos);
    EXPECT_NE(r.out.find("vspacing  2\n"), std::string::npos);
    // The row of codes 48..63 starts with the ten digits.
    EXPECT_NE(r.out.find("   48- 63    5   5   5   5   5   5   5   5   5   5   1"),
              std::string::npos)
        << r.out;
}

TEST_F(FontToolTest, MeasurePrintsTheSizeAsXYZ) {
    // Built-in widths: digits, P, M and A 5, the colon 1, the space 3, a to h 4; charh 7,
    // hspacing 1, vspacing 2.
    const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"'03:07:09 PM'", "55,5,11\n"},
        {"'ab\ncd' --box 0,0,0", "9,14,5\n"},
        {"'abcdefgh' --box 20,30,5", "19,14,8\n"},  // "abcd" fits 20, "e" opens a line, z stops
        // Above U+00FF a character is a box 4 wide (a clear column, then 3), never the glyph of
        // its low 8 bits (U+0141 would be A, 5) nor a line break (U+010A's are a line feed); a
        // surrogate pair is one box.
        {"'\xc5\x81'", "4,5,1\n"},
        {"'A\xc5\x81"
         "B'",
         "16,5,3\n"},
        {"'a\xf0\x9f\x98\x80"
         "b'",
         "14,5,3\n"},
        {"'a\xc4\x8a"
         "b'",
         "14,5,3\n"},
        {"'a\rb\xc5\x81'", "9,14,4\n"},  // the font's own breaks stay
        {"'abc\xc5\x81"
         "d' --box 14,0,0",
         "14,14,5\n"},  // the box wraps as a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(std::string("measure builtin ") + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(FontToolTest, RenderDrawsIntoANewTransparentImage) {
    const auto font = Builtin();
    ToolRun r = Tool("render builtin 'Hi' " + P("hi.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto png = ReadPNG(OpenStream((dir_ / "hi.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    const Vector size = font->Size(u"Hi", std::nullopt);
    EXPECT_EQ(png->width(), size.x);
    // The canvas reaches the bottom of the last line's cells: the measured height leaves out
    // the last vspacing rows.
    EXPECT_EQ(png->height(), size.y + font->vspacing);
    EXPECT_EQ(png->GetPixel(0, 0), 0xFFFFFFFFu);  // top-left of H is ink
    EXPECT_EQ(png->GetPixel(1, 0), 0u);           // and transparent beside it

    r = Tool("render builtin 'Hi' " + P("green.png") +
             " --colour FF00FF00 --canvas 30,20 --at 2,3 --align right --mode Normal");
    ASSERT_EQ(r.status, 0) << r.err;
    png = ReadPNG(OpenStream((dir_ / "green.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 30);
    EXPECT_EQ(png->height(), 20);
    EXPECT_EQ(png->GetPixel(2, 3), 0xFF00FF00u);
    EXPECT_EQ(png->GetPixel(1, 3), 0u);

    // An empty text still makes a 1 by 1 image.
    r = Tool("render builtin '' " + P("empty.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    png = ReadPNG(OpenStream((dir_ / "empty.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 1);
}

// The built-in font's descenders are the two rows below the measured height: the default canvas
// keeps them, --tight gives the measured size and cuts them off, and measure is unchanged.
TEST_F(FontToolTest, RenderKeepsTheLastLinesDescendersUnlessTight) {
    const auto font = Builtin();
    const auto ink_below = [](const PixelBuffer& png, int row) {
        for (int y = row; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                if (png.GetPixel(x, y) >> 24) return true;
        return false;
    };
    const struct {
        const char* text;
        int lines;
    } cases[] = {{"gjpqy", 1}, {"ab\ngy", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Vector size = font->Size(Utf8ToText(c.text), std::nullopt);
        ASSERT_EQ(size.y, c.lines * font->charh + (c.lines - 2) * font->vspacing);
        ToolRun r = Tool("measure builtin '" + std::string(c.text) + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, TextToUtf8(size.ToString()) + "\n");

        r = Tool("render builtin '" + std::string(c.text) + "' " + P("full.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        auto png = ReadPNG(OpenStream((dir_ / "full.png").string(), StreamMode::Read));
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->height(), size.y + font->vspacing);
        EXPECT_TRUE(ink_below(*png, size.y));  // the descenders are drawn

        r = Tool("render builtin '" + std::string(c.text) + "' " + P("tight.png") + " --tight");
        ASSERT_EQ(r.status, 0) << r.err;
        png = ReadPNG(OpenStream((dir_ / "tight.png").string(), StreamMode::Read));
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->width(), size.x);
        EXPECT_EQ(png->height(), size.y);
    }
}

// Text with characters above U+00FF, which a font of 256 codes draws as replacement boxes:
// one warning naming the first (as a code point, counted in characters from 1) and the
// usual output with exit 0. (--strict makes it an error: see the table of failures.)
TEST_F(FontToolTest, TextAboveLatin1GivesOneWarning) {
    const std::string warning =
        "tocklet-font: warning: the text has characters above U+00FF, which a font of 256 codes "
        "cannot draw, drawn as boxes; the first is ";
    const struct {
        const char* text;
        const char* first;  // nullptr: no warning
    } cases[] = {
        {"caf\xc3\xa9 \xc3\xbf", nullptr},                            // é and ÿ are in the font
        {"\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac", "U+65E5, character 2"},  // é日本
        {"a\xf0\x9f\x98\x80"
         "b\xc5\x81",
         "U+1F600, character 2"},                   // a😀bŁ: a pair is one character
        {"ab\ncd\xc4\x80", "U+0100, character 6"},  // the line feed counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string expected = c.first ? warning + c.first + "\n" : "";
        ToolRun r = Tool("measure builtin '" + std::string(c.text) + "'");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, expected);
        EXPECT_FALSE(r.out.empty());
        fs::remove(dir_ / "text.png");
        r = Tool("render builtin '" + std::string(c.text) + "' " + P("text.png"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, expected);
        EXPECT_TRUE(fs::is_regular_file(dir_ / "text.png"));
    }
}

TEST_F(FontToolTest, RenderAppliesTheModeAndTheAlignment) {
    // The canvas starts transparent black: Multiply turns the white ink black where Normal keeps
    // it white.
    const struct {
        const char* mode;
        uint32_t ink;
    } modes[] = {{"Normal", 0xFFFFFFFFu}, {"Multiply", 0xFF000000u}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        const ToolRun r = Tool("render builtin H " + P("mode.png") + " --mode " + m.mode);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto png = ReadPNG(OpenStream((dir_ / "mode.png").string(), StreamMode::Read));
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->GetPixel(0, 0), m.ink);
    }

    // Lines "HH" (11 wide) and "H" (5): the second line's H starts at 0, 11 - 5 or 11/2 - 5/2.
    const struct {
        const char* align;
        int first_ink;
    } aligns[] = {{"left", 0}, {"right", 6}, {"center", 3}};
    for (const auto& a : aligns) {
        SCOPED_TRACE(a.align);
        const ToolRun r = Tool("render builtin 'HH\nH' " + P("align.png") + " --align " + a.align);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto png = ReadPNG(OpenStream((dir_ / "align.png").string(), StreamMode::Read));
        ASSERT_NE(png, nullptr);
        const auto first_ink = [&](int row) {
            for (int x = 0; x < png->width(); ++x) {
                if (png->GetPixel(x, row) >> 24) return x;
            }
            return -1;
        };
        EXPECT_EQ(first_ink(0), 0);  // the widest line starts at the left whatever the alignment
        EXPECT_EQ(first_ink(9), a.first_ink);
    }
}

TEST_F(FontToolTest, ExportAndBuildWriteTheirFiles) {
    ToolRun r = Tool("export builtin " + P("out.ift"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "out.png"));
    EXPECT_TRUE(fs::exists(dir_ / "out.dat"));

    r = Tool("build '" + std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs' " +
             P("built.ift"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir_ / "built.ift"),
              Slurp(std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.ift"));
    // The built record is a font the tool can read.
    r = Tool("measure " + P("built.ift") + " 'x'");
    EXPECT_EQ(r.status, 0) << r.err;
}

// import writes the record the importer makes, and the imported font renders through the tool
// as the same font draws in the program: the outline font with coverage as alpha, the bitmap
// font with --mono. The importer's own tests check its glyphs against FreeType's rendering.
TEST_F(FontToolTest, ImportedFontsRenderTheirText) {
    const struct {
        std::string path, args;
        int size;
        bool mono;
        const char* missing;
    } cases[] = {
        {DEJAVU, "--size 12", 12, false,
         "65 of the 256 codes, left blank with advance 0 (hex "
         "00-1F, 7F-9F)"},
        {FIXED_9X15, "--size 15 --mono", 15, true,
         "64 of the 256 codes, left blank with advance "
         "0 (hex 01-1F, 7F-9F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(fs::exists(c.path)) << "missing " << c.path << ": run script/setup";
        ToolRun r = Tool("import '" + c.path + "' " + P("font.ift") + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err,
                  "tocklet-font: warning: " + c.path + " has no glyph for " + c.missing + "\n");
        FontImportOptions options;
        options.size = c.size;
        options.mono = c.mono;
        const std::shared_ptr<Font> font = ImportFont(c.path, options).font;
        auto record = std::make_shared<MemoryStream>();
        font->Write(record);
        const std::vector<uint8_t>& bytes = record->data();
        EXPECT_EQ(Slurp(dir_ / "font.ift"), std::string(bytes.begin(), bytes.end()));

        r = Tool("render " + P("font.ift") + " 'Hello, W\xc3\xb6rld' " + P("text.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto png = ReadPNG(OpenStream((dir_ / "text.png").string(), StreamMode::Read));
        ASSERT_NE(png, nullptr);
        const std::u16string text = u"Hello, W\u00f6rld";
        const Vector size = font->Size(text, std::nullopt);
        ASSERT_EQ(png->width(), size.x);
        ASSERT_EQ(png->height(), std::max(size.y, size.y + font->vspacing));
        auto expected = PixelBuffer::Create(png->width(), png->height(), PixelFormat::RGBA32, 4);
        font->Draw(text, 0, 0, Font::LALIGN, std::nullopt, 1, 1, expected);
        int ink = 0, differ = 0;
        for (int y = 0; y < png->height(); ++y) {
            for (int x = 0; x < png->width(); ++x) {
                ink += (png->GetPixel(x, y) >> 24) >= 128;
                differ += png->GetPixel(x, y) != expected->GetPixel(x, y);
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(ink, 100);  // twelve glyphs of ink, not a blank canvas
    }

    // --name and --author replace the font's own; - reads the font from standard input.
    ToolRun r = Tool("import - " + P("named.ift") +
                     " --size 10 --name 'My Sans' --author 'Me' < '" + DEJAVU + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: standard input has no glyph for 65"), std::string::npos)
        << r.err;
    r = Tool("info " + P("named.ift"));
    EXPECT_NE(r.out.find("name      My Sans\nauthor    Me\n"), std::string::npos) << r.out;
}

// sheet draws the character map: every glyph frame whole, in its cell of the 16 by 16 grid below
// its hexadecimal code, on an opaque ground.
TEST_F(FontToolTest, SheetShowsEveryGlyphUnderItsCode) {
    const auto check = [&](const std::string& which, const std::shared_ptr<Font>& font) {
        SCOPED_TRACE(which);
        const ToolRun r = Tool("sheet " + which + " " + P("map.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto map = ReadPNG(OpenStream((dir_ / "map.png").string(), StreamMode::Read));
        ASSERT_NE(map, nullptr);
        const auto labels = Builtin();
        const int frame_w = font->image->FrameWidth(), frame_h = font->image->FrameHeight();
        // A cell: 2 pixels of margin around the label (all are as wide as "FF") over the frame.
        const int label_w = labels->Size(u"FF", std::nullopt).x;
        const int cell_w = std::max(frame_w, label_w) + 4, cell_h = labels->charh + 1 + frame_h + 4;
        ASSERT_EQ(map->width(), 16 * (cell_w + 1) + 1);
        ASSERT_EQ(map->height(), 16 * (cell_h + 1) + 1);
        for (int y = 0; y < map->height(); ++y)
            for (int x = 0; x < map->width(); ++x)
                ASSERT_EQ(map->GetPixel(x, y) >> 24, 255u) << x << "," << y;
        int labelled = 0, glyph_pixels = 0;
        for (int code = 0; code < 256; ++code) {
            const int left = (code % 16) * (cell_w + 1) + 3, top = (code / 16) * (cell_h + 1) + 3;
            // The label's ink where the built-in font draws the code's two hex digits.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", code);
            auto label = PixelBuffer::Create(label_w, labels->charh, PixelFormat::RGBA32, 4);
            labels->Draw(BytesToText(hex), 0, 0, Font::LALIGN, std::nullopt, 1, 1, label);
            bool same = true;
            for (int y = 0; y < label->height(); ++y)
                for (int x = 0; x < label->width(); ++x)
                    same &= ((label->GetPixel(x, y) >> 24) != 0) ==
                            (map->GetPixel(left + x, top + y) == 0xFFA8A8A8u);
            labelled += same;
            // Opaque glyph pixels appear as they are, transparent ones show the ground.
            const PixelBuffer& frame = *font->image->Frame(code);
            for (int y = 0; y < frame_h; ++y) {
                for (int x = 0; x < frame_w; ++x) {
                    const uint32_t glyph = frame.GetPixel(x, y);
                    const uint32_t shown = map->GetPixel(left + x, top + labels->charh + 1 + y);
                    if (glyph >> 24 == 255) {
                        glyph_pixels += shown == glyph;
                    } else if (glyph >> 24 == 0) {
                        glyph_pixels += shown != 0xFFFFFFFFu;
                    } else {
                        ++glyph_pixels;
                    }
                }
            }
        }
        EXPECT_EQ(labelled, 256);
        EXPECT_EQ(glyph_pixels, 256 * frame_w * frame_h);
    };
    check("builtin", Builtin());
    FontImportOptions options;
    options.size = 40;  // a large font: its cells are wider than the labels
    ASSERT_EQ(Tool("import '" + DEJAVU + "' " + P("dv40.ift") + " --size 40").status, 0);
    check(P("dv40.ift"), ImportFont(DEJAVU, options).font);
}

TEST_F(FontToolTest, PathsThatLookLikeResourceUrlsAreFiles) {
    fs::create_directories(dir_ / "res:font_data");
    fs::copy_file(std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.ift",
                  dir_ / "res:font_data/mentor.ift");
    ToolRun r = Tool("info res:font_data/mentor.ift", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("name      Mentor\n"), std::string::npos) << r.out;

    r = Tool("render builtin Hi res:hi.png", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "res:hi.png"));
    r = Tool("export builtin res:out.ift", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "res:out.png"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "res:out.dat"));
}

TEST_F(FontToolTest, TemporaryFilesNeverReplaceTheUsersFiles) {
    for (const char* name : {"hi.png.part", "built.ift.part", "out.dat.part"})
        std::ofstream(dir_ / name) << "mine";
    ASSERT_EQ(Tool("render builtin Hi " + P("hi.png")).status, 0);
    ASSERT_EQ(Tool("build '" + std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs' " +
                   P("built.ift"))
                  .status,
              0);
    ASSERT_EQ(Tool("export builtin " + P("out.ift")).status, 0);
    for (const char* name : {"hi.png.part", "built.ift.part", "out.dat.part"})
        EXPECT_EQ(Slurp(dir_ / name), "mine") << name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"built.ift", "built.ift.part", "hi.png", "hi.png.part",
                                        "out.dat", "out.dat.part", "out.png", "stderr", "stdout"}));
}

// Every way a run can go wrong, run in the test's folder: the exit status (2 for usage, 1 for
// files and data), the one line on standard error with the system's reason where a file was
// refused and anything from an argument or a file escaped, and no output file.
TEST_F(FontToolTest, BadInputGivesOneLineAndNoOutputFile) {
    std::ofstream(dir_ / "bad.ift", std::ios::binary) << "FONT and then some";
    std::ofstream(dir_ / "bad.glyphs") << "cell 3 2\nchar 'A' width 2\n#.#\n.#\n";
    std::ofstream(dir_ / "keep.ift") << "earlier";
    std::ofstream(dir_ / "no_bitmap.bdf") << fonttest::BdfWithoutBitmap();
    std::ofstream(dir_ / "bom.glyphs") << "\xef\xbb\xbf"
                                          "cell 3 2\n";
    // The built-in record cut inside its sheet, and two bytes into its name.
    const std::string builtin = Slurp(fs::path(TOCKLET_SOURCE_DIR) / "font_data/mentor.ift");
    std::ofstream(dir_ / "cut_sheet.ift", std::ios::binary) << builtin.substr(0, 100);
    std::ofstream(dir_ / "cut_name.ift", std::ios::binary)
        << builtin.substr(0, builtin.find("IEND") + 10);
    std::ofstream(dir_ / "binary.glyphs", std::ios::binary) << std::string("cell\0\x01\x02", 7);
    std::ofstream(dir_ / "hostile.glyphs") << "cell 3 2\n\x1b]0;owned\x07title 5\n";
    std::ofstream(dir_ / "controls.glyphs") << "\x7f"
                                               "ELF\x01\x02\x9b\n";
    // Glyph sources at and just over the 16 MiB bound, sparse: zeros that take no room.
    for (const auto& [name, size] :
         {std::pair{"at.glyphs", 16u << 20}, {"over.glyphs", (16u << 20) + 1}}) {
        std::ofstream(dir_ / name).close();
        fs::resize_file(dir_ / name, size);
    }
    fs::create_directories(dir_ / "folder");
    fs::create_directories(dir_ / "taken.png");
    // A metrics file that cannot be written, once with an earlier sheet beside it.
    fs::create_directories(dir_ / "half.dat");
    fs::create_directories(dir_ / "again.dat");
    std::ofstream(dir_ / "again.png") << "earlier sheet";
    const std::string subcommands =
        "info, measure, render, export, build, import, sheet, convert or unbuild";
    const struct {
        std::string args;
        int status;
        std::string message;
        const char* must_not_exist;
    } cases[] = {
        // Usage: exit 2.
        {"", 2, "a subcommand is required: " + subcommands + " (see tocklet-font --help)", nullptr},
        {"draw builtin ab", 2,
         "unknown subcommand 'draw': use " + subcommands + " (see tocklet-font --help)", nullptr},
        {"measure builtin", 2, "TEXT is required (see tocklet-font measure --help)", nullptr},
        {"measure builtin a b", 2,
         "The following argument was not expected: b (see tocklet-font measure --help)", nullptr},
        {"render --bogus", 2, "unknown option '--bogus' (see tocklet-font render --help)", nullptr},
        {"info builtin --box 1,2,3", 2, "unknown option '--box' (see tocklet-font info --help)",
         nullptr},
        {"measure builtin ab --box 1,2", 2, "--box needs W,H,N (whole numbers), not '1,2'",
         nullptr},
        {"render builtin ab o1.png --box 1,x,3", 2,
         "--box needs W,H,N (whole numbers), not '1,x,3'", "o1.png"},
        {"render builtin ab o2.png --colour red", 2,
         "--colour needs AARRGGBB (eight hex digits), not 'red'", "o2.png"},
        {"render builtin ab o3.png --mode Nope", 2, "--mode: unknown blend mode 'Nope'", "o3.png"},
        {"render builtin ab o4.png --align middle", 2,
         "--align must be left, right or center, not 'middle'", "o4.png"},
        {"render builtin ab o5.png --canvas 0,5", 2,
         "the canvas must be 1 to 16384 pixels each way, not 0 by 5", "o5.png"},
        {"render builtin ab o.txt", 2,
         "OUT 'o.txt' does not end in .png (use --force to write it anyway)", "o.txt"},
        // TEXT and OUT swapped.
        {"render builtin hello.png Hello", 2,
         "OUT 'Hello' does not end in .png (use --force to write it anyway)", "Hello"},
        {"import " + DEJAVU + " o20.ift", 2, "--size is required (see tocklet-font import --help)",
         "o20.ift"},
        {"import " + DEJAVU + " o21.ift --size twelve", 2,
         "--size needs PX (whole numbers), not 'twelve'", "o21.ift"},
        {"import " + DEJAVU + " o24.ift --size 0", 2, "--size must be from 1 to 256 pixels, not 0",
         "o24.ift"},
        {"import " + DEJAVU + " o24.ift --size 257", 2,
         "--size must be from 1 to 256 pixels, not 257", "o24.ift"},
        // Checked before the font file is opened.
        {"import absent.ttf o34.ift --size 1000", 2,
         "--size must be from 1 to 256 pixels, not 1000", "o34.ift"},
        {"import " + DEJAVU + " --size 12", 2, "OUT is required (see tocklet-font import --help)",
         nullptr},
        {"sheet builtin o22.txt", 2,
         "OUT 'o22.txt' does not end in .png (use --force to write it anyway)", "o22.txt"},
        {"sheet builtin", 2, "OUT is required (see tocklet-font sheet --help)", nullptr},
        {"export builtin -", 2,
         "export writes two files, PATH.png and PATH.dat; standard output cannot take them",
         "-.dat"},
        // Names that name no file, or no regular file, for export's two files.
        {"export builtin ''", 2,
         "PATH '' has no file name: export writes PATH.png and PATH.dat beside it", ".png"},
        {"export builtin .", 2,
         "PATH '.' has no file name: export writes PATH.png and PATH.dat beside it", ".png"},
        {"export builtin ..", 2,
         "PATH '..' has no file name: export writes PATH.png and PATH.dat beside it", "..png"},
        {"export builtin folder/", 2,
         "PATH 'folder/' has no file name: export writes PATH.png and PATH.dat beside it",
         "folder/.png"},
        {"export builtin folder/.ift", 2,
         "PATH 'folder/.ift' has no file name: export writes PATH.png and PATH.dat beside it",
         "folder/.png"},
        {"export builtin /", 2,
         "PATH '/' has no file name: export writes PATH.png and PATH.dat beside it", nullptr},
        {"export builtin folder", 2,
         "PATH 'folder' is a directory: export writes the regular files PATH.png and PATH.dat",
         "folder.png"},
        {"export builtin /dev/full", 2,
         "PATH '/dev/full' is a character device: export writes the regular files PATH.png and "
         "PATH.dat",
         nullptr},
        // A metrics file that cannot be written, once with an earlier sheet beside it.
        {"export builtin half.ift", 2,
         "PATH 'half.ift' would write half.dat, which is a directory: export writes the regular "
         "files PATH.png and PATH.dat",
         "half.png"},
        {"export builtin again.ift", 2,
         "PATH 'again.ift' would write again.dat, which is a directory: export writes the regular "
         "files PATH.png and PATH.dat",
         nullptr},
        // Files and data: exit 1.
        {"info absent.ift", 1, "cannot open absent.ift: No such file or directory", nullptr},
        {"info folder", 1, "cannot read folder: Is a directory", nullptr},
        {"info - < folder", 1, "cannot read standard input: Is a directory", nullptr},
        {"info bad.ift", 1, "bad.ift: Failed to read font", nullptr},
        {"info - < bad.ift", 1, "standard input: Failed to read font", nullptr},
        {"info cut_name.ift", 1,
         "cut_name.ift: Error reading from stream (the record ends inside its name)", nullptr},
        {"info - < cut_sheet.ift", 1,
         "standard input: Error reading from stream (the record ends inside its glyph sheet)",
         nullptr},
        {"render bad.ift ab o6.png", 1, "bad.ift: Failed to read font", "o6.png"},
        {"render builtin ab nodir/o.png", 1, "cannot write nodir/o.png: No such file or directory",
         nullptr},
        {"render builtin ab taken.png", 1, "cannot write taken.png: Is a directory", nullptr},
        {"export builtin nodir/x.ift", 1,
         "cannot create font metrics file nodir/x.dat: No such file or directory", nullptr},
        {"build bad.glyphs o7.ift", 1,
         "bad.glyphs: line 4: character 'A': row has 2 columns, expected 3", "o7.ift"},
        {"build absent.glyphs o8.ift", 1, "cannot open absent.glyphs: No such file or directory",
         "o8.ift"},
        {"build folder o9.ift", 1, "cannot read folder: Is a directory", "o9.ift"},
        {"build binary.glyphs o10.ift", 1,
         "binary.glyphs is not a text file (a NUL byte at offset 4)", "o10.ift"},
        // A glyph source is read up to 16 MiB and no further.
        {"build /dev/zero o15.ift", 1, "/dev/zero is over the limit of 16777216 bytes", "o15.ift"},
        {"build - o16.ift < /dev/zero", 1, "standard input is over the limit of 16777216 bytes",
         "o16.ift"},
        {"build over.glyphs o17.ift", 1, "over.glyphs is over the limit of 16777216 bytes",
         "o17.ift"},
        {"build at.glyphs o18.ift", 1, "at.glyphs is not a text file (a NUL byte at offset 0)",
         "o18.ift"},
        {"build - o11.ift < bad.glyphs", 1,
         "standard input: line 4: character 'A': row has 2 columns, expected 3", "o11.ift"},
        {"import " + FIXED_9X15 + " o26.ift --size 12 --mono", 1,
         FIXED_9X15 + " is a bitmap font without a 12-pixel size; it has 15 pixels", "o26.ift"},
        {"import absent.ttf o27.ift --size 12", 1,
         "cannot open absent.ttf: No such file or directory", "o27.ift"},
        {"import folder o28.ift --size 12", 1, "cannot read folder: Is a directory", "o28.ift"},
        {"import bad.ift o29.ift --size 12", 1,
         "bad.ift is not a font FreeType can read (invalid stream operation)", "o29.ift"},
        {"import - o30.ift --size 12 < bad.glyphs", 1,
         "standard input is not a font FreeType can read (invalid stream operation)", "o30.ift"},
        {"import no_bitmap.bdf o35.ift --size 10", 1,
         "the glyph of code 106 in no_bitmap.bdf is 3 by 6 pixels but has no bitmap data; the "
         "font is damaged",
         "o35.ift"},
        {"import " + DEJAVU + " nodir/o.ift --size 12", 1,
         "cannot write nodir/o.ift: No such file or directory", nullptr},
        {"sheet bad.ift o31.png", 1, "bad.ift: Failed to read font", "o31.png"},
        {"sheet builtin taken.png", 1, "cannot write taken.png: Is a directory", nullptr},
        {"measure builtin 'a\xe6\x97\xa5' --strict", 1,
         "the text has characters above U+00FF, which a font of 256 codes cannot draw; the first "
         "is U+65E5, character 2",
         nullptr},
        {"render builtin '\xc3\xa9\xf0\x9f\x98\x80' o32.png --strict", 1,
         "the text has characters above U+00FF, which a font of 256 codes cannot draw; the first "
         "is U+1F600, character 2",
         "o32.png"},
        {"import 'a\x1b[2J.ttf' o33.ift --size 12", 1,
         "cannot open a\\x1b[2J.ttf: No such file or directory", "o33.ift"},
        // Control characters from a file or an argument reach the terminal escaped.
        {"build bom.glyphs o36.ift", 1, "bom.glyphs: line 1: unknown setting '\\u{feff}cell'",
         "o36.ift"},
        {"info 'a\xe2\x80\xaegnp.ift'", 1,
         "cannot open a\\u{202e}gnp.ift: No such file or directory", nullptr},
        {"build hostile.glyphs o12.ift", 1,
         "hostile.glyphs: line 2: unknown setting '\\x1b]0;owned\\x07title'", "o12.ift"},
        {"build controls.glyphs o13.ift", 1,
         "controls.glyphs: line 1: unknown setting '\\x7f"
         "ELF\\x01\\x02\\x9b'",
         "o13.ift"},
        {"info 'a\x1b[2J\nb.ift'", 1, "cannot open a\\x1b[2J\\x0ab.ift: No such file or directory",
         nullptr},
        {"render builtin ab o14.png --mode '\x1b[31m'", 2, "--mode: unknown blend mode '\\x1b[31m'",
         "o14.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args, true);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "tocklet-font: " + c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (c.must_not_exist) {
            EXPECT_FALSE(fs::exists(dir_ / c.must_not_exist));
        }
    }
    // A failed build leaves an earlier output untouched, and no temporary file anywhere.
    EXPECT_NE(Tool("build " + P("bad.glyphs") + " " + P("keep.ift")).status, 0);
    EXPECT_EQ(Slurp(dir_ / "keep.ift"), "earlier");
    EXPECT_EQ(Slurp(dir_ / "again.png"), "earlier sheet");
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        for (const char* temporary : {".part", ".earlier", ".tmp"})
            EXPECT_EQ(name.find(temporary), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "nodir"));
}

// "-" for OUT writes the PNG (or build's record) to standard output, the same bytes as a file, and
// build reads "-" from standard input; --force writes a PNG
// under any name; negative --box values keep their layout meaning; a font's name and author,
// which come from its file, are printed escaped.
TEST_F(FontToolTest, StandardOutputForceNegativeBoxAndEscapedInfo) {
    ToolRun r = Tool("render builtin 'Hi there' " + P("hi.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = Tool("render builtin 'Hi there' -");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Slurp(dir_ / "hi.png"));
    r = Tool("render builtin 'Hi there' -", false, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tocklet-font: cannot write standard output: No space left on device\n");
    r = Tool("build - - < '" + std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.ift"));
    r = Tool("render builtin 'Hi there' " + P("hi.image") + " --force");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir_ / "hi.image"), Slurp(dir_ / "hi.png"));

    const auto font = Builtin();
    const Vector size = font->Size(u"ab\ncd", Vector::Create(-3, 0, 0));
    r = Tool("measure builtin 'ab\ncd' --box -3,0,0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, TextToUtf8(size.ToString()) + "\n");

    font->name = u"\x1b]0;owned\x07";
    font->author = u"Tab\tand\x9b";
    {
        auto file = OpenStream((dir_ / "hostile.ift").string(), StreamMode::Write);
        ASSERT_NE(file, nullptr);
        font->Write(file);
        file->Close();
    }
    r = Tool("info " + P("hostile.ift"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("name      \\x1b]0;owned\\x07\nauthor    Tab\\x09and\\xc2\\x9b\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace tocklet
