/*
 * Keeps the pointer snapshot in globals and derives each frame's changes by comparing a new
 * reading with the values left by the previous one. Every update therefore depends on the one
 * before it, and the old values must be used before they are overwritten. The globals have no
 * locking.
 */
#include "tocklet/app/pointer.h"

#include <algorithm>
#include <iterator>

#include "tocklet/platform/numeric.h"

namespace tocklet {

int32_t PointerX = 0, PointerY = 0;
int32_t ButtonDown[4] = {0, 0, 0, 0};
int32_t ButtonReleased[4] = {0, 0, 0, 0};
int32_t ButtonPressed[4] = {0, 0, 0, 0};
int32_t FramesSinceRelease = 0;
int32_t RestX = 0, RestY = 0;
int32_t PointerDX = 0, PointerDY = 0;
int32_t WheelDelta = 0;
int32_t WheelPosition = 0;
int32_t WheelPrevious = 0;
int32_t ButtonDoubleClicked[4] = {0, 0, 0, 0};
int32_t DoubleClickTime = 320;
int32_t LastPressTime[4] = {0, 0, 0, 0};

void UpdatePointer(const InputSnapshot& input) {
    const auto now = static_cast<int32_t>(input.time);
    // Subtracting -1 counts this update; a release found below sets the count back to 0.
    FramesSinceRelease = WrapSub(FramesSinceRelease, -1);

    PointerDX = WrapSub(input.x, PointerX);
    PointerDY = WrapSub(input.y, PointerY);
    PointerX = input.x;
    PointerY = input.y;

    // Saved before the new states arrive, since presses and releases are found by comparing the
    // two.
    int32_t old_down[4];
    std::copy(std::begin(ButtonDown), std::end(ButtonDown), old_down);
    for (int b = 1; b <= 3; ++b)
        ButtonDown[b] = input.buttons[b - 1];

    WheelPosition = input.wheel;
    // Going from 5 to 7 notches gives 5 - 7 = -2; WheelPrevious must still hold the old position
    // here.
    WheelDelta = WrapSub(WheelPrevious, WheelPosition);
    WheelPrevious = WheelPosition;

    bool any_released = false;
    for (int b = 1; b <= 3; ++b) {
        ButtonPressed[b] = 0;
        ButtonReleased[b] = old_down[b] > ButtonDown[b] ? 1 : 0;
        any_released = any_released || ButtonReleased[b] != 0;
        ButtonDoubleClicked[b] = 0;
    }
    for (int b = 1; b <= 3; ++b) {
        if (old_down[b] < ButtonDown[b]) {
            // With the default 320 and a remembered press at 1000, presses at 1200 and 1320 are
            // both double clicks, as 1000 stays remembered; one at 1330 is single and becomes the
            // new reference.
            if (WrapSub(now, LastPressTime[b]) <= DoubleClickTime) {
                ButtonDoubleClicked[b] = 1;
            } else {
                LastPressTime[b] = now;
            }
            ButtonPressed[b] = 1;
        }
    }
    if (any_released) FramesSinceRelease = 0;
    // Evaluated on the new states, so the rest position freezes on the update that sees a press
    // and follows the pointer again once the last button is up.
    if (ButtonDown[1] == 0 && ButtonDown[2] == 0 && ButtonDown[3] == 0) {
        RestX = PointerX;
        RestY = PointerY;
    }
}

void RepeatLastPointerUpdate(int32_t count) {
    if (count <= 0) return;
    // With nothing changed no press can happen, so the time read is never used.
    InputSnapshot same;
    same.x = PointerX;
    same.y = PointerY;
    for (int b = 1; b <= 3; ++b)
        same.buttons[b - 1] = ButtonDown[b];
    same.wheel = WheelPosition;
    // One real update clears the deltas and the per-button events and counts itself, leaving count
    // - 1 to add: for a count of 5, 1 + 4.
    UpdatePointer(same);
    // The rest would change nothing but the count.
    FramesSinceRelease = WrapAdd(FramesSinceRelease, count - 1);
}

int PointerInArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Widened so that edges near the int32 limits cannot overflow.
    const int64_t px = PointerX, py = PointerY;
    return px >= x && px < int64_t{x} + width && py >= y && py < int64_t{y} + height ? 1 : 0;
}

// Held states are forgotten as well, so a button still down at the next update reports a new
// press.
void ResetPointer() {
    PointerX = PointerY = 0;
    for (int b = 0; b < 4; ++b) {
        ButtonDown[b] = ButtonReleased[b] = ButtonPressed[b] = 0;
        ButtonDoubleClicked[b] = 0;
        LastPressTime[b] = 0;
    }
    FramesSinceRelease = 0;
    RestX = RestY = 0;
    PointerDX = PointerDY = 0;
    WheelDelta = WheelPosition = WheelPrevious = 0;
    DoubleClickTime = 320;
}

}  // namespace tocklet
