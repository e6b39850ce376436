// Runs the tocklet-font executable as a user would and checks its output files and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/font/font.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
    int status;
    std::string out, err;
};

class FontToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tocklet_fonttool_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with arguments that are already quoted for the shell; in the test's folder
    // when `in_dir` is set.
    ToolRun Tool(const std::string& args, bool in_dir = false) {
        const std::string cd = in_dir ? "cd '" + dir.string() + "' && " : "";
        const std::string cmd = cd + "'" + TOCKLET_FONT_TOOL + "' " + args + " >'" +
                                (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() +
                                "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "stdout"),
                Slurp(dir / "stderr")};
    }
    std::string P(const char* name) const { return "'" + (dir / name).string() + "'"; }

    std::shared_ptr<Font> Builtin() {
        RegisterBuiltinFont();
        auto stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
        return Font::Read(stream);
    }

    fs::path dir;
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
        {"'\xc5\x81'", "5,5,1\n"},  // UTF-8 in, 16-bit characters out: U+0141 draws as A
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
    auto png = ReadPNG(OpenStream((dir / "hi.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    const Vector size = font->Size(u"Hi", std::nullopt);
    EXPECT_EQ(png->width(), size.x);
    EXPECT_EQ(png->height(), size.y);
    EXPECT_EQ(png->GetPixel(0, 0), 0xFFFFFFFFu);  // top-left of H is ink
    EXPECT_EQ(png->GetPixel(1, 0), 0u);           // and transparent beside it

    r = Tool("render builtin 'Hi' " + P("green.png") +
             " --colour FF00FF00 --canvas 30,20 --at 2,3 --align right --mode Normal");
    ASSERT_EQ(r.status, 0) << r.err;
    png = ReadPNG(OpenStream((dir / "green.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 30);
    EXPECT_EQ(png->height(), 20);
    EXPECT_EQ(png->GetPixel(2, 3), 0xFF00FF00u);
    EXPECT_EQ(png->GetPixel(1, 3), 0u);

    // An empty text still makes a 1 by 1 image.
    r = Tool("render builtin '' " + P("empty.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    png = ReadPNG(OpenStream((dir / "empty.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 1);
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
        const auto png = ReadPNG(OpenStream((dir / "mode.png").string(), StreamMode::Read));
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
        const auto png = ReadPNG(OpenStream((dir / "align.png").string(), StreamMode::Read));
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
    EXPECT_TRUE(fs::exists(dir / "out.png"));
    EXPECT_TRUE(fs::exists(dir / "out.dat"));

    r = Tool("build '" + std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs' " +
             P("built.ift"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "built.ift"),
              Slurp(std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.ift"));
    // The built record is a font the tool can read.
    r = Tool("measure " + P("built.ift") + " 'x'");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(FontToolTest, PathsThatLookLikeResourceUrlsAreFiles) {
    fs::create_directories(dir / "res:font_data");
    fs::copy_file(std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.ift",
                  dir / "res:font_data/mentor.ift");
    ToolRun r = Tool("info res:font_data/mentor.ift", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("name      Mentor\n"), std::string::npos) << r.out;

    r = Tool("render builtin Hi res:hi.png", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "res:hi.png"));
    r = Tool("export builtin res:out.ift", true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "res:out.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "res:out.dat"));
}

TEST_F(FontToolTest, TemporaryFilesNeverReplaceTheUsersFiles) {
    for (const char* name : {"hi.png.part", "built.ift.part", "out.dat.part"})
        std::ofstream(dir / name) << "mine";
    ASSERT_EQ(Tool("render builtin Hi " + P("hi.png")).status, 0);
    ASSERT_EQ(Tool("build '" + std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs' " +
                   P("built.ift"))
                  .status,
              0);
    ASSERT_EQ(Tool("export builtin " + P("out.ift")).status, 0);
    for (const char* name : {"hi.png.part", "built.ift.part", "out.dat.part"})
        EXPECT_EQ(Slurp(dir / name), "mine") << name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"built.ift", "built.ift.part", "hi.png", "hi.png.part",
                                        "out.dat", "out.dat.part", "out.png", "stderr", "stdout"}));
}

TEST_F(FontToolTest, BadInputGivesOneLineAndNoOutputFile) {
    std::ofstream(dir / "bad.ift", std::ios::binary) << "FONT and then some";
    std::ofstream(dir / "bad.glyphs") << "cell 3 2\nchar 'A' width 2\n#.#\n.#\n";
    std::ofstream(dir / "keep.ift") << "earlier";
    // A metrics file that cannot be written, once with an earlier sheet beside it.
    fs::create_directories(dir / "half.dat");
    fs::create_directories(dir / "again.dat");
    std::ofstream(dir / "again.png") << "earlier sheet";
    const struct {
        std::string args;
        const char* message;
        const char* must_not_exist;
    } cases[] = {
        {"info " + P("absent.ift"), "absent.ift: cannot open the font file", nullptr},
        {"info " + P("bad.ift"), "bad.ift: Failed to read font", nullptr},
        {"measure builtin ab --box 1,2", "--box needs W,H,N (whole numbers), not '1,2'", nullptr},
        {"render builtin ab " + P("o1.png") + " --box 1,x,3", "--box needs W,H,N", "o1.png"},
        {"render builtin ab " + P("o2.png") + " --colour red", "--colour needs AARRGGBB", "o2.png"},
        {"render builtin ab " + P("o3.png") + " --mode Nope", "unknown blend mode 'Nope'",
         "o3.png"},
        {"render builtin ab " + P("o4.png") + " --align middle", "--align must be", "o4.png"},
        {"render builtin ab " + P("o5.png") + " --canvas 0,5", "the canvas must be", "o5.png"},
        {"render " + P("bad.ift") + " ab " + P("o6.png"), "Failed to read font", "o6.png"},
        {"render builtin ab " + P("nodir/o.png"), "nodir/o.png: cannot create the file", nullptr},
        {"export builtin " + P("nodir/x.ift"), "Cannot create font metrics file", nullptr},
        {"export builtin " + P("half.ift"), "Cannot create font metrics file", "half.png"},
        {"export builtin " + P("again.ift"), "Cannot create font metrics file", nullptr},
        {"build " + P("bad.glyphs") + " " + P("o7.ift"),
         "bad.glyphs: line 4: character 'A': row has 2 columns, expected 3", "o7.ift"},
        {"build " + P("absent.glyphs") + " " + P("o8.ift"), "absent.glyphs: cannot open", "o8.ift"},
        {"", "A subcommand is required", nullptr},
        {"measure builtin", "TEXT is required", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (c.must_not_exist) {
            EXPECT_FALSE(fs::exists(dir / c.must_not_exist));
        }
    }
    // A failed build leaves an earlier output untouched, and no temporary file anywhere.
    EXPECT_NE(Tool("build " + P("bad.glyphs") + " " + P("keep.ift")).status, 0);
    EXPECT_EQ(Slurp(dir / "keep.ift"), "earlier");
    EXPECT_EQ(Slurp(dir / "again.png"), "earlier sheet");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        for (const char* temporary : {".part", ".earlier", ".tmp"})
            EXPECT_EQ(name.find(temporary), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "nodir"));
}

}  // namespace
}  // namespace tocklet
