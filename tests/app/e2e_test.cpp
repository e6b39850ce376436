// The real tocklet binary on a virtual X display (Xvfb, started here), seen and driven the way a
// person would: the window is found by its title, photographed, dragged with xdotool and closed
// with a WM_DELETE_WINDOW message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string OutputPath(const std::string& name) {
    return std::string(TOCKLET_BINARY_DIR) + "/tests/app/" + name;
}

// Starts a program with extra environment variables; its standard output and error go to the
// given files (or /dev/null). Returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& out = "/dev/null", const std::string& err = "/dev/null",
            int extra_fd = -1) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
    }
    for (const auto& [k, v] : env)
        env_strings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits up to `timeout` for the process to end; its exit status (as waitpid gives it) or none.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 || Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program to its end (at most 20 s) and returns its exit code, with standard output in
// `out`; -1 when it could not start or ran too long.
int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string* out = nullptr) {
    const std::string out_path = OutputPath("e2e_command.out");
    const pid_t pid = Spawn(argv, env, out_path);
    if (pid < 0) return -1;
    const auto status = WaitFor(pid, 20s);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    if (out) *out = ReadFile(out_path);
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// The environment the clock runs in: `vars`, plus, in a sanitizer build, the module that keeps
// run-time loaded libraries mapped (tests/keep_libraries.cpp), preloaded ahead of the ASan
// run-time, which is then told not to insist on coming first.
std::map<std::string, std::string> ClockEnvironment(std::map<std::string, std::string> vars) {
#ifdef KEEP_LIBRARIES_MODULE
    const char* preload = std::getenv("LD_PRELOAD");
    const char* asan = std::getenv("ASAN_OPTIONS");
    vars["LD_PRELOAD"] =
        std::string(KEEP_LIBRARIES_MODULE) + (preload ? std::string(":") + preload : "");
    vars["ASAN_OPTIONS"] =
        (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
#endif
    return vars;
}

// An Xvfb server of its own, on the display number it picks, gone with the object.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                     {}, "/dev/null", OutputPath("e2e_xvfb.log"), fds[1]);
        close(fds[1]);
        // Xvfb writes its display number to the descriptor once it accepts clients.
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!WaitFor(pid_, 5s)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// A screenshot of the window's 512 by 512 pixels as RGB bytes.
struct Shot {
    std::string rgb;
    // The colour at (x, y) as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 3;
        return (uint32_t(uint8_t(rgb[i])) << 16) | (uint32_t(uint8_t(rgb[i + 1])) << 8) |
               uint8_t(rgb[i + 2]);
    }
    // Whether white shows at radius r along angle a (degrees, clockwise from +x), at the pixel
    // under that point or a neighbour.
    bool WhiteAt(double a, double r) const {
        const double rad = a * std::numbers::pi / 180.0;
        const int cx = static_cast<int>(std::floor(256.5 + std::cos(rad) * r));
        const int cy = static_cast<int>(std::floor(256.5 + std::sin(rad) * r));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(cx + dx, cy + dy) == 0xFFFFFFu) return true;
        return false;
    }
    // The 12 o'clock mark is the only tick that starts 144 pixels from the centre: white at
    // radius 150 along its angle, and along no other quarter.
    bool MarkPointsAt(double angle) const {
        for (double a : {0.0, 90.0, 180.0, 270.0}) {
            if (WhiteAt(a, 150) != (a == angle)) return false;
        }
        return true;
    }
};

class ClockOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(display_.name().empty())
            << "Xvfb did not start (script/setup installs it); see " << OutputPath("e2e_xvfb.log");
        env_ = {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", ""}};
    }
    void TearDown() override {
        if (pid_ > 0 && !WaitFor(pid_, 0ms)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the clock and returns its window id once the window is there, or "".
    std::string StartClock() {
        pid_ = Spawn({TOCKLET_EXE}, ClockEnvironment(env_), "/dev/null",
                     OutputPath("e2e_tocklet.err"));
        if (pid_ < 0) return "";
        const auto until = Clock::now() + 15s;
        while (Clock::now() < until) {
            std::string ids;
            if (RunToEnd({"xdotool", "search", "--name", "^Tocklet$"}, env_, &ids) == 0 &&
                !ids.empty()) {
                return ids.substr(0, ids.find('\n'));
            }
            std::this_thread::sleep_for(50ms);
        }
        return "";
    }

    // Photographs the window; also keeps it as a PNG under `png_name` in the build folder.
    Shot Photograph(const std::string& window, const std::string& png_name) {
        std::string info;
        EXPECT_EQ(RunToEnd({"xwininfo", "-id", window}, env_, &info), 0);
        auto field = [&](const std::string& name) {
            const auto at = info.find(name);
            return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
        };
        const std::string crop = "512x512+" + std::to_string(field("Absolute upper-left X:")) +
                                 "+" + std::to_string(field("Absolute upper-left Y:"));
        const std::string png = OutputPath(png_name);
        EXPECT_EQ(
            RunToEnd({"import", "-silent", "-window", "root", "-crop", crop, "+repage", png}, env_),
            0);
        const std::string raw = OutputPath("e2e_shot.rgb");
        EXPECT_EQ(RunToEnd({"convert", png, "-depth", "8", "rgb:" + raw}, env_), 0);
        Shot shot{ReadFile(raw)};
        EXPECT_EQ(shot.rgb.size(), 512u * 512u * 3u);
        shot.rgb.resize(512u * 512u * 3u);
        return shot;
    }

    // Photographs until the mark is seen at `angle`: the second hand may lie over it in one
    // picture, but not in one taken more than a second later.
    bool MarkSeenAt(const std::string& window, double angle, const std::string& png_name) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Photograph(window, png_name).MarkPointsAt(angle)) return true;
            std::this_thread::sleep_for(1100ms);
        }
        return false;
    }

    // One xdotool command line, run to its end.
    void XDo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(RunToEnd(argv, env_), 0);
        std::this_thread::sleep_for(150ms);  // a few frames see it
    }

    VirtualDisplay display_;
    std::map<std::string, std::string> env_;
    pid_t pid_ = -1;
};

TEST_F(ClockOnScreen, ShowsTheDialTurnsWithDragsAndClosesOnRequest) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << ReadFile(OutputPath("e2e_tocklet.err"));

    std::string title, info;
    EXPECT_EQ(RunToEnd({"xdotool", "getwindowname", window}, env_, &title), 0);
    EXPECT_EQ(title, "Tocklet\n");
    ASSERT_EQ(RunToEnd({"xwininfo", "-id", window}, env_, &info), 0);
    EXPECT_NE(info.find("Width: 512\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 512\n"), std::string::npos) << info;

    // At start the short mark points up, the tick ring is complete and nothing lies outside it.
    EXPECT_TRUE(MarkSeenAt(window, 270, "e2e_dial.png"));
    const Shot shot = Photograph(window, "e2e_dial.png");
    int hour_marks = 0;
    for (int i = 0; i < 60; i += 5)
        hour_marks += shot.WhiteAt(6.0 * i, 185) ? 1 : 0;
    EXPECT_GE(hour_marks, 11);  // the second hand may cover one
    EXPECT_EQ(shot.At(10, 10), 0u);
    EXPECT_EQ(shot.At(500, 500), 0u);

    // The time caption under the centre, below the dial: white only, from the hour's first digit
    // (its ink starts in column 0 for a 0, column 1 for a 1) to the M's right column, 27
    // pixels right of the centre, on rows 496 to 500 (the glyphs' rows above their baseline).
    int left = 512, right = -1, top = 512, bottom = -1, white = 0;
    for (int y = 450; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint32_t p = shot.At(x, y);
            if (p == 0) continue;
            EXPECT_EQ(p, 0xFFFFFFu) << x << "," << y;
            ++white;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(white, 80);
    EXPECT_TRUE(left == 229 || left == 230) << left;
    EXPECT_EQ(right, 283);
    EXPECT_EQ(top, 496);
    EXPECT_EQ(bottom, 500);

    // A left drag to the right of the centre points the mark at the pointer.
    XDo({"mousemove", "--window", window, "406", "256"});
    XDo({"mousedown", "1"});
    XDo({"mousemove", "--window", window, "410", "256"});
    XDo({"mouseup", "1"});
    EXPECT_TRUE(MarkSeenAt(window, 0, "e2e_left_drag.png"));

    // A right drag of 180 pixels to the right turns the dial a further 90 degrees.
    XDo({"mousemove", "--window", window, "200", "300"});
    XDo({"mousedown", "3"});
    XDo({"mousemove", "--window", window, "380", "300"});
    XDo({"mouseup", "3"});
    EXPECT_TRUE(MarkSeenAt(window, 90, "e2e_right_drag.png"));

    // The window manager's close message ends the program, with exit code 0, within a second.
    ASSERT_EQ(RunToEnd({SEND_CLOSE_EXE, window}, env_), 0);
    const auto status = WaitFor(pid_, 1000ms);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadFile(OutputPath("e2e_tocklet.err"));
}

// The clock's end once its display is lost: status 1 within a few seconds, and one line starting
// with `start` alone on standard error (`err`), not Xlib's report of several lines.
void ExpectEndedWithOneLine(pid_t pid, const std::string& err, const std::string& start) {
    const auto status = WaitFor(pid, 10s);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "still running with its display lost";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string message = ReadFile(err);
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

// xdotool's windowclose destroys the window, as a careless window manager or user might.
TEST_F(ClockOnScreen, AWindowDestroyedUnderItEndsTheClockWithOneLine) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << "no window; see " << OutputPath("e2e_tocklet.err");
    ASSERT_EQ(RunToEnd({"xdotool", "windowclose", window}, env_), 0);
    ExpectEndedWithOneLine(pid_, OutputPath("e2e_tocklet.err"),
                           // The X error named depends on which request met the destroyed window
                           // first (BadDrawable, GLXBadDrawable).
                           "tocklet: lost the display: it refused a request for the window (");
    pid_ = -1;
}

TEST(ClockLosingItsDisplay, EndsWithOneLineWhenTheServerGoes) {
    std::optional<VirtualDisplay> display(std::in_place);
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start (script/setup installs it)";
    const std::map<std::string, std::string> env = {{"DISPLAY", display->name()},
                                                    {"SDL_VIDEODRIVER", ""}};
    const std::string err = OutputPath("e2e_lost_display.err");
    const pid_t pid = Spawn({TOCKLET_EXE}, env, "/dev/null", err);
    ASSERT_GT(pid, 0);
    // Once the window is there, the server goes away under the running clock.
    const auto until = Clock::now() + 15s;
    std::string ids;
    while (Clock::now() < until && ids.empty()) {
        RunToEnd({"xdotool", "search", "--name", "^Tocklet$"}, env, &ids);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(ids.empty()) << "no window; see " << err;
    display.reset();
    ExpectEndedWithOneLine(
        pid, err, "tocklet: lost the display: the connection to the X server was closed\n");
}

TEST(ClockWithoutDisplay, SaysWhyOnOneLineAndFails) {
    const std::string err = OutputPath("e2e_nodisplay.err");
    const pid_t pid =
        Spawn({TOCKLET_EXE},
              ClockEnvironment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}),
              "/dev/null", err);
    ASSERT_GT(pid, 0);
    const auto status = WaitFor(pid, 10s);
    if (!status) kill(pid, SIGKILL);
    ASSERT_TRUE(status.has_value()) << "hangs without a display";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string message = ReadFile(err);
    EXPECT_EQ(message.rfind("tocklet: cannot open the window: ", 0), 0u) << message;
    EXPECT_NE(message.find("SDL: "), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

}  // namespace
