// The clock's globals as the program finds them before anything has run. This is a program of
// its own: in the shared app test, any earlier test could have changed them.
#include <gtest/gtest.h>

#include "tocklet/app/clock.h"
#include "tocklet/app/pointer.h"

namespace tocklet {
namespace {

// Every pointer global and the dial rotation at their values of a fresh start.
void ExpectStartValues() {
    EXPECT_EQ(DoubleClickTime, 320);
    EXPECT_EQ(DialRotation, 0.0);
    const struct {
        const char* name;
        int32_t value;
    } scalars[] = {
        {"PointerX", PointerX},
        {"PointerY", PointerY},
        {"FramesSinceRelease", FramesSinceRelease},
        {"RestX", RestX},
        {"RestY", RestY},
        {"PointerDX", PointerDX},
        {"PointerDY", PointerDY},
        {"WheelDelta", WheelDelta},
        {"WheelPosition", WheelPosition},
        {"WheelPrevious", WheelPrevious},
    };
    for (const auto& s : scalars)
        EXPECT_EQ(s.value, 0) << s.name;
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(testing::Message() << "button " << b);
        EXPECT_EQ(ButtonDown[b], 0);
        EXPECT_EQ(ButtonReleased[b], 0);
        EXPECT_EQ(ButtonPressed[b], 0);
        EXPECT_EQ(ButtonDoubleClicked[b], 0);
        EXPECT_EQ(LastPressTime[b], 0);
    }
}

TEST(InitialStateTest, GlobalsStartAtTheirValuesAndResetPointerRestoresThem) {
    {
        SCOPED_TRACE("at program start");
        ExpectStartValues();
    }
    // Every pointer global away from its start value, then reset.
    for (int32_t* g : {&PointerX, &PointerY, &FramesSinceRelease, &RestX, &RestY, &PointerDX,
                       &PointerDY, &WheelDelta, &WheelPosition, &WheelPrevious, &DoubleClickTime})
        *g = 7;
    for (int b = 0; b < 4; ++b)
        ButtonDown[b] = ButtonReleased[b] = ButtonPressed[b] = ButtonDoubleClicked[b] =
            LastPressTime[b] = 1;
    ResetPointer();
    DialRotation = 0;  // the rotation is the clock's, not the tracker's
    {
        SCOPED_TRACE("after ResetPointer");
        ExpectStartValues();
    }
}

}  // namespace
}  // namespace tocklet
