// The clock face and its frame loop: a dial of 61 ticks and three hands drawn as lines through
// the 2D layer (platform/draw2d.h), turned by dragging with the mouse.
//
// Angles are in degrees, 0 pointing right and growing clockwise on screen (y grows downward);
// drawing coordinates are relative to the drawing origin, which the loop puts at the window
// centre.
#pragma once

#include <functional>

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

// Turns the dial from the pointer snapshot (app/pointer.h): while the left button is held the
// 12 o'clock mark points from the window centre (256, 256) at the pointer; otherwise, while the
// right button is held, the dial turns by half a degree per pixel dragged right or up; otherwise
// nothing changes.
void TurnDial();

// Draws the 61 ticks in white and then the second, minute and hour hands in their colours, as
// one-pixel lines around the drawing origin. Leaves the drawing colour at the hour hand's red.
void DrawClockFace(const timestamp& time, double rotation);

// Called after each frame has been presented; returning false ends the loop as a close request
// does.
using FrameHook = std::function<bool()>;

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
    // Shows the frame drawn, paced to 60 frames a second.
    virtual void Present() = 0;
    // True when the loop must end: the window was asked to close.
    virtual bool CloseRequested() = 0;
    // Pauses between frames.
    virtual void Sleep(int milliseconds) = 0;
    // Closes the window.
    virtual void Close() = 0;
};

// The program on `platform`: opens the window, reads the built-in font and runs the frame loop
// (pointer, clear, dial, one reading of the time, face, caption, present), the time caption
// under the dial, until the window is asked to close, after the frame in progress has been
// shown. Returns the exit code, 0. Lets the platform's WindowError through, and throws
// std::runtime_error (after closing the window, before the first frame) when the built-in
// font cannot be read.
int RunClock(ClockPlatform& platform);

// RunClock on the window layer (platform/window.h), with `after_present` asked after each
// present whether to go on.
int RunClock(const FrameHook& after_present = nullptr);

}  // namespace tocklet
