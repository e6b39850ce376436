// The clock face and its frame loop: a dial of 61 ticks and three hands drawn as lines through
// the 2D layer (platform/draw2d.h), turned by dragging with the mouse.
//
// Angles are in degrees, 0 pointing right and growing clockwise on screen (y grows downward);
// drawing coordinates are relative to the drawing origin, which the loop puts at the window
// centre.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "tocklet/app/pointer.h"
#include "tocklet/time/timestamp.h"

namespace tocklet {

// Rotation added to every tick and hand angle, in degrees; positive turns the face clockwise.
// 0 at start, kept between frames, never wrapped into a range.
extern double DialRotation;

// Outer radius of every tick and length of the second hand, in pixels.
inline constexpr int DIAL_RADIUS = 192;

// Inner radius of tick i (0..60, at angle 6 * i before rotation): 144 for the 12 o'clock mark
// (i = 45), 163 for the other quarter marks, 178 for the hour marks, 187 for the minute marks.
int TickInnerRadius(int i);

// Hand angles for a time, with the rotation added. The hour hand uses the 24-hour hour alone
// and the minute hand the minute alone, so both jump.
struct HandAngles {
    double second = 0, minute = 0, hour = 0;
};
HandAngles HandAnglesFor(const timestamp& time, double rotation);
// With `smooth`, the hour hand also moves with the minutes and the minute hand with the
// seconds (03:30 puts the hour hand half-way between 3 and 4); the second hand keeps its steps.
HandAngles HandAnglesFor(const timestamp& time, double rotation, bool smooth);

// How the face is drawn beyond its time and rotation.
struct FaceStyle {
    double scale = 1;     // every radius and length is multiplied by it
    bool smooth = false;  // HandAnglesFor's smooth hands
    bool seconds = true;  // the second hand is drawn
};

// Turns the dial from the pointer snapshot (app/pointer.h): while the left button is held the
// 12 o'clock mark points from the window centre (256, 256) at the pointer; otherwise, while the
// right button is held, the dial turns by half a degree per pixel dragged right or up; otherwise
// nothing changes.
void TurnDial();
// TurnDial about a window centre of (cx, cy) instead of (256, 256).
void TurnDial(double cx, double cy);

// Where and how large the dial is drawn in a window of width by height pixels: about the centre
// (cx, cy), half of each side truncated, with every length scaled by min(width, height) / 512,
// lines floor(scale) pixels wide (at least 1) and the caption's font at max(1, floor(scale)) so
// that its pixels stay whole. At 512 by 512 this is the dial as it always was.
struct DialGeometry {
    int cx = 256, cy = 256;
    double scale = 1;
    int line_width = 1;
    int caption_scale = 1;
};
DialGeometry DialGeometryFor(int width, int height);

// The caption's top below the dial's centre in a window `height` pixels tall, for a caption
// `text_height` pixels tall at scale 1: CAPTION_TOP scaled, raised where the window is too short
// for the whole caption below it.
int32_t CaptionTopFor(const DialGeometry& g, int height, int32_t text_height);

// Draws the 61 ticks in white and then the second, minute and hour hands in their colours, as
// one-pixel lines around the drawing origin. Leaves the drawing colour at the hour hand's red.
void DrawClockFace(const timestamp& time, double rotation);
// DrawClockFace in a style (the default style draws the face above).
void DrawClockFace(const timestamp& time, double rotation, const FaceStyle& style);

// The short name of TZ's zone at the local time `local` ("CET" in winter, "CEST" in summer), as
// the C library gives it, or "" when it has none.
std::u16string ZoneAbbreviation(const timestamp& local);

// Called after each frame, once the frame is on screen if it was drawn; returning false ends the
// loop as a close request does.
using FrameHook = std::function<bool()>;

// What a frame shows: the time to the second and the dial's rotation. Two frames with equal
// states draw the same pixels.
struct FaceState {
    int32_t hour = 0, minute = 0, second = 0;
    double rotation = 0;
    bool operator==(const FaceState&) const = default;
};
FaceState FaceStateOf(const timestamp& time, double rotation);
// The state of a face that shows no seconds: its second is always 0.
FaceState FaceStateOf(const timestamp& time, double rotation, bool seconds);

// Whether a frame must be drawn and presented: the first one (nothing `shown` yet), one whose
// state differs from the last drawn, every frame while a pointer button is held, and one after
// the system asked for the window to be drawn again (`exposed`).
bool FrameNeedsDrawing(const std::optional<FaceState>& shown, const FaceState& now,
                       bool button_held, bool exposed);

// How the loop waits after a frame. While a button is held or the input moved since the last
// frame, it keeps the 60-a-second pace (KEEP_PACE): the tracker sees the pointer every frame as
// it always has. Otherwise nothing can change the picture but the clock and the window system,
// so it sleeps on the window's events for `to_next_second` milliseconds (at least 1).
inline constexpr int KEEP_PACE = -1;
int FrameWait(bool button_held, bool input_moved, int to_next_second);

// Milliseconds from `now` (a reading of the system clock, in milliseconds since the epoch) until
// the local time shows a second after `shown`: just past the next second boundary, or 1 when
// `now` already lies in another second than the one shown, so that the loop looks again at once
// (the clock it reads may turn a tick later than the system clock).
int MillisecondsToNextSecond(const FaceState& shown, int64_t now_ms);
// The same for a face without seconds: until just past the next minute boundary, or 1 when the
// local time at `now` already shows another hour or minute than `shown`.
int MillisecondsToNextMinute(const FaceState& shown, int64_t now_ms);

// How many tracker updates the 60-a-second loop would have made between two updates
// `elapsed_ms` apart, leaving out the later one: 0 for a frame that kept the pace.
int32_t UpdatesSkipped(int32_t elapsed_ms);

// What the frame loop asks of the machine: the window layer in the program, a fake in tests.
class ClockPlatform {
  public:
    virtual ~ClockPlatform() = default;
    // Opens the 512 by 512 window titled "Tocklet" and installs its drawing back end; throws
    // WindowError when it cannot.
    virtual void Open() = 0;
    // One reading of the tick counter and the pointer for the tracker.
    virtual InputSnapshot ReadInput() = 0;
    // The current time of day.
    virtual timestamp Now() = 0;
    // Milliseconds until the time of day shows a second after the one in `shown`
    // (MillisecondsToNextSecond on the system clock).
    virtual int ToNextSecond(const FaceState& shown) = 0;
    // Milliseconds until the time of day shows a minute after the one in `shown`
    // (MillisecondsToNextMinute on the system clock).
    virtual int ToNextMinute(const FaceState& shown);
    // True once after the system asked for the window to be drawn again.
    virtual bool Exposed() = 0;
    // Shows the frame drawn, paced to 60 frames a second.
    virtual void Present() = 0;
    // Waits for the frame slot that Present would wait for, showing nothing.
    virtual void KeepPace() = 0;
    // True when the loop must end: the window was asked to close.
    virtual bool CloseRequested() = 0;
    // Pauses between frames.
    virtual void Sleep(int milliseconds) = 0;
    // Sleeps until an event reaches the window or the time runs out.
    virtual void WaitForEvent(int milliseconds) = 0;
    // The drawing area's size in pixels, read every frame: the window may be resized.
    virtual int Width() { return 512; }
    virtual int Height() { return 512; }
    // True when every frame must be drawn, as a reference for tests of the loop that skips
    // frames: the loop then draws, presents and sleeps every frame.
    virtual bool DrawsEveryFrame() { return false; }
    // Closes the window.
    virtual void Close() = 0;
};

// The program on `platform`: opens the window, reads the built-in font and runs the frame loop
// (pointer, dial, one reading of the time, then when FrameNeedsDrawing says so clear, face,
// caption and present), the time caption under the dial, until the window is asked to close,
// after the frame in progress has been shown. Between frames it sleeps 10 ms, or waits on the
// window's events as FrameWait says; after such a wait the tracker is told of the updates it
// missed (RepeatLastPointerUpdate), so that it counts as the every-frame loop does. Returns the
// exit code, 0. Lets the platform's WindowError through, and throws std::runtime_error (after
// closing the window, before the first frame) when the built-in font cannot be read.
int RunClock(ClockPlatform& platform);

struct ClockOptions;
// RunClock on `platform` with the face, caption and font the options ask for; with no second
// hand the loop waits for the next minute instead of the next second.
int RunClock(ClockPlatform& platform, const ClockOptions& options);

// RunClock on the window layer (platform/window.h), with `after_present` asked after each frame
// whether to go on.
int RunClock(const FrameHook& after_present = nullptr);

// RunClock on the window layer with the command line's `options`: the window resizable from
// the size they ask for, never below MIN_WINDOW_SIDE square, kept on top or without a frame as
// asked, in the time zone asked for (TZ is set to it for the whole program).
int RunClock(const ClockOptions& options, const FrameHook& after_present = nullptr);

}  // namespace tocklet
