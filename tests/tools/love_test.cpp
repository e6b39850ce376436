// A real consumer of the BMFont text output: LOVE (Debian's love, headless under Xvfb) draws a
// line with kerning pairs from the .fnt that tocklet-font import wrote, and its pixels are
// compared with tocklet-font render's from the same file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run_tool.h"
#include "tocklet/codec/png.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using testing::RunCommand;
using testing::ToolRun;

// Gives null when the file cannot be opened, so callers assert on the pointer before using it.
std::shared_ptr<PixelBuffer> ReadPng(const fs::path& path) {
    auto stream = OpenStream(path.string(), StreamMode::Read);
    return stream ? ReadPNG(stream) : nullptr;
}

TEST(LoveTest, DrawsTheFntPixelForPixelLikeRender) {
    // `command -v` exits non-zero for a program the shell cannot find. That skips the test, but
    // fails it where CI is "true", so a CI run cannot pass over the comparison unnoticed.
    for (const char* program : {"love", "xvfb-run"}) {
        if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << program << " is not installed";
            GTEST_SKIP() << program << " is not installed (script/setup installs it)";
        }
    }
    // The process id keeps simultaneous runs apart; clearing the folder first drops leftovers from
    // an earlier process that had the same id.
    const fs::path dir = fs::temp_directory_path() / ("tocklet_love_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // `love .` runs the current folder as its game, so the scripts must sit beside dv.fnt.
    for (const char* lua : {"main.lua", "conf.lua"}) {
        fs::copy_file(fs::path(TOCKLET_SOURCE_DIR) / "tests/tools/love" / lua, dir / lua);
    }
    const std::string tool = "'" + std::string(TOCKLET_FONT_TOOL) + "' ";
    const std::string in_dir = "cd '" + dir.string() + "' && ";
    const ToolRun imported = RunCommand(
        in_dir + tool + "import " + DEJAVU + " dv.fnt --size 16 --chars latin1,greek,cyrillic",
        dir);
    ASSERT_EQ(imported.status, 0) << imported.err;

    // "Γειά σου κόσμε, Привет, AV To": Greek, Cyrillic, and the kerning pairs AV and To.
    const std::string text =
        "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xAC \xCF\x83\xCE\xBF\xCF\x85 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC"
        "\xCE\xB5, \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, AV To";
    const ToolRun rendered =
        RunCommand(in_dir + tool + "render dv.fnt '" + text + "' ours.png", dir);
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "");
    const auto ours = ReadPng(dir / "ours.png");
    ASSERT_TRUE(ours);

    // Runs after our render because its width and height are passed on as arguments. `-a` picks a
    // free display number, and `timeout` ends a hung run with a non-zero status.
    const ToolRun love =
        RunCommand(in_dir + "timeout 120 xvfb-run -a love . dv.fnt '" + text + "' '" +
                       (dir / "love.png").string() + "' " + std::to_string(ours->width()) + " " +
                       std::to_string(ours->height()),
                   dir);
    ASSERT_EQ(love.status, 0) << love.err;
    const auto theirs = ReadPng(dir / "love.png");
    ASSERT_TRUE(theirs) << love.err;
    ASSERT_EQ(theirs->width(), ours->width());
    ASSERT_EQ(theirs->height(), ours->height());
    int inked = 0;
    for (int y = 0; y < ours->height(); ++y) {
        for (int x = 0; x < ours->width(); ++x) {
            // Alpha is the top byte of a pixel: 0x80FFFFFF >> 24 is 0x80. Colour is not compared.
            const uint32_t a = ours->GetPixel(x, y) >> 24, b = theirs->GetPixel(x, y) >> 24;
            ASSERT_EQ(a, b) << "alpha at " << x << "," << y;
            inked += a != 0;
        }
    }
    // Two blank images would match at every pixel, so require some visible text too.
    EXPECT_GT(inked, 500);
    // A failed ASSERT returns before this, leaving both images in the folder for inspection.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tocklet
