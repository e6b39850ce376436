// The clock's command line, through the real binary with no display: answers and usage errors
// come before any window is opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

tocklet::testing::ToolRun RunClock(const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("tocklet_cmd_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // No display: a command line that got past parsing would fail with exit 1, not 2.
    auto run = tocklet::testing::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY '" TOCKLET_EXE "' " + args + " </dev/null", dir);
    fs::remove_all(dir);
    return run;
}

TEST(ClockCommandLineTest, HelpAndVersionAnswerOnStandardOutput) {
    const auto help = RunClock("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: tocklet [OPTIONS]"), std::string::npos) << help.out;
    const auto version = RunClock("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tocklet " TOCKLET_VERSION "\n");
}

// Each usage error exits 2 with one line on standard error and nothing on standard output.
TEST(ClockCommandLineTest, UsageErrorsExitTwoWithOneLine) {
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--bogus", "tocklet: unknown option '--bogus' (see tocklet --help)"},
        {"extra", "tocklet: The following argument was not expected: extra (see tocklet --help)"},
        {"--size 100",
         "tocklet: --size: the side must be a whole number of pixels from 128 to "
         "8192, not '100' (see tocklet --help)"},
        {"--size 9000",
         "tocklet: --size: the side must be a whole number of pixels from 128 to "
         "8192, not '9000' (see tocklet --help)"},
        {"--size 2e3",
         "tocklet: --size: the side must be a whole number of pixels from 128 to "
         "8192, not '2e3' (see tocklet --help)"},
        {"--size", "tocklet: --size: 1 required N missing (see tocklet --help)"},
        {"--zone Mars/Olympus",
         "tocklet: --zone: unknown time zone 'Mars/Olympus' (not in the tz "
         "database) (see tocklet --help)"},
        {"--zone /etc/passwd",
         "tocklet: --zone: unknown time zone '/etc/passwd' (not in the tz "
         "database) (see tocklet --help)"},
        {"--zone", "tocklet: --zone: 1 required AREA/CITY missing (see tocklet --help)"},
        {"--caption-font", "tocklet: --caption-font: 1 required FONT missing (see tocklet --help)"},
        {"--renderer vulkan",
         "tocklet: --renderer: the renderer must be auto, gl or software, "
         "not 'vulkan' (see tocklet --help)"},
        {"--smooth=maybe", "tocklet: Could not convert: --smooth = maybe (see tocklet --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = RunClock(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string(c.line) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

// The caption's font is read before the window opens: one that cannot be read ends the program
// with its reason, even where no window could open.
TEST(ClockCommandLineTest, AnUnreadableCaptionFontExitsBeforeAnyWindow) {
    const fs::path dir = fs::temp_directory_path() / ("tocklet_font_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cut = (dir / "cut.ift").string();
    tocklet::testing::RunCommand("printf FO > '" + cut + "'", dir);
    const struct {
        std::string font, line;
    } cases[] = {
        {"/nonexistent/caption.ift",
         "tocklet: cannot read the caption font /nonexistent/caption.ift: cannot open "
         "/nonexistent/caption.ift: No such file or directory"},
        {cut, "tocklet: cannot read the caption font " + cut +
                  ": Error reading from stream (the record ends inside its magic)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        const auto run = RunClock("--caption-font '" + c.font + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.line + "\n");
    }
    fs::remove_all(dir);
}

}  // namespace
