#include "tocklet/app/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>

#include "tocklet/app/caption.h"
#include "tocklet/app/options.h"
#include "tocklet/app/pointer.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/text.h"
#include "tocklet/platform/ticks.h"
#include "tocklet/platform/window.h"

namespace tocklet {

double DialRotation = 0;

namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;

// The frames a second that the loop keeps while anything moves.
constexpr int FRAME_RATE = 60;

double CosDeg(double a) {
    return std::cos(a * DEGREE);
}
double SinDeg(double a) {
    return std::sin(a * DEGREE);
}

// The factors are single-precision values widened to double: 0.975f is 0.97500002384185791,
// which with the truncation below is what gives each tick class its length.
double TickFactor(double a) {
    if (a == 270) return 0.75f;
    if (std::fmod(a, 90) == 0) return 0.85f;
    if (std::fmod(a, 30) == 0) return 0.93f;
    return 0.975f;
}

void RadialLine(double angle, double inner, double outer) {
    const double c = CosDeg(angle), s = SinDeg(angle);
    DrawLine(static_cast<float>(c * inner), static_cast<float>(s * inner),
             static_cast<float>(c * outer), static_cast<float>(s * outer), true);
}

}  // namespace

int TickInnerRadius(int i) {
    return static_cast<int>(TickFactor(6.0 * i) * DIAL_RADIUS);
}

HandAngles HandAnglesFor(const timestamp& time, double rotation, bool smooth) {
    if (!smooth) return HandAnglesFor(time, rotation);
    HandAngles h;
    h.second = static_cast<double>(time.second) / 60 * 360 - 90 + rotation;
    h.minute = (time.minute + time.second / 60.0) / 60 * 360 - 90 + rotation;
    h.hour = (time.hour + time.minute / 60.0 + time.second / 3600.0) / 12 * 360 - 90 + rotation;
    return h;
}

HandAngles HandAnglesFor(const timestamp& time, double rotation) {
    HandAngles h;
    h.second = static_cast<double>(time.second) / 60 * 360 - 90 + rotation;
    h.minute = static_cast<double>(time.minute) / 60 * 360 - 90 + rotation;
    h.hour = static_cast<double>(time.hour) / 12 * 360 - 90 + rotation;
    return h;
}

void TurnDial() {
    TurnDial(256, 256);
}

void TurnDial(double cx, double cy) {
    if (ButtonDown[1] != 0) {
        // atan2(0, 0) is 0, so the pointer on the centre turns the mark to the left (-90).
        DialRotation = std::atan2(cy - PointerY, cx - PointerX) / DEGREE - 90;
    } else if (ButtonDown[2] != 0) {
        DialRotation = DialRotation + (static_cast<double>(PointerDX) - PointerDY) * 0.5;
    }
}

DialGeometry DialGeometryFor(int width, int height) {
    DialGeometry g;
    g.cx = width / 2;
    g.cy = height / 2;
    g.scale = std::min(width, height) / 512.0;
    g.line_width = std::max(1, static_cast<int>(std::floor(g.scale)));
    g.caption_scale = g.line_width;
    return g;
}

int32_t CaptionTopFor(const DialGeometry& g, int height, int32_t text_height) {
    const auto top = static_cast<int32_t>(CAPTION_TOP * g.scale);
    return std::min(top, height - g.cy - text_height * g.caption_scale);
}

void DrawClockFace(const timestamp& time, double rotation) {
    DrawClockFace(time, rotation, FaceStyle{});
}

void DrawClockFace(const timestamp& time, double rotation, const FaceStyle& style) {
    // At scale 1 every product below is the unscaled value itself, so the dial is unchanged.
    const double radius = DIAL_RADIUS * style.scale;
    SetDrawingColour(255, 255, 255);
    for (int i = 0; i <= 60; ++i) {
        // The class of a tick follows its place on the face, so the short mark turns with it.
        const int inner = static_cast<int>(TickFactor(6.0 * i) * radius);
        RadialLine(6.0 * i + rotation, inner, radius);
    }
    const HandAngles h = HandAnglesFor(time, rotation, style.smooth);
    if (style.seconds) {
        SetDrawingColour(0, 64, 255);
        RadialLine(h.second, 0, radius);
    }
    SetDrawingColour(0, 255, 0);
    RadialLine(h.minute, 0, radius * 0.75);
    SetDrawingColour(255, 0, 0);
    RadialLine(h.hour, 0, radius * 0.5);
}

FaceState FaceStateOf(const timestamp& time, double rotation) {
    // The hands and the caption read nothing else of the time.
    return {time.hour, time.minute, time.second, rotation};
}

FaceState FaceStateOf(const timestamp& time, double rotation, bool seconds) {
    return {time.hour, time.minute, seconds ? time.second : 0, rotation};
}

bool FrameNeedsDrawing(const std::optional<FaceState>& shown, const FaceState& now,
                       bool button_held, bool exposed) {
    return !shown || *shown != now || button_held || exposed;
}

int FrameWait(bool button_held, bool input_moved, int to_next_second) {
    if (button_held || input_moved) return KEEP_PACE;
    return std::max(to_next_second, 1);
}

int MillisecondsToNextSecond(const FaceState& shown, int64_t now_ms) {
    // Floor division, so that times before the epoch split into seconds the same way.
    int64_t seconds = now_ms / 1000;
    if (now_ms % 1000 < 0) --seconds;
    const int into_second = static_cast<int>(now_ms - seconds * 1000);
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr &&
        (local.tm_hour != shown.hour || local.tm_min != shown.minute ||
         local.tm_sec != shown.second)) {
        return 1;
    }
    // One millisecond past the boundary, so that the wake-up finds the new second.
    return 1000 - into_second + 1;
}

int MillisecondsToNextMinute(const FaceState& shown, int64_t now_ms) {
    int64_t minutes = now_ms / 60000;
    if (now_ms % 60000 < 0) --minutes;
    const int into_minute = static_cast<int>(now_ms - minutes * 60000);
    const auto t = static_cast<std::time_t>(minutes * 60 + into_minute / 1000);
    std::tm local{};
    if (localtime_r(&t, &local) != nullptr &&
        (local.tm_hour != shown.hour || local.tm_min != shown.minute)) {
        return 1;
    }
    // Zones are whole minutes from UTC, so local minutes turn with the system clock's.
    return 60000 - into_minute + 1;
}

int ClockPlatform::ToNextMinute(const FaceState& shown) {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    return MillisecondsToNextMinute(shown, now.time_since_epoch().count());
}

int32_t UpdatesSkipped(int32_t elapsed_ms) {
    const int64_t frames = int64_t{elapsed_ms} * FRAME_RATE / 1000;
    return static_cast<int32_t>(std::max<int64_t>(frames - 1, 0));
}

namespace {

bool AnyButtonHeld() {
    return ButtonDown[1] != 0 || ButtonDown[2] != 0 || ButtonDown[3] != 0;
}

// Whether two readings differ in anything the tracker keeps (their times aside).
bool InputMoved(const InputSnapshot& a, const InputSnapshot& b) {
    return a.x != b.x || a.y != b.y || a.wheel != b.wheel || a.buttons[0] != b.buttons[0] ||
           a.buttons[1] != b.buttons[1] || a.buttons[2] != b.buttons[2];
}

}  // namespace

int RunClock(ClockPlatform& platform) {
    return RunClock(platform, ClockOptions{});
}

std::u16string ZoneAbbreviation(const timestamp& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;  // the C library finds whether summer time is in force then
    if (std::mktime(&tm) == std::time_t(-1) || tm.tm_zone == nullptr) return u"";
    return BytesToText(tm.tm_zone);
}

int RunClock(ClockPlatform& platform, const ClockOptions& options) {
    // The tracker and the timestamp unit start from their static initial values; the built-in
    // font must be openable before anything reads it.
    RegisterClockFontResource();
    // No caption, no clock: a font that cannot be read stops the program before any window.
    LoadCaptionFont(options.caption_font);
    platform.Open();
    DialGeometry dial = DialGeometryFor(platform.Width(), platform.Height());
    SetDrawingOrigin(static_cast<float>(dial.cx), static_cast<float>(dial.cy));

    const bool every_frame = platform.DrawsEveryFrame();
    CaptionStyle caption;
    caption.hour24 = options.hour24;
    caption.seconds = !options.no_seconds;
    std::optional<FaceState> shown;           // what the window shows, once drawn
    std::optional<InputSnapshot> last_input;  // the previous frame's reading
    bool waited = false;                      // the last pause was a wait on events
    for (;;) {
        const InputSnapshot input = platform.ReadInput();
        const bool input_moved = !last_input || InputMoved(*last_input, input);
        if (waited && last_input) {
            // The updates the every-frame loop would have made meanwhile all read the input of
            // the last one: nothing came, or the wait would have ended.
            RepeatLastPointerUpdate(UpdatesSkipped(
                static_cast<int32_t>(static_cast<uint32_t>(input.time - last_input->time))));
        }
        last_input = input;
        UpdatePointer(input);
        dial = DialGeometryFor(platform.Width(), platform.Height());
        TurnDial(dial.cx, dial.cy);
        // One reading of the clock serves the whole frame.
        timestamp now = platform.Now();
        // A face without seconds shows the minute's start, so that it changes once a minute
        // even with smooth hands.
        if (options.no_seconds) now.second = 0;
        const FaceState face = FaceStateOf(now, DialRotation, !options.no_seconds);
        const bool held = AnyButtonHeld();
        const bool exposed = platform.Exposed();

        if (every_frame || FrameNeedsDrawing(shown, face, held, exposed)) {
            ClearFrame();
            SetDrawingOrigin(static_cast<float>(dial.cx), static_cast<float>(dial.cy));
            SetLineWidth(dial.line_width);
            DrawClockFace(now, DialRotation, {dial.scale, options.smooth, !options.no_seconds});
            SetLineWidth(1);
            caption.zone = options.zone.empty() ? u"" : ZoneAbbreviation(now);
            const std::u16string text = CaptionText(now, caption);
            DrawCaption(text, CaptionTopFor(dial, platform.Height(), ClockFont->charh),
                        dial.caption_scale);
            platform.Present();
            shown = face;
        } else if (held || input_moved) {
            platform.KeepPace();
        }
        // A close request that came during the frame ends the program once that frame is on
        // screen.
        if (platform.CloseRequested()) break;

        const int wait = every_frame ? KEEP_PACE
                                     : FrameWait(held, input_moved,
                                                 options.no_seconds ? platform.ToNextMinute(face)
                                                                    : platform.ToNextSecond(face));
        waited = wait != KEEP_PACE;
        if (waited) {
            platform.WaitForEvent(wait);
        } else {
            platform.Sleep(10);
        }
    }
    platform.Close();
    return 0;
}

namespace {

class WindowPlatform final : public ClockPlatform {
  public:
    WindowPlatform(const ClockOptions& options, const FrameHook& after_present)
        : options_(options), after_present_(after_present) {}
    void Open() override {
        SetAppTitle("Tocklet");
        WindowSettings settings;
        settings.resizable = true;
        settings.on_top = options_.on_top;
        settings.borderless = options_.borderless;
        settings.renderer = options_.renderer == "gl"         ? Renderer::GL
                            : options_.renderer == "software" ? Renderer::SOFTWARE
                                                              : Renderer::AUTO;
        settings.min_width = settings.min_height = MIN_WINDOW_SIDE;
        const int side = options_.size > 0 ? options_.size : DefaultWindowSide();
        OpenWindow(side, side, FRAME_RATE, settings);
    }
    int Width() override { return WindowWidth(); }
    int Height() override { return WindowHeight(); }
    InputSnapshot ReadInput() override { return ReadInputSnapshot(); }
    timestamp Now() override { return timestamp::now(); }
    int ToNextSecond(const FaceState& shown) override {
        using namespace std::chrono;
        const auto now = time_point_cast<milliseconds>(system_clock::now());
        return MillisecondsToNextSecond(shown, now.time_since_epoch().count());
    }
    bool Exposed() override { return WindowExposed(); }
    void Present() override { PresentFrame(-1); }
    void KeepPace() override { WaitForFrameSlot(-1); }
    bool CloseRequested() override {
        return tocklet::CloseRequested() || (after_present_ && !after_present_());
    }
    void Sleep(int milliseconds) override { SleepMs(milliseconds); }
    void WaitForEvent(int milliseconds) override { tocklet::WaitForEvent(milliseconds); }
    // The end-to-end test and the CPU measurement compare against the loop that draws every
    // frame; nobody else has a reason to ask for it.
    bool DrawsEveryFrame() override {
        const char* v = std::getenv("TOCKLET_TEST_EVERY_FRAME");
        return v != nullptr && *v == '1';
    }
    void Close() override { CloseWindow(); }

  private:
    ClockOptions options_;
    FrameHook after_present_;
};

}  // namespace

int RunClock(const FrameHook& after_present) {
    return RunClock(ClockOptions{}, after_present);
}

int RunClock(const ClockOptions& options, const FrameHook& after_present) {
    if (!options.zone.empty()) {
        // The whole program keeps this zone's time: the face, the caption and the waits.
        setenv("TZ", options.zone.c_str(), 1);
        tzset();
    }
    WindowPlatform platform(options, after_present);
    return RunClock(platform, options);
}

}  // namespace tocklet
