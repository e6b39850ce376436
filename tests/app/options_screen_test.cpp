// The clock's options seen on a virtual X display (Xvfb, started here) at fixed times
// (libfaketime holds the wall clock still): each picture is taken from the real window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tocklet/tests/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tocklet::testing::Slurp;

const char* const FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::string OutputPath(const std::string& name) {
    return std::string(TOCKLET_BINARY_DIR) + "/tests/app/" + name;
}

// Starts argv with `env` added to this process's environment and fd 3 set to `extra_fd`.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& out = "/dev/null", int extra_fd = -1) {
    std::vector<std::string> strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) strings.push_back(entry);
    }
    for (const auto& [k, v] : env)
        strings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, OutputPath("options_screen.err").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs argv to its end (at most 20 s); its exit code and standard output.
int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             std::string* out = nullptr) {
    const std::string path = OutputPath("options_screen." + std::to_string(getpid()) + ".out");
    const pid_t pid = Spawn(argv, env, path);
    if (pid < 0) return -1;
    int status = 0;
    for (auto until = std::chrono::steady_clock::now() + 20s;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (out) *out = Slurp(path);
    std::remove(path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture as 0xRRGGBB values, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return rgb[static_cast<std::size_t>(y) * width + x];
    }
    bool operator==(const Picture&) const = default;
};

// Reads any picture ImageMagick reads, at 8 bits per channel.
Picture ReadPicture(const std::string& path) {
    Picture p;
    std::string size;
    if (RunToEnd({"identify", "-format", "%w %h", path}, {}, &size) != 0) return p;
    std::sscanf(size.c_str(), "%d %d", &p.width, &p.height);
    const std::string raw = OutputPath("options_screen.rgb");
    if (RunToEnd({"convert", path, "-depth", "8", "rgb:" + raw}, {}) != 0) return {};
    const std::string bytes = Slurp(raw);
    if (bytes.size() != static_cast<std::size_t>(p.width) * p.height * 3) return {};
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        p.rgb.push_back((uint32_t(uint8_t(bytes[i])) << 16) |
                        (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]));
    }
    return p;
}

// One Xvfb server for the whole suite, on the display number it picks.
class Screen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = Spawn({"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x1100x24",
                         "-nolisten", "tcp"},
                        {}, "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (server_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    static void TearDownTestSuite() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    void SetUp() override {
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start (script/setup installs it)";
        if (!fs::exists(FAKETIME_LIBRARY)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << FAKETIME_LIBRARY << " is missing";
            GTEST_SKIP() << FAKETIME_LIBRARY << " is missing (script/setup installs libfaketime)";
        }
    }

    // The clock run with `args` while the wall clock stands at `time` ("2026-12-19 03:30:00",
    // in the zone TZ names, UTC unless `zone` is given), photographed once its first frame is
    // up; the window's id in `window` when asked for.
    Picture Shoot(const std::vector<std::string>& args, const std::string& time,
                  const std::string& name, std::string* window = nullptr,
                  const std::string& zone = "UTC") {
        std::vector<std::string> argv{TOCKLET_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = {{"DISPLAY", display_},
                                                  {"SDL_VIDEODRIVER", ""},
                                                  {"TZ", zone},
                                                  {"FAKETIME", time},
                                                  {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
        const char* preload = std::getenv("LD_PRELOAD");
        env["LD_PRELOAD"] =
            std::string(FAKETIME_LIBRARY) + (preload ? std::string(":") + preload : "");
#ifdef __SANITIZE_ADDRESS__
        env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
#endif
        const pid_t pid = Spawn(argv, env);
        EXPECT_GT(pid, 0);
        Picture shot;
        std::string id;
        for (auto until = std::chrono::steady_clock::now() + 20s;
             pid > 0 && std::chrono::steady_clock::now() < until;) {
            std::string ids;
            if (id.empty() &&
                RunToEnd({"xdotool", "search", "--pid", std::to_string(pid)},
                         {{"DISPLAY", display_}}, &ids) == 0 &&
                !ids.empty()) {
                id = ids.substr(0, ids.find('\n'));
            }
            if (!id.empty()) {
                const std::string png = OutputPath("options_" + name + ".png");
                if (RunToEnd({"import", "-silent", "-window", id, png}, {{"DISPLAY", display_}}) ==
                    0) {
                    shot = ReadPicture(png);
                    std::size_t lit = 0;
                    for (uint32_t v : shot.rgb)
                        lit += v != 0;
                    if (lit > 61 * 5) break;  // more than any frame's ticks alone
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        if (window) {
            *window = id;
            pid_ = pid;
        } else {
            Stop(pid);
        }
        return shot;
    }

    void Stop(pid_t pid) {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    void TearDown() override {
        Stop(pid_);
    }

    static std::string display_;
    static pid_t server_;
    pid_t pid_ = -1;
};

std::string Screen::display_;
pid_t Screen::server_ = -1;

// The lit pixel farthest from (cx, cy) among those above `below` rows (the caption's).
double FarthestLit(const Picture& p, double cx, double cy, int below) {
    double far = 0;
    for (int y = 0; y < std::min(below, p.height); ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) != 0) far = std::max(far, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
    return far;
}

// Whether colour `rgb` shows within a pixel of radius r along angle a (degrees clockwise from
// +x) about (cx, cy).
bool ShowsAt(const Picture& p, double cx, double cy, double a, double r, uint32_t rgb) {
    const double rad = a * std::numbers::pi / 180;
    const int x = static_cast<int>(std::floor(cx + std::cos(rad) * r));
    const int y = static_cast<int>(std::floor(cy + std::sin(rad) * r));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (p.At(x + dx, y + dy) == rgb) return true;
    return false;
}

TEST_F(Screen, TheDialFillsTheWindowAboutItsCentreAtAnySize) {
    // 10:10:33: the second hand lies between two hour marks, and no hand reaches the ticks
    // at 3 and 9 o'clock.
    const std::string time = "2026-12-19 10:10:33";
    for (int side : {300, 512, 1000}) {
        SCOPED_TRACE(testing::Message() << side << " pixels");
        const Picture p = Shoot({"--size", std::to_string(side)}, time, std::to_string(side));
        ASSERT_EQ(p.width, side);
        ASSERT_EQ(p.height, side);
        const double c = side / 2 + 0.5, radius = 0.375 * side;
        // The outer ends of the ticks lie on the radius, all round; nothing of the dial beyond.
        for (int hour = 0; hour < 12; ++hour)
            EXPECT_TRUE(ShowsAt(p, c, c, hour * 30.0, radius - 1, 0xFFFFFF)) << "hour " << hour;
        EXPECT_NEAR(FarthestLit(p, c, c, static_cast<int>(side * 0.96)), radius, 2.0);
        // The 3 and 9 o'clock marks are as long as their share of the radius: 0.85.
        for (double a : {0.0, 180.0}) {
            EXPECT_TRUE(ShowsAt(p, c, c, a, radius * 0.86, 0xFFFFFF)) << a;
            EXPECT_FALSE(ShowsAt(p, c, c, a, radius * 0.82, 0xFFFFFF)) << a;
        }
    }
}

TEST_F(Screen, AtItsOwnSizeTheDialIsTheOneWithoutOptions) {
    const std::string time = "2026-12-19 16:47:21";
    const Picture plain = Shoot({}, time, "plain");
    ASSERT_EQ(plain.width, 512);
    EXPECT_TRUE(plain == Shoot({"--size", "512"}, time, "size512"));
}

TEST_F(Screen, AResizedWindowRedrawsItsDialAboutTheNewCentre) {
    std::string window;
    Shoot({}, "2026-12-19 10:10:30", "before_resize", &window);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(RunToEnd({"xdotool", "windowsize", window, "800", "400"}, {{"DISPLAY", display_}}),
              0);
    Picture p;
    for (int attempt = 0; attempt < 40 && p.width != 800; ++attempt) {
        std::this_thread::sleep_for(100ms);
        const std::string png = OutputPath("options_resized.png");
        if (RunToEnd({"import", "-silent", "-window", window, png}, {{"DISPLAY", display_}}) == 0)
            p = ReadPicture(png);
    }
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 400);
    EXPECT_NEAR(FarthestLit(p, 400.5, 200.5, 384), 150, 2.0);
    EXPECT_TRUE(ShowsAt(p, 400.5, 200.5, 0, 149, 0xFFFFFF));
    EXPECT_TRUE(ShowsAt(p, 400.5, 200.5, 180, 149, 0xFFFFFF));
    // The window cannot be made smaller than 128 pixels square.
    std::string hints;
    ASSERT_EQ(
        RunToEnd({"xprop", "-id", window, "WM_NORMAL_HINTS"}, {{"DISPLAY", display_}}, &hints), 0);
    EXPECT_NE(hints.find("minimum size: 128 by 128"), std::string::npos) << hints;
}

}  // namespace
