#include "tocklet/app/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tocklet/app/caption.h"
#include "tocklet/app/options.h"
#include "tocklet/app/pointer.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/raster2d.h"
#include "tocklet/platform/text.h"
#include "tocklet/platform/window.h"

namespace tocklet {
namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;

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
    return std::atan2(l.y2, l.x2) / DEGREE;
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

// One frame of a scripted run: what the platform reads, and what the frame loop then did.
struct ScriptedFrame {
    InputSnapshot input;
    int second = 30;  // of 15:00
    bool exposed = false;
};

InputSnapshot Input(uint32_t time, int32_t x, int32_t y, int left = 0, int right = 0,
                    int32_t wheel = 0) {
    InputSnapshot in;
    in.wheel = wheel;
    in.time = time;
    in.x = x;
    in.y = y;
    in.buttons[0] = left;
    in.buttons[1] = right;
    return in;
}

// A platform and drawing back end that play a script of frames and write down, frame by frame
// and in order, what the frame loop does.
class RecordingPlatform final : public ClockPlatform, public Draw2DBackend {
  public:
    std::vector<ScriptedFrame> script;
    bool every_frame = false;
    std::vector<std::string> frames;                     // one line of words per frame
    std::vector<std::vector<RecordedLine>> frame_lines;  // the lines of each drawn frame
    std::vector<int32_t> frames_since_release;           // the tracker's count at each frame
    std::string opened;

    void Open() override {
        opened += "open";
        SetDraw2DBackend(this);
    }
    InputSnapshot ReadInput() override {
        frames.push_back("pointer");
        return Current().input;
    }
    timestamp Now() override {
        Log("now");
        frames_since_release.push_back(FramesSinceRelease);
        return timestamp::Create(2026, 3, 14, 15, 0, Current().second);
    }
    int ToNextSecond(const FaceState& shown) override {
        EXPECT_EQ(shown.second, Current().second);
        return 640;
    }
    int ToNextMinute(const FaceState& shown) override {
        EXPECT_EQ(shown.second, 0);
        return 42000;
    }
    bool Exposed() override { return Current().exposed; }
    void Present() override { Log("present"); }
    void KeepPace() override { Log("pace"); }
    bool CloseRequested() override {
        Log("close?");
        return frames.size() >= script.size();
    }
    void Sleep(int ms) override { Log("sleep " + std::to_string(ms)); }
    void WaitForEvent(int ms) override { Log("wait " + std::to_string(ms)); }
    bool DrawsEveryFrame() override { return every_frame; }
    void Close() override {
        opened += " close";
        SetDraw2DBackend(nullptr);
    }

    void Clear() override {
        Log("clear");
        frame_lines.emplace_back();
    }
    void Line(float x1, float y1, float x2, float y2, bool include_end) override {
        // Consecutive lines of one colour are one word: the ticks, then each hand.
        const DrawColour c = DrawingColour();
        Log("lines " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        frame_lines.back().push_back({x1, y1, x2, y2, include_end, c});
    }
    void ImageFrame(const Image&, int, float, float) override { Log("caption"); }

  private:
    const ScriptedFrame& Current() const { return script.at(frames.size() - 1); }
    void Log(const std::string& word) {
        std::string& f = frames.back();
        if (f.size() < word.size() || f.compare(f.size() - word.size(), word.size(), word) != 0)
            f += " " + word;
    }
};

// Puts back what a run of the loop changed: the tracker, the dial and the current font.
void ResetAfterRun() {
    ResetPointer();
    DialRotation = 0;
    SetCurrentFont(nullptr);
    RegisterClockFontResource();
}

const std::string DRAWN =
    "clear lines 255,255,255 lines 0,64,255 lines 0,255,0 lines 255,0,0 caption present";

TEST(ClockLoopTest, EachFrameRunsInOrderAndACloseRequestEndsItAfterThePresent) {
    // The left button held right of the centre: the 12 o'clock mark turns to 3 o'clock. With a
    // button held both loops draw every frame and keep the pace.
    for (bool every_frame : {true, false}) {
        SCOPED_TRACE(every_frame ? "every-frame loop" : "loop that skips frames");
        RecordingPlatform platform;
        platform.every_frame = every_frame;
        platform.script = {{Input(5000, 400, 256, 1)}, {Input(5017, 400, 256, 1)}};
        EXPECT_EQ(RunClock(platform), 0);
        EXPECT_EQ(platform.opened, "open close");
        const std::string frame = "pointer now " + DRAWN + " close?";
        EXPECT_EQ(platform.frames, (std::vector<std::string>{frame + " sleep 10", frame}));

        // The dial was turned from this frame's pointer before anything was drawn: the first
        // frame's 12 o'clock tick (i = 45) already points along +x, and the hands follow the
        // time the frame read, 15:00:30.
        ASSERT_EQ(platform.frame_lines.size(), 2u);
        const std::vector<RecordedLine>& first = platform.frame_lines[0];
        ASSERT_EQ(first.size(), 64u);
        EXPECT_NEAR(AngleDiff(AngleOf(first[45]), 0), 0, 1e-3);
        EXPECT_NEAR(AngleDiff(AngleOf(first[61]), 180), 0, 1e-3);  // second hand at 30 s
        EXPECT_NEAR(AngleDiff(AngleOf(first[63]), 90), 0, 1e-3);   // hour hand at 15:00
        ResetAfterRun();
    }
}

TEST(ClockLoopTest, DrawsOnlyWhenThePictureChangesAndSleepsOnEventsWhenNothingMoves) {
    const std::string drawn = "pointer now " + DRAWN + " close?";
    const std::string skipped = "pointer now close?";
    struct Row {
        const char* what;
        ScriptedFrame frame;
        std::string expected;
    } rows[] = {
        {"first frame: drawn; the input counts as moved",
         {Input(1000, 100, 100)},
         drawn + " sleep 10"},
        {"nothing changed: not drawn, waits for the next second",
         {Input(1017, 100, 100)},
         skipped + " wait 640"},
        {"the next second: drawn, then waits again",
         {Input(1657, 100, 100), 31},
         drawn + " wait 640"},
        {"the pointer moved: not drawn but paced",
         {Input(1700, 120, 90), 31},
         "pointer now pace close? sleep 10"},
        {"still again: waits", {Input(1717, 120, 90), 31}, skipped + " wait 640"},
        {"the system exposed the window: drawn",
         {Input(1800, 120, 90), 31, true},
         drawn + " wait 640"},
        {"the right button went down: drawn",
         {Input(1900, 120, 90, 0, 1), 31},
         drawn + " sleep 10"},
        {"held without moving: still drawn", {Input(1917, 120, 90, 0, 1), 31}, drawn + " sleep 10"},
        {"dragged: drawn", {Input(1934, 140, 90, 0, 1), 31}, drawn + " sleep 10"},
        {"released: the picture stays, the pace too",
         {Input(1951, 140, 90), 31},
         "pointer now pace close? sleep 10"},
        {"quiet: waits", {Input(1968, 140, 90), 31}, skipped + " wait 640"},
        {"woken by the wheel: paced",
         {Input(2300, 140, 90, 0, 0, 1), 31},
         "pointer now pace close? sleep 10"},
        {"the close request ends the loop after the frame",
         {Input(2317, 140, 90, 0, 0, 1), 31},
         skipped},
    };
    RecordingPlatform platform;
    for (const Row& r : rows)
        platform.script.push_back(r.frame);
    EXPECT_EQ(RunClock(platform), 0);
    ASSERT_EQ(platform.frames.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(platform.frames[i], rows[i].expected) << rows[i].what;
    // The right drag of 20 pixels turned the dial by 10 degrees, and the frames drawn since show
    // it: the 12 o'clock tick of the last drawn frame.
    const std::vector<RecordedLine>& last = platform.frame_lines.back();
    ASSERT_EQ(last.size(), 64u);
    EXPECT_NEAR(AngleDiff(AngleOf(last[45]), 280), 0, 1e-3);
    ResetAfterRun();
}

// Without seconds the face has no second hand, a new second changes nothing, and the loop
// waits for the next minute.
TEST(ClockLoopTest, WithoutSecondsTheLoopDrawsOnceAMinute) {
    RecordingPlatform platform;
    platform.script = {
        {Input(1000, 100, 100), 30},
        {Input(1017, 100, 100), 31},
        {Input(2017, 100, 100), 59},
    };
    ClockOptions options;
    options.no_seconds = true;
    EXPECT_EQ(RunClock(platform, options), 0);
    ASSERT_EQ(platform.frames.size(), 3u);
    EXPECT_EQ(platform.frames[0],
              "pointer now clear lines 255,255,255 lines 0,255,0 lines "
              "255,0,0 caption present close? sleep 10");
    EXPECT_EQ(platform.frames[1], "pointer now close? wait 42000");
    EXPECT_EQ(platform.frames[2], "pointer now close?");
    ResetAfterRun();
}

TEST(ClockLoopTest, TheTrackerCountsTheFramesSkippedWhileWaiting) {
    // A click, then the loop waits: after a wait of a second the tracker has counted the 60
    // updates the every-frame loop would have made, as if none had been left out.
    RecordingPlatform platform;
    platform.script = {
        {Input(1000, 50, 50, 1)},   // pressed: drawn, paced
        {Input(1017, 50, 50)},      // released: FramesSinceRelease 0, paced
        {Input(1034, 50, 50)},      // still: 1, then a wait
        {Input(2034, 50, 50), 31},  // a second later: 1 + 60
        {Input(2051, 50, 50), 31},  // at once again: one more
    };
    RunClock(platform);
    EXPECT_EQ(platform.frames_since_release, (std::vector<int32_t>{1, 0, 1, 61, 62}));
    EXPECT_EQ(PointerDX, 0);
    EXPECT_EQ(ButtonReleased[1], 0);
    ResetAfterRun();
}

TEST(ClockLoopTest, DecisionsOnDrawingAndWaiting) {
    const FaceState face = FaceStateOf(timestamp::Create(2026, 1, 2, 9, 41, 7), 12.5);
    EXPECT_EQ(face, (FaceState{9, 41, 7, 12.5}));
    struct DrawCase {
        const char* what;
        std::optional<FaceState> shown;
        bool held, exposed, expected;
    } draws[] = {
        {"nothing shown yet", std::nullopt, false, false, true},
        {"the same picture", face, false, false, false},
        {"another second", FaceState{9, 41, 6, 12.5}, false, false, true},
        {"another minute", FaceState{9, 40, 7, 12.5}, false, false, true},
        {"another hour", FaceState{10, 41, 7, 12.5}, false, false, true},
        {"the dial turned", FaceState{9, 41, 7, 12.0}, false, false, true},
        {"a button held", face, true, false, true},
        {"exposed by the system", face, false, true, true},
    };
    for (const DrawCase& c : draws)
        EXPECT_EQ(FrameNeedsDrawing(c.shown, face, c.held, c.exposed), c.expected) << c.what;

    EXPECT_EQ(FrameWait(true, false, 500), KEEP_PACE);
    EXPECT_EQ(FrameWait(false, true, 500), KEEP_PACE);
    EXPECT_EQ(FrameWait(false, false, 500), 500);
    EXPECT_EQ(FrameWait(false, false, 0), 1);  // never a busy loop

    // 60 updates a second: a frame that kept the pace skipped none, a second's wait 59.
    struct SkipCase {
        int32_t elapsed, skipped;
    } skips[] = {{0, 0}, {16, 0}, {17, 0}, {33, 0}, {34, 1}, {1000, 59}, {-5, 0}, {60000, 3599}};
    for (const SkipCase& c : skips)
        EXPECT_EQ(UpdatesSkipped(c.elapsed), c.skipped) << c.elapsed << " ms";
}

TEST(ClockLoopTest, TheWaitEndsJustPastTheNextSecondOfTheTimeShown) {
    // Local time of a known instant, as the loop would have shown it.
    const int64_t base_ms = int64_t{1765000000} * 1000;  // a whole second
    const auto t = static_cast<std::time_t>(base_ms / 1000);
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    const FaceState shown{local.tm_hour, local.tm_min, local.tm_sec, 0};
    struct Case {
        int64_t now_ms;
        int expected;
        const char* what;
    } cases[] = {
        {base_ms, 1001, "at the start of the second"},
        {base_ms + 360, 641, "within it"},
        {base_ms + 999, 2, "at its end"},
        {base_ms + 1000, 1, "the next second began: look again at once"},
        {base_ms - 1, 1, "before the second shown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MillisecondsToNextSecond(shown, c.now_ms), c.expected) << c.what;
}

TEST(ClockFaceTest, SmoothHandsMoveWithTheSmallerUnits) {
    const struct {
        int hour, minute, second;
        double hour_angle, minute_angle;  // from 12 o'clock, clockwise
    } cases[] = {
        {3, 30, 0, 105, 180},
        {15, 30, 0, 465, 180},
        {0, 0, 30, 0.25, 3},
        {11, 59, 59, 359.99166666666667, 359.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        const timestamp t = timestamp::Create(2026, 12, 15, c.hour, c.minute, c.second);
        const HandAngles smooth = HandAnglesFor(t, 10, true);
        EXPECT_NEAR(smooth.hour, c.hour_angle - 90 + 10, 1e-9);
        EXPECT_NEAR(smooth.minute, c.minute_angle - 90 + 10, 1e-9);
        // The second hand keeps its whole-second steps; without smoothing nothing changes.
        EXPECT_EQ(smooth.second, HandAnglesFor(t, 10).second);
        const HandAngles plain = HandAnglesFor(t, 10, false);
        EXPECT_EQ(plain.hour, HandAnglesFor(t, 10).hour);
        EXPECT_EQ(plain.minute, HandAnglesFor(t, 10).minute);
    }
}

// The caption's zone name belongs to the time the frame shows, not to the moment it is drawn.
TEST(ClockOptionsTest, TheZonesShortNameIsTheOneInForceAtTheTimeShown) {
    const char* kept = std::getenv("TZ");
    const std::string kept_tz = kept ? kept : "";
    const struct {
        const char* zone;
        timestamp local;
        const char16_t* name;
    } cases[] = {
        {"Europe/Paris", timestamp::Create(2026, 12, 19, 16, 47, 21), u"CET"},
        {"Europe/Paris", timestamp::Create(2026, 7, 1, 12, 0, 0), u"CEST"},
        {"Europe/Paris", timestamp::Create(2026, 3, 29, 1, 59, 59), u"CET"},
        {"Europe/Paris", timestamp::Create(2026, 3, 29, 3, 0, 0), u"CEST"},
        {"America/New_York", timestamp::Create(2026, 1, 5, 8, 0, 0), u"EST"},
        {"America/New_York", timestamp::Create(2026, 8, 5, 8, 0, 0), u"EDT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << TextToUtf8(c.local.tostring()));
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(ZoneAbbreviation(c.local), c.name);
    }
    if (kept)
        setenv("TZ", kept_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ClockOptionsTest, ZonesAreNamesInTheTzDatabaseOnly) {
    EXPECT_EQ(ZoneFile("Asia/Tokyo"), "/usr/share/zoneinfo/Asia/Tokyo");
    EXPECT_EQ(ZoneFile("UTC"), "/usr/share/zoneinfo/UTC");
    for (const char* name : {"Mars/Olympus", "", "Asia", "Asia/", "/etc/localtime", ":UTC",
                             "../zoneinfo/UTC", "Asia/../UTC", "Asia//Tokyo", "zone.tab"}) {
        EXPECT_EQ(ZoneFile(name), "") << name;
    }
}

TEST(ClockFaceTest, TheDialIsCentredAndScaledByTheShorterSide) {
    const struct {
        int width, height;
        DialGeometry expected;
    } cases[] = {
        {512, 512, {256, 256, 1.0, 1, 1}},
        {300, 300, {150, 150, 300 / 512.0, 1, 1}},
        {1000, 1000, {500, 500, 1000 / 512.0, 1, 1}},
        {1024, 1024, {512, 512, 2.0, 2, 2}},
        {1600, 1537, {800, 768, 1537 / 512.0, 3, 3}},
        {801, 400, {400, 200, 400 / 512.0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const DialGeometry g = DialGeometryFor(c.width, c.height);
        EXPECT_EQ(g.cx, c.expected.cx);
        EXPECT_EQ(g.cy, c.expected.cy);
        EXPECT_DOUBLE_EQ(g.scale, c.expected.scale);
        EXPECT_EQ(g.line_width, c.expected.line_width);
        EXPECT_EQ(g.caption_scale, c.expected.caption_scale);
    }
}

TEST(ClockFaceTest, TheCaptionIsRaisedOnlyWhereTheWindowWouldCutItOff) {
    const struct {
        int width, height, text_height, top;
    } cases[] = {
        {512, 512, 7, 240}, {1024, 1024, 7, 480}, {1600, 1600, 7, 750}, {801, 400, 7, 187},
        {128, 128, 7, 57},  {160, 160, 7, 73},    {200, 160, 7, 73},    {223, 223, 7, 104},
        {224, 224, 7, 105}, {512, 512, 16, 240},  {300, 300, 16, 134},  {128, 128, 20, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.text_height);
        const DialGeometry g = DialGeometryFor(c.width, c.height);
        const int32_t top = CaptionTopFor(g, c.height, c.text_height);
        EXPECT_EQ(top, c.top);
        EXPECT_LE(g.cy + top + c.text_height * g.caption_scale, c.height);
    }
}

TEST(ClockLoopTest, WithoutSecondsTheWaitEndsJustPastTheNextMinute) {
    const int64_t base_ms = int64_t{1765000020} * 1000;  // a whole minute
    const auto t = static_cast<std::time_t>(base_ms / 1000);
    std::tm local{};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    ASSERT_EQ(local.tm_sec, 0);
    const FaceState shown{local.tm_hour, local.tm_min, 0, 0};
    const struct {
        int64_t now_ms;
        int expected;
        const char* what;
    } cases[] = {
        {base_ms, 60001, "at the start of the minute"},
        {base_ms + 25360, 34641, "within it"},
        {base_ms + 59999, 2, "at its end"},
        {base_ms + 60000, 1, "the next minute began: look again at once"},
        {base_ms - 1, 1, "before the minute shown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MillisecondsToNextMinute(shown, c.now_ms), c.expected) << c.what;
    // Without seconds a frame's state keeps its second at 0, so seconds change nothing.
    const timestamp a = timestamp::Create(2026, 12, 15, 3, 4, 5);
    const timestamp b = timestamp::Create(2026, 12, 15, 3, 4, 59);
    EXPECT_EQ(FaceStateOf(a, 0, false), FaceStateOf(b, 0, false));
    EXPECT_NE(FaceStateOf(a, 0, true), FaceStateOf(b, 0, true));
}

// Frames drawn by the real OpenGL back end on SDL's offscreen driver and read back.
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
        const int cx = static_cast<int>(std::floor(256.5 + std::cos(a * DEGREE) * r));
        const int cy = static_cast<int>(std::floor(256.5 + std::sin(a * DEGREE) * r));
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

// The software back end's rasteriser draws every frame of the face and caption exactly as the
// OpenGL back end does, whatever the time, the rotation and the style.
TEST_F(ClockFrameTest, TheSoftwareRasteriserDrawsTheSameFrames) {
    RegisterClockFontResource();
    LoadClockFont();
    const struct {
        int hour, minute, second;
        double rotation;
        bool smooth;
    } cases[] = {
        {0, 0, 0, 0, false},        {3, 25, 40, 0, false},         {15, 7, 9, 0, false},
        {10, 10, 33, 0, true},      {3, 30, 0, 0, true},           {23, 59, 59, 0, false},
        {6, 15, 45, 37.5, false},   {9, 45, 15, -90, false},       {12, 1, 2, 180, true},
        {17, 47, 21, 271.25, true}, {4, 44, 44, 1234.5678, false}, {8, 8, 8, -0.5, true},
    };
    for (int side : {512, 1024, 300, 1000}) {
        // A window of this size for the OpenGL frames; the suite's own comes back after.
        CloseWindow();
        OpenWindow(side, side, 0, 60, 0);
        const DialGeometry g = DialGeometryFor(side, side);
        SetDrawingOrigin(static_cast<float>(g.cx), static_cast<float>(g.cy));
        Draw2DBackend* gl = CurrentDraw2DBackend();
        RasterCanvas canvas(side, side);
        const auto draw = [&](const auto& c) {
            const timestamp t = timestamp::Create(2026, 12, 19, c.hour, c.minute, c.second);
            SetLineWidth(g.line_width);
            DrawClockFace(t, c.rotation, FaceStyle{g.scale, c.smooth, true});
            SetLineWidth(1);
            DrawCaption(t.gettime(), static_cast<int32_t>(CAPTION_TOP * g.scale), g.caption_scale);
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << side << " pixels, " << c.hour << ":" << c.minute
                                            << ":" << c.second << " turned " << c.rotation);
            ClearFrame();
            draw(c);
            const auto expected = ReadFrame();
            SetDraw2DBackend(&canvas);
            canvas.Clear();
            draw(c);
            SetDraw2DBackend(gl);
            const auto got = canvas.ToBuffer();
            int differ = 0;
            std::string where;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    if (expected->GetPixel(x, y) != got->GetPixel(x, y) && ++differ <= 4)
                        where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            EXPECT_EQ(differ, 0) << where;
        }
    }
    CloseWindow();
    OpenWindow(512, 512, 0, 60, 0);
    SetDrawingOrigin(256, 256);
}

// Faces at many rotations in small steps, for each line width and for odd and oblong windows,
// drawn by both back ends: every tick and hand end passes through many positions relative to
// the pixel grid, where a rasteriser's rounding shows.
TEST_F(ClockFrameTest, BothBackEndsAgreeOverRotationSweeps) {
    const struct {
        int width, height, rotations;
    } sizes[] = {
        {512, 512, 300}, {1024, 1024, 160}, {1600, 1600, 40}, {2048, 2048, 40},
        {513, 513, 100}, {301, 301, 100},   {700, 450, 100},
    };
    for (const auto& s : sizes) {
        CloseWindow();
        OpenWindow(s.width, s.height, 0, 60, 0);
        const DialGeometry g = DialGeometryFor(s.width, s.height);
        Draw2DBackend* gl = CurrentDraw2DBackend();
        RasterCanvas canvas(s.width, s.height);
        int frames_differing = 0;
        for (int k = 0; k < s.rotations; ++k) {
            // Steps of 0.3 degrees, through times that move the hands.
            const double rotation = -6.4 + 0.3 * k;
            const timestamp t =
                timestamp::Create(2026, 12, 19, k % 24, (k * 7) % 60, (k * 13) % 60);
            const FaceStyle style{g.scale, k % 3 == 0, k % 2 == 0};
            const auto draw = [&] {
                SetDrawingOrigin(static_cast<float>(g.cx), static_cast<float>(g.cy));
                SetLineWidth(g.line_width);
                DrawClockFace(t, rotation, style);
                SetLineWidth(1);
            };
            ClearFrame();
            draw();
            const auto expected = ReadFrame();
            SetDraw2DBackend(&canvas);
            canvas.Clear();
            draw();
            SetDraw2DBackend(gl);
            const auto got = canvas.ToBuffer();
            std::string where;
            int differ = 0;
            for (int y = 0; y < s.height; ++y) {
                if (std::memcmp(expected->Row(y), got->Row(y), std::size_t(s.width) * 4) == 0)
                    continue;
                for (int x = 0; x < s.width; ++x)
                    if (expected->GetPixel(x, y) != got->GetPixel(x, y) && ++differ <= 3)
                        where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
            if (differ != 0 && ++frames_differing <= 3)
                ADD_FAILURE() << s.width << "x" << s.height << " turned " << rotation << ": "
                              << differ << " pixels differ:" << where;
        }
        EXPECT_EQ(frames_differing, 0) << s.width << "x" << s.height;
    }
    CloseWindow();
    OpenWindow(512, 512, 0, 60, 0);
    SetDrawingOrigin(256, 256);
}

}  // namespace
}  // namespace tocklet
