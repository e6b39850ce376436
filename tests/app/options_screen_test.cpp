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

#include "app/processes.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tocklet::testing;

// Instants the tests show, in UTC: 2026-12-19 at 16:47:21, 10:10:33 and 03:30:00.
const char* const AFTERNOON = "1797698841";
const char* const TEN_TEN = "1797675033";
const char* const HALF_PAST_THREE = "1797651000";

const char* const FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Runs argv to its end, its messages kept with the suite's others.
int RunLogged(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              std::string* out = nullptr) {
    return RunToEnd(argv, env, out, OutputPath("options_screen.err"));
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
    if (RunLogged({"identify", "-format", "%w %h", path}, {}, &size) != 0) return p;
    std::sscanf(size.c_str(), "%d %d", &p.width, &p.height);
    const std::string raw = OutputPath("options_screen.rgb");
    if (RunLogged({"convert", path, "-depth", "8", "rgb:" + raw}, {}) != 0) return {};
    const std::string bytes = Slurp(raw);
    if (bytes.size() != static_cast<std::size_t>(p.width) * p.height * 3) return {};
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        p.rgb.push_back((uint32_t(uint8_t(bytes[i])) << 16) |
                        (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]));
    }
    return p;
}

// Which pixels are lit, cropped to the box around them: a picture of text that compares
// equal to another of the same text in the same font at the same scale, wherever each lies.
struct Mask {
    int width = 0, height = 0;
    std::vector<bool> lit;
    int x = 0, y = 0;  // where the box's top left corner lies in the picture
    bool operator==(const Mask& o) const {
        return width == o.width && height == o.height && lit == o.lit;
    }
};

// The lit pixels of `p` at and below row `top`, each one `scale` times smaller.
Mask MaskOf(const std::vector<bool>& lit, int width, int height, int top) {
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = top; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (lit[static_cast<std::size_t>(y) * width + x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    Mask m;
    if (x1 < 0) return m;
    m.width = x1 - x0 + 1;
    m.height = y1 - y0 + 1;
    m.x = x0;
    m.y = y0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            m.lit.push_back(lit[static_cast<std::size_t>(y) * width + x]);
    return m;
}

Mask CaptionOf(const Picture& p, int top) {
    std::vector<bool> lit;
    for (uint32_t v : p.rgb)
        lit.push_back(v != 0);
    return MaskOf(lit, p.width, p.height, top);
}

// What `tocklet-font render FONT TEXT` draws, its pixels blown up `scale` times; `width` is
// given the canvas's width, the text's advance.
Mask Rendered(const std::string& font, const std::string& text, int scale, int* width) {
    const std::string png = OutputPath("options_rendered.png");
    const std::string alpha = OutputPath("options_rendered.gray");
    if (RunLogged({TOCKLET_FONT_TOOL, "render", font, text, png, "--force"}, {}) != 0) return {};
    const Picture size = ReadPicture(png);
    if (RunLogged({"convert", png, "-alpha", "extract", "-depth", "8", "gray:" + alpha}, {}) != 0)
        return {};
    const std::string bytes = Slurp(alpha);
    const int w = size.width * scale, h = size.height * scale;
    *width = w;
    std::vector<bool> lit;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lit.push_back(uint8_t(bytes.at(static_cast<std::size_t>(y / scale) * size.width +
                                           x / scale)) >= 128);
    return MaskOf(lit, w, h, 0);
}

// One Xvfb server for the whole suite, on the display number it picks.
class Screen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new VirtualDisplay("1700x1700x24", OutputPath("options_screen_xvfb.log"));
        display_ = server_->name();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start (script/setup installs it)";
        if (!fs::exists(FAKETIME_LIBRARY)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << FAKETIME_LIBRARY << " is missing";
            GTEST_SKIP() << FAKETIME_LIBRARY << " is missing (script/setup installs libfaketime)";
        }
    }

    // The clock run with `args` while the wall clock stands at `time` (seconds since the epoch,
    // so that it means one instant in every zone; TZ is UTC), photographed once its first frame
    // is up; the window's id in `window` when asked for.
    Picture Shoot(const std::vector<std::string>& args, const std::string& time,
                  const std::string& name, std::string* window = nullptr,
                  const std::map<std::string, std::string>& extra = {}) {
        std::vector<std::string> argv{TOCKLET_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = {
            {"DISPLAY", display_}, {"SDL_VIDEODRIVER", ""}, {"TZ", "UTC"},
            {"FAKETIME", time},    {"FAKETIME_FMT", "%s"},  {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
        env.insert(extra.begin(), extra.end());
        const char* preload = std::getenv("LD_PRELOAD");
        env["LD_PRELOAD"] =
            std::string(FAKETIME_LIBRARY) + (preload ? std::string(":") + preload : "");
#ifdef __SANITIZE_ADDRESS__
        env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
#endif
        const pid_t pid = Spawn(argv, env, {"/dev/null", OutputPath("options_screen.err"), true});
        EXPECT_GT(pid, 0);
        Picture shot;
        std::string id;
        for (auto until = std::chrono::steady_clock::now() + 20s;
             pid > 0 && std::chrono::steady_clock::now() < until;) {
            std::string ids;
            if (id.empty() &&
                RunLogged({"xdotool", "search", "--pid", std::to_string(pid)},
                          {{"DISPLAY", display_}}, &ids) == 0 &&
                !ids.empty()) {
                id = ids.substr(0, ids.find('\n'));
            }
            if (!id.empty()) {
                const std::string png = OutputPath("options_" + name + ".png");
                if (RunLogged({"import", "-silent", "-window", id, png}, {{"DISPLAY", display_}}) ==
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
        KillIfRunning(pid);
    }
    void TearDown() override {
        Stop(pid_);
    }

    static std::string display_;
    static VirtualDisplay* server_;
    pid_t pid_ = -1;
};

std::string Screen::display_;
VirtualDisplay* Screen::server_ = nullptr;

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
    const std::string time = TEN_TEN;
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

// The desktop's scale factor sets the size the window opens at, unless --size does.
TEST_F(Screen, TheWindowOpensAtTheDesktopsScale) {
    const struct {
        const char* scale;
        std::vector<std::string> args;
        int side;
    } cases[] = {
        {"2", {}, 1024},  {"3", {}, 1536},  {"2", {"--size", "300"}, 300},
        {"1.5", {}, 512}, {"abc", {}, 512}, {"0", {}, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "GDK_SCALE=" << c.scale << " with " << c.args.size() << " arguments");
        const Picture p = Shoot(c.args, TEN_TEN, "gdk_scale", nullptr, {{"GDK_SCALE", c.scale}});
        EXPECT_EQ(p.width, c.side);
        EXPECT_EQ(p.height, c.side);
    }
}

TEST_F(Screen, AtItsOwnSizeTheDialIsTheOneWithoutOptions) {
    const std::string time = AFTERNOON;
    const Picture plain = Shoot({}, time, "plain");
    ASSERT_EQ(plain.width, 512);
    EXPECT_TRUE(plain == Shoot({"--size", "512"}, time, "size512"));
}

TEST_F(Screen, AResizedWindowRedrawsItsDialAboutTheNewCentre) {
    std::string window;
    Shoot({}, TEN_TEN, "before_resize", &window);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(RunLogged({"xdotool", "windowsize", window, "800", "400"}, {{"DISPLAY", display_}}),
              0);
    Picture p;
    for (int attempt = 0; attempt < 40 && p.width != 800; ++attempt) {
        std::this_thread::sleep_for(100ms);
        const std::string png = OutputPath("options_resized.png");
        if (RunLogged({"import", "-silent", "-window", window, png}, {{"DISPLAY", display_}}) == 0)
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
        RunLogged({"xprop", "-id", window, "WM_NORMAL_HINTS"}, {{"DISPLAY", display_}}, &hints), 0);
    EXPECT_NE(hints.find("minimum size: 128 by 128"), std::string::npos) << hints;
}

// The hands at 03:30: the hour hand half-way to 4 with --smooth (105 degrees from 12
// o'clock), on the 3 without.
TEST_F(Screen, SmoothHandsShowHalfPastThreeHalfWayToFour) {
    const Picture smooth = Shoot({"--smooth"}, HALF_PAST_THREE, "smooth");
    const Picture plain = Shoot({}, HALF_PAST_THREE, "not_smooth");
    ASSERT_EQ(smooth.width, 512);
    for (double r : {40.0, 60.0, 90.0}) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(ShowsAt(smooth, 256.5, 256.5, 105 - 90, r, 0xFF0000));
        EXPECT_FALSE(ShowsAt(smooth, 256.5, 256.5, 0, r, 0xFF0000));
        EXPECT_TRUE(ShowsAt(plain, 256.5, 256.5, 0, r, 0xFF0000));
    }
    // The minute hand points down either way; the second hand up.
    EXPECT_TRUE(ShowsAt(smooth, 256.5, 256.5, 90, 120, 0x00FF00));
    EXPECT_TRUE(ShowsAt(smooth, 256.5, 256.5, -90, 170, 0x0040FF));
}

TEST_F(Screen, WithoutSecondsNoSecondHandIsDrawn) {
    const auto blue = [](const Picture& p) {
        return std::count(p.rgb.begin(), p.rgb.end(), 0x0040FFu);
    };
    const Picture with = Shoot({}, TEN_TEN, "seconds");
    const Picture without = Shoot({"--no-seconds"}, TEN_TEN, "no_seconds");
    ASSERT_EQ(without.width, 512);
    EXPECT_GT(blue(with), 100);
    EXPECT_EQ(blue(without), 0);
    // The rest of the face is there.
    EXPECT_TRUE(ShowsAt(without, 256.5, 256.5, 0, 185, 0xFFFFFF));
}

// The caption is the text that tocklet-font renders in the same font, at the caption's scale,
// centred on the dial with its top CAPTION_TOP scaled below the centre, or higher in a window
// too short for it there.
TEST_F(Screen, TheCaptionWritesTheTimeTheOptionsAskFor) {
    const std::string font = OutputPath("options_caption.ift");
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_EQ(RunLogged({TOCKLET_FONT_TOOL, "import", ttf, font, "--size", "12"}, {}), 0)
        << "script/setup installs fonts-dejavu-core";
    const struct {
        std::vector<std::string> args;
        int side;
        const char* font;
        const char* text;
        int top = 0;  // the text's top row in the window, when not at CAPTION_TOP scaled
    } cases[] = {
        {{}, 512, "builtin", "04:47:21 PM"},
        {{"--24-hour"}, 512, "builtin", "16:47:21"},
        {{"--no-seconds"}, 512, "builtin", "04:47 PM"},
        {{"--zone", "Europe/Paris"}, 512, "builtin", "05:47:21 PM CET"},
        {{"--zone", "America/New_York", "--24-hour", "--no-seconds"}, 512, "builtin", "11:47 EST"},
        {{"--size", "1024", "--smooth", "--zone", "Asia/Tokyo", "--24-hour"},
         1024,
         "builtin",
         "01:47:21 JST"},
        {{"--size", "1600", "--24-hour"}, 1600, "builtin", "16:47:21"},
        {{"--caption-font", font}, 512, font.c_str(), "04:47:21 PM"},
        {{"--caption-font", font, "--size", "1024"}, 1024, font.c_str(), "04:47:21 PM"},
        {{"--size", "160"}, 160, "builtin", "04:47:21 PM", 80 + 73},
        {{"--size", "128", "--24-hour"}, 128, "builtin", "16:47:21", 64 + 57},
    };
    for (const auto& c : cases) {
        std::string args;
        for (const auto& a : c.args)
            args += a + " ";
        SCOPED_TRACE(args);
        std::vector<std::string> argv = c.args;
        const Picture p = Shoot(argv, AFTERNOON, "caption");
        ASSERT_EQ(p.width, c.side);
        const int scale = std::max(1, c.side / 512);
        // Below the dial's edge, so that a caption drawn too high is seen whole.
        const Mask caption = CaptionOf(p, c.side / 2 + 193 * c.side / 512 + 1);
        int advance = 0;
        const Mask expected = Rendered(c.font, c.text, scale, &advance);
        ASSERT_GT(expected.width, 0);
        EXPECT_EQ(caption.width, expected.width);
        EXPECT_EQ(caption.height, expected.height);
        EXPECT_TRUE(caption == expected);
        const int top = c.top != 0 ? c.top : c.side / 2 + 240 * c.side / 512;
        EXPECT_EQ(caption.x, c.side / 2 - advance / 2 + expected.x);
        EXPECT_EQ(caption.y, top + expected.y);
        EXPECT_LE(caption.y + caption.height, c.side);
    }
}

// The acceptance picture: a 1024-pixel dial, radius 384, lines two pixels wide.
TEST_F(Screen, ALargeClockHasALargeDialWithWideLines) {
    const Picture p = Shoot({"--size", "1024", "--smooth", "--zone", "Asia/Tokyo", "--24-hour"},
                            AFTERNOON, "large");
    ASSERT_EQ(p.width, 1024);
    EXPECT_NEAR(FarthestLit(p, 512, 512, 980), 384, 2.0);
    // The 3 o'clock mark, drawn from x = 512 + 0.85 * 384 to 512 + 384 at y = 512, two rows
    // thick.
    int rows = 0;
    for (int y = 505; y <= 519; ++y)
        rows += p.At(870, y) == 0xFFFFFFu;
    EXPECT_EQ(rows, 2);
}

TEST_F(Screen, OnTopAndBorderlessWindowsTellTheWindowManager) {
    const struct {
        std::vector<std::string> args;
        bool above, undecorated;
    } cases[] = {
        {{}, false, false},
        {{"--on-top"}, true, false},
        {{"--borderless"}, false, true},
        {{"--on-top", "--borderless"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " options, above " << c.above);
        std::string window, props;
        Shoot(c.args, TEN_TEN, "window_kind", &window);
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(RunLogged({"xprop", "-id", window}, {{"DISPLAY", display_}}, &props), 0);
        EXPECT_EQ(props.find("_NET_WM_STATE_ABOVE") != std::string::npos, c.above) << props;
        // Motif's hints with the decorations flag set and no decorations.
        EXPECT_EQ(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0") !=
                      std::string::npos,
                  c.undecorated)
            << props;
        Stop(pid_);
        pid_ = -1;
    }
}

// The window as a desktop sees it: the menu entry's class, the installed icon, the program's
// pid, and no owner window that would make it a dialog.
TEST_F(Screen, TheWindowCarriesTheDesktopEntrysClassAndTheInstalledIcon) {
    std::string window, props, icon;
    Shoot({}, TEN_TEN, "identity", &window);
    ASSERT_FALSE(window.empty());
    const std::map<std::string, std::string> env = {{"DISPLAY", display_}};
    ASSERT_EQ(RunLogged({"xprop", "-id", window}, env, &props), 0);
    const std::string entry =
        Slurp(fs::path(TOCKLET_SOURCE_DIR) / "app/org.tocklet.Tocklet.desktop");
    const auto at = entry.find("StartupWMClass=");
    ASSERT_NE(at, std::string::npos);
    const std::string wm_class = entry.substr(at + 15, entry.find('\n', at) - at - 15);
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"" + wm_class + "\", \"" + wm_class + "\""),
              std::string::npos)
        << props;
    EXPECT_EQ(props.find("WM_TRANSIENT_FOR"), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(pid_)), std::string::npos);

    ASSERT_EQ(RunLogged({"xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n",
                         "_NET_WM_ICON"},
                        env, &icon),
              0);
    std::vector<uint32_t> values;
    for (std::size_t i = icon.find('=') + 1; i < icon.size();) {
        char* end = nullptr;
        values.push_back(static_cast<uint32_t>(std::strtoul(icon.c_str() + i, &end, 10)));
        i = static_cast<std::size_t>(end - icon.c_str());
        while (i < icon.size() && (icon[i] == ',' || icon[i] == ' ' || icon[i] == '\n'))
            ++i;
    }
    // Each size as width, height, then its pixels as ARGB: the same as the installed files.
    std::size_t at_icon = 0;
    for (int size : {48, 128}) {
        SCOPED_TRACE(size);
        ASSERT_GE(values.size(), at_icon + 2 + std::size_t(size) * size);
        EXPECT_EQ(values[at_icon], uint32_t(size));
        EXPECT_EQ(values[at_icon + 1], uint32_t(size));
        const std::string png = std::string(TOCKLET_BINARY_DIR) + "/icons/" + std::to_string(size) +
                                "x" + std::to_string(size) + "/org.tocklet.Tocklet.png";
        const std::string raw = OutputPath("options_icon.rgba");
        ASSERT_EQ(RunLogged({"convert", png, "-depth", "8", "rgba:" + raw}, {}), 0);
        const std::string bytes = Slurp(raw);
        ASSERT_EQ(bytes.size(), std::size_t(size) * size * 4);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < std::size_t(size) * size; ++i) {
            const auto b = [&](std::size_t k) { return uint32_t(uint8_t(bytes[i * 4 + k])); };
            const uint32_t argb = b(3) == 0 ? 0 : b(3) << 24 | b(0) << 16 | b(1) << 8 | b(2);
            differ += values[at_icon + 2 + i] != argb;
        }
        EXPECT_EQ(differ, 0u);
        at_icon += 2 + std::size_t(size) * size;
    }
    EXPECT_EQ(values.size(), at_icon);
}

// The software back end shows what the OpenGL one shows, frame for frame, whatever the options.
TEST_F(Screen, BothBackEndsShowTheSamePicture) {
    const struct {
        std::vector<std::string> args;
        const char* time;
    } cases[] = {
        {{}, AFTERNOON},
        {{}, HALF_PAST_THREE},
        {{"--smooth", "--24-hour"}, TEN_TEN},
        {{"--size", "1024", "--smooth", "--zone", "Asia/Tokyo", "--24-hour"}, AFTERNOON},
        {{"--size", "300", "--no-seconds"}, HALF_PAST_THREE},
        {{"--size", "1000"}, TEN_TEN},
    };
    for (const auto& c : cases) {
        std::vector<std::string> gl = c.args, soft = c.args;
        gl.insert(gl.end(), {"--renderer", "gl"});
        soft.insert(soft.end(), {"--renderer", "software"});
        SCOPED_TRACE(testing::Message() << c.args.size() << " options at " << c.time);
        const Picture a = Shoot(gl, c.time, "renderer_gl");
        const Picture b = Shoot(soft, c.time, "renderer_software");
        ASSERT_GT(a.width, 0);
        EXPECT_EQ(a.width, b.width);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i)
            differ += a.rgb[i] != b.rgb[i];
        EXPECT_EQ(differ, 0u);
    }
}

// Where OpenGL is itself a software renderer (Mesa's llvmpipe on this virtual display), the
// clock draws without it and never loads the driver; asked for OpenGL, it loads it.
TEST_F(Screen, OnASoftwareOpenGLTheClockLeavesTheDriverUnloaded) {
    const auto driver_loaded = [&](const std::vector<std::string>& args) {
        std::string window;
        Shoot(args, TEN_TEN, "driver", &window);
        const std::string maps = Slurp("/proc/" + std::to_string(pid_) + "/maps");
        Stop(pid_);
        pid_ = -1;
        EXPECT_FALSE(maps.empty());
        return maps.find("_dri.so") != std::string::npos ||
               maps.find("libgallium") != std::string::npos ||
               maps.find("libGLX_mesa") != std::string::npos;
    };
    EXPECT_FALSE(driver_loaded({}));
    EXPECT_FALSE(driver_loaded({"--renderer", "software"}));
    EXPECT_TRUE(driver_loaded({"--renderer", "gl"}));
}

}  // namespace
