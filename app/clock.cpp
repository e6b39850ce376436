#include "tocklet/app/clock.h"

#include <cmath>
#include <numbers>

#include "tocklet/app/caption.h"
#include "tocklet/app/pointer.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/ticks.h"
#include "tocklet/platform/window.h"

namespace tocklet {

double DialRotation = 0;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

double CosDeg(double a) {
    return std::cos(a * kDegree);
}
double SinDeg(double a) {
    return std::sin(a * kDegree);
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

HandAngles HandAnglesFor(const timestamp& time, double rotation) {
    HandAngles h;
    h.second = static_cast<double>(time.second) / 60 * 360 - 90 + rotation;
    h.minute = static_cast<double>(time.minute) / 60 * 360 - 90 + rotation;
    h.hour = static_cast<double>(time.hour) / 12 * 360 - 90 + rotation;
    return h;
}

void TurnDial() {
    if (ButtonDown[1] != 0) {
        // atan2(0, 0) is 0, so the pointer on the centre turns the mark to the left (-90).
        DialRotation = std::atan2(256.0 - PointerY, 256.0 - PointerX) / kDegree - 90;
    } else if (ButtonDown[2] != 0) {
        DialRotation = DialRotation + (static_cast<double>(PointerDX) - PointerDY) * 0.5;
    }
}

void DrawClockFace(const timestamp& time, double rotation) {
    SetDrawingColour(255, 255, 255);
    for (int i = 0; i <= 60; ++i) {
        // The class of a tick follows its place on the face, so the short mark turns with it.
        RadialLine(6.0 * i + rotation, TickInnerRadius(i), DIAL_RADIUS);
    }
    const HandAngles h = HandAnglesFor(time, rotation);
    SetDrawingColour(0, 64, 255);
    RadialLine(h.second, 0, DIAL_RADIUS);
    SetDrawingColour(0, 255, 0);
    RadialLine(h.minute, 0, DIAL_RADIUS * 0.75);
    SetDrawingColour(255, 0, 0);
    RadialLine(h.hour, 0, DIAL_RADIUS * 0.5);
}

int RunClock(ClockPlatform& platform) {
    // The tracker and the timestamp unit start from their static initial values; the built-in
    // font must be openable before anything reads it.
    RegisterClockFontResource();
    platform.Open();
    SetDrawingOrigin(256, 256);
    try {
        LoadClockFont();
    } catch (...) {
        // No caption, no clock: stop before the first frame.
        platform.Close();
        throw;
    }

    for (;;) {
        UpdatePointer(platform.ReadInput());
        ClearFrame();
        TurnDial();
        // One reading of the clock serves the whole frame.
        const timestamp now = platform.Now();
        DrawClockFace(now, DialRotation);
        DrawCaption(now);

        platform.Present();
        // A close request that came during the frame ends the program once that frame is on
        // screen.
        if (platform.CloseRequested()) break;
        platform.Sleep(10);
    }
    platform.Close();
    return 0;
}

namespace {

class WindowPlatform final : public ClockPlatform {
  public:
    explicit WindowPlatform(const FrameHook& after_present) : after_present_(after_present) {}
    void Open() override {
        SetAppTitle("Tocklet");
        OpenWindow(512, 512, 0, 60, 0);
    }
    InputSnapshot ReadInput() override { return ReadInputSnapshot(); }
    timestamp Now() override { return timestamp::now(); }
    void Present() override { PresentFrame(-1); }
    bool CloseRequested() override {
        return tocklet::CloseRequested() || (after_present_ && !after_present_());
    }
    void Sleep(int milliseconds) override { SleepMs(milliseconds); }
    void Close() override { CloseWindow(); }

  private:
    FrameHook after_present_;
};

}  // namespace

int RunClock(const FrameHook& after_present) {
    WindowPlatform platform(after_present);
    return RunClock(platform);
}

}  // namespace tocklet
