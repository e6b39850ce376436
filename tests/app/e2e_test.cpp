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
#include <future>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/processes.h"
#include "test_files.h"

namespace {

using namespace tocklet::testing;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
    void TearDown() override { KillIfRunning(pid_); }

    // Starts the clock and returns its window id once the window is there, or "".
    std::string StartClock() {
        pid_ = Spawn({TOCKLET_EXE}, ClockEnvironment(env_),
                     {"/dev/null", OutputPath("e2e_tocklet.err")});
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
        Shot shot{Slurp(raw)};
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

    VirtualDisplay display_{"800x600x24", OutputPath("e2e_xvfb.log")};
    std::map<std::string, std::string> env_;
    pid_t pid_ = -1;
};

TEST_F(ClockOnScreen, ShowsTheDialTurnsWithDragsAndClosesOnRequest) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << Slurp(OutputPath("e2e_tocklet.err"));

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

    // The window manager's close message ends the program, with exit code 0. (How soon, within
    // a frame, is measured against the every-frame loop in ClockSameness, which a loaded machine
    // slows alike.)
    ASSERT_EQ(RunToEnd({SEND_CLOSE_EXE, window}, env_), 0);
    const auto status = WaitFor(pid_, 20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after the close request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 0) << Slurp(OutputPath("e2e_tocklet.err"));
}

// The window's pixels as 0xRRGGBB, read from an xwd dump of it (a big-endian header, then the
// colour map, then rows of 32-bit pixels); empty when the dump is not one.
std::vector<uint32_t> ReadWindowDump(const std::string& path) {
    const std::string d = Slurp(path);
    auto field = [&](int i) {
        const std::size_t at = static_cast<std::size_t>(i) * 4;
        if (d.size() < at + 4) return uint32_t{0};
        return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
               (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
    };
    const uint32_t header = field(0), width = field(4), height = field(5),
                   lsb_first = field(7) == 0, bits = field(11), line = field(12),
                   colours = field(19);
    const std::size_t pixels = std::size_t{header} + std::size_t{colours} * 12;
    if (bits != 32 || width != 512 || height != 512 ||
        d.size() < pixels + std::size_t{line} * height)
        return {};
    std::vector<uint32_t> rgb;
    rgb.reserve(512 * 512);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p =
                reinterpret_cast<const uint8_t*>(d.data() + pixels + std::size_t{y} * line + x * 4);
            const uint32_t v =
                lsb_first ? (p[2] << 16) | (p[1] << 8) | p[0] : (p[1] << 16) | (p[2] << 8) | p[3];
            rgb.push_back(v);
        }
    }
    return rgb;
}

// Writes a picture as a PPM file, to look at when two differ.
void WritePpm(const std::vector<uint32_t>& rgb, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n512 512\n255\n";
    for (uint32_t v : rgb)
        out << char(v >> 16) << char(v >> 8) << char(v);
}

// Fewer lit pixels than any frame of the clock shows: 60 ticks of at least 5 pixels, and hands.
constexpr std::ptrdiff_t LIT_IN_A_FRAME = 61 * 5;

// The clock on a virtual display of its own: the one under test, or the reference that draws
// every frame as the clock always used to.
class ClockRun {
  public:
    ClockRun(const std::string& name, bool every_frame) : name_(name) {
        env_ = {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", ""}};
        if (every_frame) env_["TOCKLET_TEST_EVERY_FRAME"] = "1";
    }
    ~ClockRun() {
        KillIfRunning(pid_);
        KillIfRunning(cover_);
    }

    // Starts the clock; true once its window is there and shows the first frame. The window is
    // mapped before the program has made its drawing context and drawn: a sanitizer build on a
    // busy machine can take seconds between the two.
    bool Start() {
        if (display_.name().empty()) return false;
        pid_ = Spawn({TOCKLET_EXE}, ClockEnvironment(env_), {"/dev/null", ErrPath()});
        const auto until = Clock::now() + 15s;
        while (pid_ > 0 && window_.empty() && Clock::now() < until) {
            std::string ids;
            if (RunToEnd({"xdotool", "search", "--name", "^Tocklet$"}, env_, &ids) == 0 &&
                !ids.empty()) {
                window_ = ids.substr(0, ids.find('\n'));
            } else {
                std::this_thread::sleep_for(50ms);
            }
        }
        while (!window_.empty() && Clock::now() < until) {
            const pid_t dump = LaunchDump();
            if (dump > 0) waitpid(dump, nullptr, 0);
            const auto picture = Dump();
            if (std::count_if(picture.begin(), picture.end(), [](uint32_t v) { return v != 0; }) >
                LIT_IN_A_FRAME) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Starts a command on this display, with "{w}" in its words replaced by the window id.
    pid_t Launch(std::vector<std::string> argv) {
        for (std::string& a : argv)
            if (a == "{w}") a = window_;
        return Spawn(argv, env_);
    }
    // Starts a photograph of the window.
    pid_t LaunchDump() { return Launch({"xwd", "-silent", "-id", "{w}", "-out", DumpPath()}); }
    std::vector<uint32_t> Dump() const { return ReadWindowDump(DumpPath()); }

    // Puts an xclock window over part of the clock's, or takes it away again: the clock must
    // draw what it uncovers.
    void Cover() { cover_ = Launch({"xclock", "-geometry", "300x300+200+150", "-update", "1"}); }
    void Uncover() {
        if (cover_ <= 0) return;
        kill(cover_, SIGTERM);
        waitpid(cover_, nullptr, 0);
        cover_ = -1;
    }

    // Sends the close request; the time until the clock ended and its status, or none.
    std::pair<std::chrono::milliseconds, std::optional<int>> CloseAndTime() {
        const auto sent = Clock::now();
        const pid_t sender = Launch({SEND_CLOSE_EXE, "{w}"});
        const auto status = WaitFor(pid_, 20s);
        if (sender > 0) waitpid(sender, nullptr, 0);
        return {std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent), status};
    }

    std::string ErrPath() const { return OutputPath("e2e_same_" + name_ + ".err"); }
    std::string DumpPath() const { return OutputPath("e2e_same_" + name_ + ".xwd"); }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    VirtualDisplay display_{"800x600x24", OutputPath("e2e_xvfb.log")};
    std::map<std::string, std::string> env_;
    pid_t pid_ = -1, cover_ = -1;
    std::string window_;
};

// Runs the same command on both displays at once and waits for both.
bool OnBoth(ClockRun& a, ClockRun& b, const std::vector<std::string>& argv) {
    const pid_t pa = a.Launch(argv), pb = b.Launch(argv);
    int sa = -1, sb = -1;
    if (pa > 0) waitpid(pa, &sa, 0);
    if (pb > 0) waitpid(pb, &sb, 0);
    return pa > 0 && pb > 0 && sa == 0 && sb == 0;
}

TEST(ClockSameness, ShowsAtEveryMomentWhatTheEveryFrameLoopShows) {
    // Two clocks on two displays get the same drags, idle periods and a window laid over them
    // and taken away, in step. At random instants both windows are photographed at once; the
    // pictures must be equal. Both show the real time, so a pair taken across a second's change
    // may differ for a moment: such a pair is photographed again until they agree, for a
    // bounded time (below). A picture that stays wrong (a missed second, a turn not drawn, an
    // uncovered part left undrawn until the next second) does not agree in time.
    ClockRun clock("clock", false), reference("reference", true);
    ASSERT_TRUE(clock.Start()) << Slurp(clock.ErrPath());
    ASSERT_TRUE(reference.Start()) << Slurp(reference.ErrPath());

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);

    // A pair that differs is photographed again every 50 ms: both clocks may be caught half-way
    // through taking in an input or an exposure (up to 0.6 s, for a loaded machine) or a
    // second's change, which their captions (the rows under the dial) then tell apart (up to
    // 1 s: a frame of a sanitizer build on a busy machine can take most of that). A picture
    // that stays wrong longer fails.
    int pairs = 0, retaken = 0;
    auto compare = [&](const std::string& phase) {
        const auto first = Clock::now();
        for (;;) {
            const pid_t pa = clock.LaunchDump(), pb = reference.LaunchDump();
            if (pa > 0) waitpid(pa, nullptr, 0);
            if (pb > 0) waitpid(pb, nullptr, 0);
            const auto a = clock.Dump(), b = reference.Dump();
            ASSERT_EQ(a.size(), 512u * 512u) << phase << ": no picture of the clock";
            ASSERT_EQ(b.size(), 512u * 512u) << phase << ": no picture of the reference";
            if (a == b) {
                if (pairs++ == 0) {
                    const auto lit =
                        std::count_if(a.begin(), a.end(), [](uint32_t v) { return v != 0; });
                    EXPECT_GT(lit, LIT_IN_A_FRAME) << "the windows show no clock";
                }
                return;
            }
            const std::size_t caption = 450 * 512;
            const bool same_time = std::equal(a.begin() + caption, a.end(), b.begin() + caption);
            if (Clock::now() - first > (same_time ? 600ms : 1000ms)) {
                WritePpm(a, OutputPath("e2e_same_clock.ppm"));
                WritePpm(b, OutputPath("e2e_same_reference.ppm"));
                FAIL() << phase << ": the clock's picture differs from the every-frame loop's"
                       << (same_time ? " at the same time shown" : " in the time shown")
                       << "; see e2e_same_clock.ppm and e2e_same_reference.ppm";
            }
            ++retaken;
            std::this_thread::sleep_for(50ms);
        }
    };
    // Photographs at `count` random instants over the next `length`, leaving both clocks 150 ms
    // to take in what came before.
    auto photograph = [&](const std::string& phase, std::chrono::milliseconds length, int count) {
        std::uniform_int_distribution<int> at(150, static_cast<int>(length.count()));
        std::vector<int> instants;
        for (int i = 0; i < count; ++i)
            instants.push_back(at(random));
        std::sort(instants.begin(), instants.end());
        const auto start = Clock::now();
        for (int ms : instants) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            compare(phase);
            if (testing::Test::HasFatalFailure()) return;
        }
        std::this_thread::sleep_until(start + length);
    };
    // Each step is left 150 ms, so that both clocks see it in a frame of its own: a right drag
    // turns the dial by the movement its frames see with the button held, so a move and a press
    // read in one frame would turn it further.
    auto both = [&](const std::vector<std::string>& argv) {
        ASSERT_TRUE(OnBoth(clock, reference, argv)) << argv[0] << " " << argv[1];
        std::this_thread::sleep_for(150ms);
    };

    photograph("idle at start", 2500ms, 4);

    // A left drag, held still at two places, then let go.
    both({"xdotool", "mousemove", "--window", "{w}", "406", "256"});
    both({"xdotool", "mousedown", "1"});
    both({"xdotool", "mousemove", "--window", "{w}", "330", "120"});
    photograph("left button held", 1200ms, 3);
    both({"xdotool", "mousemove", "--window", "{w}", "150", "400"});
    photograph("left button held elsewhere", 1200ms, 3);
    both({"xdotool", "mouseup", "1"});
    photograph("idle after the left drag", 2000ms, 3);

    // A right drag in two moves, then let go; the pointer then wanders with no button held.
    both({"xdotool", "mousemove", "--window", "{w}", "200", "300"});
    both({"xdotool", "mousedown", "3"});
    both({"xdotool", "mousemove", "--window", "{w}", "260", "280"});
    photograph("right button held", 1200ms, 3);
    both({"xdotool", "mousemove", "--window", "{w}", "300", "330"});
    both({"xdotool", "mouseup", "3"});
    both({"xdotool", "mousemove", "--window", "{w}", "50", "60"});
    photograph("idle after the right drag", 2000ms, 3);

    // Another window over part of the clock, then gone: what it uncovers is drawn again at
    // once, not at the next second. So it goes just after a second has begun, twice.
    for (int round = 0; round < 2; ++round) {
        clock.Cover();
        reference.Cover();
        std::this_thread::sleep_for(700ms);
        using namespace std::chrono;
        const auto now = system_clock::now();
        std::this_thread::sleep_until(ceil<seconds>(now) + 30ms);
        clock.Uncover();
        reference.Uncover();
        photograph("uncovered", 300ms, 2);
    }

    std::printf("%d pairs equal, %d taken again\n", pairs, retaken);

    // A close request ends the program within a frame: no later than the every-frame loop,
    // closed at the same moment, ends (with 0.5 s to spare for a loaded machine), and within a
    // second on a quiet one.
    auto closing_clock = std::async(std::launch::async, [&] { return clock.CloseAndTime(); });
    const auto [reference_time, reference_status] = reference.CloseAndTime();
    const auto [clock_time, clock_status] = closing_clock.get();
    ASSERT_TRUE(clock_status.has_value()) << "still running 20 s after the close request";
    ASSERT_TRUE(WIFEXITED(*clock_status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*clock_status), 0) << Slurp(clock.ErrPath());
    ASSERT_TRUE(reference_status.has_value());
    EXPECT_LE(clock_time, std::max<std::chrono::milliseconds>(1000ms, reference_time + 500ms))
        << "the every-frame loop took " << reference_time.count() << " ms";
}

// The clock's end once its display is lost: status 1 within a few seconds, and one line starting
// with `start` alone on standard error (`err`), not Xlib's report of several lines.
void ExpectEndedWithOneLine(pid_t pid, const std::string& err, const std::string& start) {
    const auto status = WaitFor(pid, 10s);
    if (!status) KillIfRunning(pid);
    ASSERT_TRUE(status.has_value()) << "still running with its display lost";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string message = Slurp(err);
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

// xdotool's windowclose destroys the window, as a careless window manager or user might.
TEST_F(ClockOnScreen, AWindowDestroyedUnderItEndsTheClockWithOneLine) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << "no window; see " << OutputPath("e2e_tocklet.err");
    // The window is mapped before the clock has made its drawing context; once the dial is on
    // screen, the frame loop is running and presents into the window.
    ASSERT_TRUE(MarkSeenAt(window, 270, "e2e_before_destroy.png"));
    ASSERT_EQ(RunToEnd({"xdotool", "windowclose", window}, env_), 0);
    ExpectEndedWithOneLine(pid_, OutputPath("e2e_tocklet.err"),
                           // The X error named depends on which request met the destroyed window
                           // first (BadDrawable, GLXBadDrawable).
                           "tocklet: lost the display: it refused a request for the window (");
    pid_ = -1;
}

// An X error about a window not the clock's own (here: the source window of a drag and drop
// that is gone when the clock asks it for its data types) is one line on standard error; the
// clock goes on showing the time and still closes on request.
TEST_F(ClockOnScreen, AnXErrorAboutAnotherWindowLeavesItRunning) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << "no window; see " << OutputPath("e2e_tocklet.err");
    ASSERT_TRUE(MarkSeenAt(window, 270, "e2e_before_error.png"));
    ASSERT_EQ(RunToEnd({SEND_CLOSE_EXE, "--drag-from-gone-window", window}, env_), 0);
    EXPECT_FALSE(WaitFor(pid_, 1500ms).has_value())
        << "ended by the error: " << Slurp(OutputPath("e2e_tocklet.err"));
    const std::string message = Slurp(OutputPath("e2e_tocklet.err"));
    EXPECT_EQ(message.rfind("tocklet: the X server refused a request (BadWindow", 0), 0u)
        << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    EXPECT_TRUE(MarkSeenAt(window, 270, "e2e_after_error.png"));

    ASSERT_EQ(RunToEnd({SEND_CLOSE_EXE, window}, env_), 0);
    const auto status = WaitFor(pid_, 20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after the close request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The clock on a display whose server is killed while it runs.
class ClockLosingItsDisplay : public ClockOnScreen {
  protected:
    void KillServer() { display_.Stop(); }
};

TEST_F(ClockLosingItsDisplay, EndsWithOneLineWhenTheServerGoes) {
    const std::string window = StartClock();
    ASSERT_FALSE(window.empty()) << "no window; see " << OutputPath("e2e_tocklet.err");
    // Once the dial is on screen the frame loop is running; the server then goes away under it.
    ASSERT_TRUE(MarkSeenAt(window, 270, "e2e_before_server_ends.png"));
    KillServer();
    ExpectEndedWithOneLine(
        pid_, OutputPath("e2e_tocklet.err"),
        "tocklet: lost the display: the connection to the X server was closed\n");
}

TEST(ClockWithoutDisplay, SaysWhyOnOneLineAndFails) {
    const std::string err = OutputPath("e2e_nodisplay.err");
    const pid_t pid =
        Spawn({TOCKLET_EXE},
              ClockEnvironment({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}),
              {"/dev/null", err});
    ASSERT_GT(pid, 0);
    const auto status = WaitFor(pid, 10s);
    if (!status) KillIfRunning(pid);
    ASSERT_TRUE(status.has_value()) << "hangs without a display";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string message = Slurp(err);
    EXPECT_EQ(message.rfind("tocklet: cannot open the window: ", 0), 0u) << message;
    EXPECT_NE(message.find("SDL: "), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
}

}  // namespace
