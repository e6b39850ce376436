// The pointer tracker: once per frame it turns the platform's polled mouse state into a
// snapshot that every reader of that frame sees alike: position and movement, for each button
// whether it is held, went down, went up or went down as a double click, and the wheel.
//
// Buttons are numbered 1 (left), 2 (right) and 3 (middle); the per-button arrays are indexed by
// that number, and their element 0 is unused. Times are values of the millisecond tick counter,
// which wraps; differences of two times are taken as int32_t(uint32_t(later) - uint32_t(earlier)).
#pragma once

#include <cstdint>

namespace tocklet {

// What the tracker reads of the platform at one update.
struct InputSnapshot {
    uint32_t time = 0;               // millisecond tick counter
    int32_t x = 0, y = 0;            // pointer position in window pixels
    int32_t buttons[3] = {0, 0, 0};  // held state (1 or 0) of buttons 1, 2 and 3
    int32_t wheel = 0;               // accumulated notches, growing away from the user
};

// Pointer position at the last update, in window pixels (not moved by the drawing origin).
extern int32_t PointerX, PointerY;
// 1 while the button is held.
extern int32_t ButtonDown[4];
// 1 if the button was held at the previous update and is not now.
extern int32_t ButtonReleased[4];
// 1 if the button was not held at the previous update and is now.
extern int32_t ButtonPressed[4];
// Updates since the last one that saw any button released (0 on that update).
extern int32_t FramesSinceRelease;
// Pointer position at the last update at which no button was held: where a drag started.
extern int32_t RestX, RestY;
// New position minus the position of the previous update.
extern int32_t PointerDX, PointerDY;
// Wheel position at the previous update minus the new one: negative when turned away from the
// user.
extern int32_t WheelDelta;
// Wheel position read at the last update.
extern int32_t WheelPosition;
// Wheel position kept for the next update (equal to WheelPosition after every update).
extern int32_t WheelPrevious;
// 1 if the button went down at this update within DoubleClickTime of its remembered press.
extern int32_t ButtonDoubleClicked[4];
// Double-click window in milliseconds (inclusive); 320 at start, callers may change it.
extern int32_t DoubleClickTime;
// Tick time of each button's remembered press.
extern int32_t LastPressTime[4];

// Rewrites the snapshot from one reading of the platform. A press counts as a double click
// when it comes at most DoubleClickTime after the button's remembered press; the remembered
// press is replaced only by a press that is not a double click, so a third quick press is a
// double click too. The first update compares against the initial values: a button held at
// start reports a press, and the movement equals the position.
void UpdatePointer(const InputSnapshot& input);

// Does what `count` more updates reading the same position, buttons and wheel as the last one
// would do, whatever their times: the movement and wheel deltas become 0, no button is pressed,
// released or double-clicked, and FramesSinceRelease counts every one of them. A loop that
// sleeps while its input stands still calls this for the updates it left out. Nothing happens
// for a count of 0 or less.
void RepeatLastPointerUpdate(int32_t count);

// Reads the tick counter and the window's pointer state once and updates the snapshot from
// them. Needs the window layer; with no window open the pointer reads as (0, 0) with nothing
// held.
void UpdatePointer();

// The platform reading that UpdatePointer() uses: the tick counter, then the pointer
// position, the three buttons and the wheel as the window layer last saw them.
InputSnapshot ReadInputSnapshot();

// 1 if the snapshot position lies in the rectangle: x <= PointerX < x + width and
// y <= PointerY < y + height; otherwise 0 (always 0 for a zero or negative size).
int PointerInArea(int32_t x, int32_t y, int32_t width, int32_t height);

// Puts every global above back to its initial value (all 0, DoubleClickTime 320).
void ResetPointer();

}  // namespace tocklet
