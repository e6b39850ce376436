#include "tocklet/app/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tocklet/app/caption.h"
#include "tocklet/app/pointer.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/window.h"

namespace tocklet {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The tick class lengths as a person reads them off the face: the 12 o'clock mark is the
// shortest, then the other quarters, the hours and the minutes.
int ExpectedTickLength(int i) {
    if (i == 45) return 144;
    if (i % 15 == 0) return 163;
    if (i % 5 == 0) return 178;
    return 187;
}

struct RecordedLine {
    float x1, y1, x2, y2;
    bool include_end;
    DrawColour colour;
};

struct Recorder : Draw2DBackend {
    std::vector<RecordedLine> lines;
    void Clear() override {}
    void Line(float x1, float y1, float x2, float y2, bool include_end) override {
        lines.push_back({x1, y1, x2, y2, include_end, DrawingColour()});
    }
    void ImageFrame(const Image&, int, float, float) override {}
};

std::vector<RecordedLine> RecordFace(const timestamp& time, double rotation) {
    Recorder r;
    SetDraw2DBackend(&r);
    DrawClockFace(time, rotation);
    SetDraw2DBackend(nullptr);
    return r.lines;
}

// Angle of a line's outer end in degrees, in (-180, 180].
double AngleOf(const RecordedLine& l) {
    return std::atan2(l.y2, l.x2) / kDegree;
}
// The difference of two angles brought into (-180, 180].
double AngleDiff(double a, double b) {
    return std::remainder(a - b, 360.0);
}

bool SameColour(DrawColour c, int r, int g, int b) {
    return c.r == r && c.g == g && c.b == b;
}

TEST(ClockFaceTest, SixtyOneTicksThenThreeHandsAsLinesWithTheirEnds) {
    const double rotation = 37.5;
    const auto lines = RecordFace(timestamp::Create(2026, 12, 15, 15, 25, 40), rotation);
    ASSERT_EQ(lines.size(), 64u);
    for (int i = 0; i <= 60; ++i) {
        SCOPED_TRACE(testing::Message() << "tick " << i);
        const RecordedLine& l = lines[static_cast<std::size_t>(i)];
        EXPECT_TRUE(l.include_end);
        EXPECT_TRUE(SameColour(l.colour, 255, 255, 255));
        EXPECT_NEAR(std::hypot(l.x1, l.y1), ExpectedTickLength(i), 1e-3);
        EXPECT_NEAR(std::hypot(l.x2, l.y2), 192, 1e-3);
        EXPECT_NEAR(AngleDiff(AngleOf(l), 6.0 * i + rotation), 0, 1e-4);
    }
    struct Hand {
        const char* name;
        double angle, length;
        int r, g, b;
    } hands[] = {
        {"second", 40 * 6 - 90 + rotation, 192, 0, 64, 255},
        {"minute", 25 * 6 - 90 + rotation, 144, 0, 255, 0},
        {"hour", 15 * 30 - 90 + rotation, 96, 255, 0, 0},  // the minutes do not move it
    };
    for (int h = 0; h < 3; ++h) {
        SCOPED_TRACE(hands[h].name);
        const RecordedLine& l = lines[61u + static_cast<std::size_t>(h)];
        EXPECT_EQ(l.x1, 0.0f);
        EXPECT_EQ(l.y1, 0.0f);
        EXPECT_TRUE(l.include_end);
        EXPECT_TRUE(SameColour(l.colour, hands[h].r, hands[h].g, hands[h].b));
        EXPECT_NEAR(std::hypot(l.x2, l.y2), hands[h].length, 1e-3);
        EXPECT_NEAR(AngleDiff(AngleOf(l), hands[h].angle), 0, 1e-4);
    }
}

TEST(ClockFaceTest, HourHandAngles) {
    struct Case {
        int hour;
        double angle;
    } cases[] = {{15, 360}, {0, -90}, {12, 270}, {23, 600}, {6, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        EXPECT_DOUBLE_EQ(HandAnglesFor(timestamp::Create(2026, 1, 1, c.hour, 59, 59), 0).hour,
                         c.angle);
    }
    const HandAngles h = HandAnglesFor(timestamp::Create(2026, 1, 1, 0, 30, 15), -400);
    EXPECT_DOUBLE_EQ(h.minute, 180 - 90 - 400.0);
    EXPECT_DOUBLE_EQ(h.second, 90 - 90 - 400.0);
}

TEST(ClockFaceTest, DialFollowsLeftDragsAndTurnsWithRightDrags) {
    struct Step {
        const char* what;
        int32_t x, y;
        int left, right, middle;
        double rotation;
    } steps[] = {
        {"no button: unchanged", 400, 100, 0, 0, 0, 0},
        {"left on the centre: mark points left", 256, 256, 1, 0, 0, -90},
        {"left above the centre", 256, 100, 1, 0, 0, 0},
        {"left right of the centre", 400, 256, 1, 0, 0, 90},
        {"left below the centre: atan2 gives -90, not 270", 256, 300, 1, 0, 0, -180},
        {"released: the rotation stays", 10, 10, 0, 0, 0, -180},
        {"right: +(dx - dy) / 2", 30, 4, 0, 1, 0, -180 + (20 + 6) * 0.5},
        {"right again, dragging left and down", 20, 10, 0, 1, 0, -167 + (-10 - 6) * 0.5},
        {"middle does nothing", 500, 500, 0, 0, 1, -175},
        {"both left and right: the left rule", 256, 100, 1, 1, 0, 0},
    };
    ResetPointer();
    DialRotation = 0;
    uint32_t t = 1000;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        InputSnapshot in;
        in.time = t += 16;
        in.x = s.x;
        in.y = s.y;
        in.buttons[0] = s.left;
        in.buttons[1] = s.right;
        in.buttons[2] = s.middle;
        UpdatePointer(in);
        TurnDial();
        EXPECT_NEAR(DialRotation, s.rotation, 1e-9);
    }
    ResetPointer();
    DialRotation = 0;
}

// Frames drawn by the real OpenGL back end on SDL's offscreen driver and read back.
// A platform and drawing back end that write down, in order, what the frame loop does.
class RecordingPlatform final : public ClockPlatform, public Draw2DBackend {
  public:
    std::vector<std::string> log;
    std::vector<std::vector<RecordedLine>> frame_lines;  // the lines of each frame
    int frames_to_run = 2;
    timestamp time = timestamp::Create(2026, 3, 14, 15, 0, 30);

    void Open() override {
        log.push_back("open");
        SetDraw2DBackend(this);
    }
    InputSnapshot ReadInput() override {
        log.push_back("pointer");
        // The left button held right of the centre: the 12 o'clock mark turns to 3 o'clock.
        InputSnapshot in;
        in.time = 5000;
        in.x = 400;
        in.y = 256;
        in.buttons[0] = 1;
        return in;
    }
    timestamp Now() override {
        log.push_back("now");
        return time;
    }
    void Present() override { log.push_back("present"); }
    bool CloseRequested() override {
        log.push_back("close?");
        return static_cast<int>(frame_lines.size()) >= frames_to_run;
    }
    void Sleep(int) override { log.push_back("sleep"); }
    void Close() override {
        log.push_back("close");
        SetDraw2DBackend(nullptr);
    }

    void Clear() override {
        log.push_back("clear");
        frame_lines.emplace_back();
    }
    void Line(float x1, float y1, float x2, float y2, bool include_end) override {
        // Consecutive lines of one colour are one entry: the ticks, then each hand.
        const DrawColour c = DrawingColour();
        const std::string entry =
            "lines " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        if (log.back() != entry) log.push_back(entry);
        frame_lines.back().push_back({x1, y1, x2, y2, include_end, c});
    }
    void ImageFrame(const Image&, int, float, float) override {
        if (log.back() != "caption") log.push_back("caption");
    }
};

TEST(ClockLoopTest, EachFrameRunsInOrderAndACloseRequestEndsItAfterThePresent) {
    RecordingPlatform platform;
    EXPECT_EQ(RunClock(platform), 0);
    const std::vector<std::string> frame = {
        "pointer",       "clear",         "now",     "lines 255,255,255", "lines 0,64,255",
        "lines 0,255,0", "lines 255,0,0", "caption", "present",           "close?"};
    std::vector<std::string> expected = {"open"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("sleep");
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("close");
    EXPECT_EQ(platform.log, expected);

    // The dial was turned from this frame's pointer before anything was drawn: the first
    // frame's 12 o'clock tick (i = 45) already points along +x, and the hands follow the time
    // the frame read, 15:00:30.
    ASSERT_EQ(platform.frame_lines.size(), 2u);
    const std::vector<RecordedLine>& first = platform.frame_lines[0];
    ASSERT_EQ(first.size(), 64u);
    EXPECT_NEAR(AngleDiff(AngleOf(first[45]), 0), 0, 1e-3);
    EXPECT_NEAR(AngleDiff(AngleOf(first[61]), 180), 0, 1e-3);  // second hand at 30 s
    EXPECT_NEAR(AngleDiff(AngleOf(first[63]), 90), 0, 1e-3);   // hour hand at 15:00

    ResetPointer();
    DialRotation = 0;
    SetCurrentFont(nullptr);
    RegisterClockFontResource();
}

class ClockFrameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        OpenWindow(512, 512, 0, 60, 0);
        SetDrawingOrigin(256, 256);
    }
    static void TearDownTestSuite() { CloseWindow(); }

    static std::shared_ptr<PixelBuffer> Frame(const timestamp& time, double rotation) {
        ClearFrame();
        DrawClockFace(time, rotation);
        return ReadFrame();
    }

    // The colour drawn at radius r along angle a, looking at the pixel under that point and its
    // 8 neighbours (a slanted line may pass next to the exact point). Returns the first one that
    // is not black, or black.
    static uint32_t Near(const PixelBuffer& f, double a, double r) {
        const int cx = static_cast<int>(std::floor(256.5 + std::cos(a * kDegree) * r));
        const int cy = static_cast<int>(std::floor(256.5 + std::sin(a * kDegree) * r));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t p = f.GetPixel(cx + dx, cy + dy) & 0xFFFFFFu;
                if (p != 0) return p;
            }
        return 0;
    }

    // The smallest radius from 100 outward at which white shows along angle a, or -1.
    static int WhiteFrom(const PixelBuffer& f, double a) {
        for (int r = 100; r <= 192; ++r)
            if (Near(f, a, r) == 0xFFFFFFu) return r;
        return -1;
    }
};

TEST_F(ClockFrameTest, TwelveOClockMarkIsTheOnlyShortTickAndTurnsWithTheDial) {
    // 03:25:40: the second hand lies over tick 25 (150 degrees); the others leave ticks bare.
    const timestamp time = timestamp::Create(2026, 12, 15, 3, 25, 40);
    for (double rotation : {0.0, 37.5}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        auto f = Frame(time, rotation);
        for (int i = 0; i <= 60; ++i) {
            if (i == 25) continue;
            SCOPED_TRACE(testing::Message() << "tick " << i);
            EXPECT_NEAR(WhiteFrom(*f, 6.0 * i + rotation), ExpectedTickLength(i), 2);
        }
        EXPECT_EQ(Near(*f, 150 + rotation, 170), 0x0040FFu);  // the second hand over tick 25
    }
    // Turned by 37.5 degrees, nothing is left where the short mark was.
    EXPECT_EQ(WhiteFrom(*Frame(time, 37.5), 270), -1);
}

TEST_F(ClockFrameTest, HandsPointWhereTheirAnglesSay) {
    struct Case {
        const char* what;
        int hour, minute, second;
        double rotation, angle, radius;
        uint32_t rgb;
    } cases[] = {
        {"15:00 hour hand along +x", 15, 0, 0, 0, 0, 50, 0xFF0000},
        {"15:00 hour hand ends at 96", 15, 0, 0, 0, 0, 95, 0xFF0000},
        {"nothing past the hour hand", 15, 0, 0, 0, 0, 110, 0},
        {"minute hand up over the second hand", 15, 0, 0, 0, -90, 100, 0x00FF00},
        {"second hand beyond the minute hand", 15, 0, 0, 0, -90, 170, 0x0040FF},
        {"minute hand at 20 past", 9, 20, 30, 0, 30, 120, 0x00FF00},
        {"minute hand ends at 144", 9, 20, 30, 0, 30, 150, 0},
        {"second hand at half past", 9, 20, 30, 0, 90, 150, 0x0040FF},
        {"second hand covers its tick", 9, 20, 30, 0, 90, 185, 0x0040FF},
        {"hour hand at nine", 9, 20, 30, 0, 180, 60, 0xFF0000},
        {"hour hand turned with the dial", 15, 0, 0, 90, 90, 50, 0xFF0000},
        {"minute hand turned with the dial", 15, 0, 0, 90, 0, 120, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Frame(timestamp::Create(2026, 12, 15, c.hour, c.minute, c.second), c.rotation);
        EXPECT_EQ(Near(*f, c.angle, c.radius), c.rgb) << std::hex << Near(*f, c.angle, c.radius);
    }
    // The hour hand is drawn last, so the centre pixel is red.
    EXPECT_EQ(Frame(timestamp::Create(2026, 1, 1, 15, 0, 0), 0)->GetPixel(256, 256), 0xFFFF0000u);
}

TEST_F(ClockFrameTest, NothingIsDrawnOutsideTheDial) {
    for (double rotation : {0.0, 13.0, -1000.25}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        auto f = Frame(timestamp::Create(2026, 12, 15, 22, 47, 13), rotation);
        int outside = 0, inside = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                if ((f->GetPixel(x, y) & 0xFFFFFFu) == 0) continue;
                if (std::hypot(x - 256, y - 256) > 193.5)
                    ++outside;
                else
                    ++inside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 61 * 5);  // the face is there at all
    }
}

}  // namespace
}  // namespace tocklet
