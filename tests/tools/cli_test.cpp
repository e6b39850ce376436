// The habits both tools share (tools/cli.h): escaping, --help and --version through the real
// binaries.
#include "tocklet/tools/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tocklet::cli {
namespace {

namespace fs = std::filesystem;
using tocklet::testing::RunCommand;
using tocklet::testing::Slurp;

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
        // Invisible characters that change how the text reads: a right-to-left override, an
        // isolate, a byte-order mark, a zero-width joiner, a soft hyphen, a line separator and a
        // tag. The characters beside them pass.
        {"txt.\xe2\x80\xaegnp", "txt.\\u{202e}gnp"},
        {"\xe2\x81\xa6"
         "a\xe2\x81\xa9",
         "\\u{2066}a\\u{2069}"},
        {"\xef\xbb\xbfname", "\\u{feff}name"},
        {"a\xe2\x80\x8d"
         "b \xc2\xad \xe2\x80\xa8",
         "a\\u{200d}b \\u{00ad} \\u{2028}"},
        {"\xf3\xa0\x80\x81", "\\u{e0001}"},
        {"\xe2\x80\xa9\xe2\x80\xaf \xef\xbb\xbe", "\\u{2029}\xe2\x80\xaf \xef\xbb\xbe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Escape(c.in), c.out) << "input " << ::testing::PrintToString(c.in);
    }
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
         "Inspect, measure, render, export, build, unbuild, import, convert and preview bitmap "
         "fonts."},
        {std::string("'") + TOCKLET_FONT_TOOL + "' render --help",
         "Draw a text into a new transparent PNG"},
        {std::string("'") + TOCKLET_FONT_TOOL + "' build --help",
         "Build a .ift record from a glyph source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto run = RunCommand(c.command, dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.first_line);
        EXPECT_EQ(run.err, "");
    }
    fs::remove_all(dir);
}

// Text on standard output is checked to its end: a full disk or a closed standard output is one
// line and exit 1, for every command that prints text.
TEST(ToolConventionsTest, TextThatCannotBeWrittenIsAnError) {
    const fs::path dir = fs::temp_directory_path() / ("tocklet_text_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string blend = TOCKLET_BLEND_TOOL, font = TOCKLET_FONT_TOOL;
    const struct {
        const std::string& tool;
        const char* args;
    } commands[] = {
        {font, "--help"},          {font, "--version"},
        {font, "info builtin"},    {font, "measure builtin ab"},
        {font, "import --help"},   {blend, "--help"},
        {blend, "--version"},      {blend, "--list"},
        {blend, "--list --names"},
    };
    for (const auto& c : commands) {
        const std::string name = fs::path(c.tool).filename().string();
        const std::string command = "'" + c.tool + "' " + c.args;
        SCOPED_TRACE(command);
        auto run = RunCommand(command, dir, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, name + ": cannot write standard output: No space left on device\n");
        // Closed, and no file the tool opens takes its place.
        run = RunCommand("{ cd '" + dir.string() + "' && " + command + " >&-; }", dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, name + ": cannot write standard output: Bad file descriptor\n");
    }
    fs::remove_all(dir);
}

// Text a tool leaves in std::cout is written at exit and checked with the failing write's own
// reason, whatever errno says by then; with standard output closed at start it is never written.
TEST(ToolConventionsTest, TextLeftInStdCoutIsCheckedAtExit) {
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const struct {
        const char* target;  // nullptr: closed
        std::string reason;
    } cases[] = {
        {"/dev/full", "No space left on device"},
        {nullptr, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target ? c.target : "closed");
        // First, so that the capture's own file does not take the closed descriptor.
        ::testing::internal::CaptureStderr();
        if (c.target) {
            const int fd = ::open(c.target, O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        } else {
            ::close(STDOUT_FILENO);
        }
        CLI::App app;
        Configure(app, "tool");
        const int status = cli::Run(app, [] {
            std::cout << "text";
            errno = ENOENT;
            return 0;
        });
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::dup2(saved, STDOUT_FILENO);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "tool: cannot write standard output: " + c.reason + "\n");
    }
    ::close(saved);
}

// Runs `argv` with standard output on a new pseudo-terminal and standard error to `err`. Returns
// the exit status (-1 when the program did not exit) and, in `shown`, what reached the terminal;
// false when this system has no pseudo-terminals.
bool RunOnTerminal(const std::vector<std::string>& argv, const fs::path& err, int* status,
                   std::string* shown) {
    int terminal = -1, program_side = -1;
    if (::openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0) return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err_fd < 0 || ::dup2(program_side, STDOUT_FILENO) < 0 ||
            ::dup2(err_fd, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::close(terminal);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(program_side);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The program has ended: whatever it wrote is waiting, and then the terminal reports EIO.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    shown->clear();
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown->append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);
    return true;
}

// An image or a record for "-" is refused while standard output is a terminal, before a byte
// reaches it, by every subcommand that can write one.
TEST(ToolConventionsTest, BinaryOutputIsNeverSentToATerminal) {
    const fs::path dir = fs::temp_directory_path() / ("tocklet_tty_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string png = (dir / "a.png").string();
    ASSERT_EQ(
        RunCommand("'" + std::string(TOCKLET_FONT_TOOL) + "' render builtin Hi '" + png + "'", dir)
            .status,
        0);
    const std::string refusal = " to a terminal; redirect standard output\n";
    const struct {
        std::vector<std::string> argv;
        std::string err;
    } cases[] = {
        {{TOCKLET_FONT_TOOL, "render", "builtin", "Hi", "-"},
         "tocklet-font: refusing to write a PNG image" + refusal},
        {{TOCKLET_FONT_TOOL, "sheet", "builtin", "-"},
         "tocklet-font: refusing to write a PNG image" + refusal},
        {{TOCKLET_FONT_TOOL, "build", std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs",
          "-"},
         "tocklet-font: refusing to write a font record" + refusal},
        {{TOCKLET_BLEND_TOOL, "normal", png, png, "-"},
         "tocklet-blend: refusing to write a PNG image" + refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        int status = 0;
        std::string shown;
        if (!RunOnTerminal(c.argv, dir / "err", &status, &shown)) {
            fs::remove_all(dir);
            GTEST_SKIP() << "no pseudo-terminal here (" << std::strerror(errno)
                         << "): the refusal to write to a terminal is not tested";
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(Slurp(dir / "err"), c.err);
        EXPECT_EQ(shown, "");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tocklet::cli
