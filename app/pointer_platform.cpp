// The tracker's link to the window layer, kept apart so that the tracker itself can be tested
// from snapshots alone.
#include "tocklet/app/pointer.h"
#include "tocklet/platform/ticks.h"
#include "tocklet/platform/window.h"

namespace tocklet {

InputSnapshot ReadInputSnapshot() {
    InputSnapshot in;
    in.time = GetTicks();
    PollInput();
    in.x = MouseX();
    in.y = MouseY();
    for (int b = 1; b <= 3; ++b)
        in.buttons[b - 1] = MouseButton(b);
    in.wheel = MouseWheel();
    return in;
}

void UpdatePointer() {
    UpdatePointer(ReadInputSnapshot());
}

}  // namespace tocklet
