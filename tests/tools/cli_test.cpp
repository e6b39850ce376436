// The habits both tools share (tools/cli.h): escaping, --help and --version through the real
// binaries.
#include "tocklet/tools/cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tocklet::cli {
namespace {

namespace fs = std::filesystem;

TEST(EscapeTest, ControlsAndBrokenUtf8BecomeHexPrintableTextStays) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text, 0-9 ~", "plain text, 0-9 ~"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"line\nnext\r\t", "line\\x0anext\\x0d\\x09"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x7f", "\\x7f"},
        // Other UTF-8 characters pass: é, 日, an emoji.
        {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        // C1 controls (CSI U+009B, NEL U+0085) are escaped; U+00A0 is the first that passes.
        {"\xc2\x9b\x32J \xc2\x85 \xc2\xa0", "\\xc2\\x9b2J \\xc2\\x85 \xc2\xa0"},
        // Bytes that are not UTF-8: a Latin-1 é, a lone continuation byte, a sequence cut short,
        // an overlong ESC, a surrogate and a code point past U+10FFFF.
        {"caf\xe9", "caf\\xe9"},
        {"\x9b[2J", "\\x9b[2J"},
        {"\xe6\x97", "\\xe6\\x97"},
        {"\xc0\x9b", "\\xc0\\x9b"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Escape(c.in), c.out) << "input " << testing::PrintToString(c.in);
    }
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --help and --version print on standard output with exit 0 and nothing on standard error, for
// each tool and each of tocklet-font's subcommands.
TEST(ToolConventionsTest, HelpAndVersionOnStandardOutput) {
    const fs::path dir = fs::temp_directory_path() / ("tocklet_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        std::string command, first_line;
    } cases[] = {
        {std::string("'") + TOCKLET_BLEND_TOOL + "' --version",
         std::string("tocklet-blend ") + TOCKLET_VERSION},
        {std::string("'") + TOCKLET_FONT_TOOL + "' --version",
         std::string("tocklet-font ") + TOCKLET_VERSION},
        {std::string("'") + TOCKLET_BLEND_TOOL + "' --help",
         "Composites SOURCE onto DEST with a blend mode and saves the result as OUT."},
        {std::string("'") + TOCKLET_BLEND_TOOL + "' normal a.png --help",
         "Composites SOURCE onto DEST with a blend mode and saves the result as OUT."},
        {std::string("'") + TOCKLET_FONT_TOOL + "' --help",
         "Inspect, measure, render, export and build bitmap fonts."},
        {std::string("'") + TOCKLET_FONT_TOOL + "' render --help",
         "Draw a text into a new transparent PNG"},
        {std::string("'") + TOCKLET_FONT_TOOL + "' build --help",
         "Build a .ift record from a glyph source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int raw = std::system(
            (c.command + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'")
                .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0);
        const std::string out = Slurp(dir / "out");
        EXPECT_EQ(out.substr(0, out.find('\n')), c.first_line);
        EXPECT_EQ(Slurp(dir / "err"), "");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tocklet::cli
