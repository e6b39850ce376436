/*
 * Feeds hand-made input snapshots to the pointer tracker and checks the globals it leaves behind.
 * A test builds a snapshot with At, passes it to UpdatePointer and then reads the globals, one by
 * one or gathered in a TrackerState. The tracker works out presses, releases, movement and wheel
 * turns from the change since the previous snapshot, so the order of the updates is part of each
 * test. Because that state outlives a test, the fixture resets it before and after, and cases that
 * need a fresh start reset it again.
 */
#include "tocklet/app/pointer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace tocklet {
namespace {

// One reading of the platform: time, position, buttons 1..3 held, wheel.
InputSnapshot At(uint32_t time, int32_t x = 0, int32_t y = 0, int b1 = 0, int b2 = 0, int b3 = 0,
                 int32_t wheel = 0) {
    InputSnapshot in;
    in.time = time;
    in.x = x;
    in.y = y;
    // The snapshot counts buttons from 0 while the tracker's globals count them from 1: buttons[0]
    // is read back as ButtonDown[1].
    in.buttons[0] = b1;
    in.buttons[1] = b2;
    in.buttons[2] = b3;
    in.wheel = wheel;
    return in;
}

class PointerTest : public ::testing::Test {
  protected:
    // Without the reset a test would take its first deltas and presses against the position, wheel
    // and buttons the previous test ended with.
    void SetUp() override { ResetPointer(); }
    void TearDown() override { ResetPointer(); }
};

TEST_F(PointerTest, InAreaUsesHalfOpenEdgesOfTheSnapshot) {
    // The area starts at (10, 10) and is 5 by 5, so it covers 10 to 14 each way: 14 is inside, 15
    // is already outside, and 9 falls short of the near edge.
    struct Case {
        int32_t x, y;
        int expected;
    } cases[] = {{10, 10, 1}, {14, 14, 1}, {15, 10, 0}, {10, 15, 0}, {9, 12, 0}, {12, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer (" << c.x << ", " << c.y << ")");
        UpdatePointer(At(1000, c.x, c.y));
        EXPECT_EQ(PointerInArea(10, 10, 5, 5), c.expected);
    }
    // With width 0 the test 10 <= x < 10 has no solution, so even the corner itself is outside.
    UpdatePointer(At(1000, 10, 10));
    EXPECT_EQ(PointerInArea(10, 10, 0, 5), 0);
    // An area reaching past the int32 range still contains the pointer, without overflow.
    UpdatePointer(At(1000, 2147483600, 5));
    // The right edge is 2147483000 + 2147483647 = 4294966647. In 32 bits that sum would wrap to
    // -649 and the pointer, 600 to the right of the left edge, would seem to be outside.
    EXPECT_EQ(PointerInArea(2147483000, 0, 2147483647, 10), 1);
}

// Presses button `b` at each of `times` (released in between) and reports, per press, whether it
// was a double click and the remembered press time after it.
struct PressResult {
    int double_clicked;
    int32_t last_press;
};
// `b` must be 1 to 3, since b - 1 indexes the held array. Presses should be at least 10 ticks
// apart, or the released update 5 ticks after one would come later than the one 5 ticks before the
// next. Those released updates make each entry a new press and not a button still held.
std::vector<PressResult> PressAt(int b, std::initializer_list<uint32_t> times) {
    std::vector<PressResult> out;
    for (uint32_t t : times) {
        int held[3] = {0, 0, 0};
        held[b - 1] = 1;
        UpdatePointer(At(t - 5));
        UpdatePointer(At(t, 0, 0, held[0], held[1], held[2]));
        EXPECT_EQ(ButtonPressed[b], 1);
        // Read straight after the press, before the release update can touch the flags.
        out.push_back({ButtonDoubleClicked[b], LastPressTime[b]});
        UpdatePointer(At(t + 5));  // released
    }
    return out;
}

TEST_F(PointerTest, DoubleClicksAreMeasuredFromTheRememberedPress) {
    // The window is 320 ms inclusive and runs from the remembered press, which a double click
    // leaves alone. For 1000, 1200, 1330, 1400: 1200 is 200 after 1000, a double click, and 1000
    // stays remembered; 1330 is 330 after it, so it is a single click and becomes the remembered
    // one; 1400 is 70 after that, a double click. After a reset the remembered time is 0, which is
    // why a first press at tick 320 counts as a double click. Times are signed: tick 0xFFFFFFC0 is
    // remembered as -64, and 0x40 comes 128 ticks later.
    struct Case {
        const char* what;
        int button;
        std::initializer_list<uint32_t> presses;
        std::vector<PressResult> expected;
    } cases[] = {
        {"300 ms apart", 1, {1000, 1300}, {{0, 1000}, {1, 1000}}},
        {"exactly 320 ms apart", 2, {1000, 1320}, {{0, 1000}, {1, 1000}}},
        {"321 ms apart: the second press is remembered", 3, {1000, 1321}, {{0, 1000}, {0, 1321}}},
        {"a third quick press is a double click too",
         1,
         {1000, 1200, 1310},
         {{0, 1000}, {1, 1000}, {1, 1000}}},
        {"until the first press is 320 ms old",
         1,
         {1000, 1200, 1330, 1400},
         {{0, 1000}, {1, 1000}, {0, 1330}, {1, 1330}}},
        {"first press after start at tick 320", 1, {320}, {{1, 0}}},
        {"first press after start at tick 321", 1, {321}, {{0, 321}}},
        // int32(now - 0) is negative here, so a first press late in the counter's range is a
        // double click; an unsigned comparison would miss it.
        {"first press after start at tick 0x80000000", 2, {0x80000000u}, {{1, 0}}},
        {"first press after start at tick 0xFFFFFFF0", 3, {0xFFFFFFF0u}, {{1, 0}}},
        {"across the signed 32-bit boundary",
         2,
         {0x7FFFFFF0u, 0x80000100u},
         {{0, 0x7FFFFFF0}, {1, 0x7FFFFFF0}}},
        {"across the wrap of the tick counter",
         3,
         {0x7FFFFFF0u, 0xFFFFFFC0u, 0x40u},
         {{0, 0x7FFFFFF0}, {0, -64}, {1, -64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row counts on a remembered time of 0; the last press of the row before would
        // otherwise open a window into this one.
        ResetPointer();
        const auto results = PressAt(c.button, c.presses);
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(results.size(), c.expected.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            EXPECT_EQ(results[i].double_clicked, c.expected[i].double_clicked);
            EXPECT_EQ(results[i].last_press, c.expected[i].last_press);
        }
    }
    // The window is adjustable.
    ResetPointer();
    // The second press comes 450 ms after the first: outside 320, inside 500.
    DoubleClickTime = 500;
    EXPECT_EQ(PressAt(1, {1000, 1450})[1].double_clicked, 1);
}

TEST_F(PointerTest, PressReleaseAndFramesSinceReleaseFollowEachButton) {
    // The count goes up by one on each update, also while buttons are held, and a release of
    // whichever button sets it to 0. Buttons 2, 1 and 3 are let go in the third, fourth and sixth
    // updates, and the count is 0 in just those rows.
    struct Step {
        InputSnapshot in;
        int down[3], pressed[3], released[3];
        int32_t frames_since_release;
    } steps[] = {
        {At(1000, 0, 0, 0, 1, 0), {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, 1},  // held at start: a press
        {At(1016, 0, 0, 1, 1, 0), {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, 2},
        {At(1032, 0, 0, 1, 0, 1), {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, 0},
        {At(1048, 0, 0, 0, 0, 1), {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, 0},
        {At(1064, 0, 0, 0, 0, 1), {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 1},
        {At(1080, 0, 0, 0, 0, 0), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0},
        {At(1096), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1},
        {At(1112), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "update " << ++n);
        UpdatePointer(s.in);
        for (int b = 1; b <= 3; ++b) {
            SCOPED_TRACE(testing::Message() << "button " << b);
            EXPECT_EQ(ButtonDown[b], s.down[b - 1]);
            EXPECT_EQ(ButtonPressed[b], s.pressed[b - 1]);
            EXPECT_EQ(ButtonReleased[b], s.released[b - 1]);
        }
        EXPECT_EQ(FramesSinceRelease, s.frames_since_release);
    }
}

TEST_F(PointerTest, MovementAndRestPositionDuringADrag) {
    // Deltas are the new position minus the previous one: (60, 20) after (25, 45) gives 35, -25.
    // The rest position follows the pointer only while no button is held, so it stays at (25, 45)
    // through the change from button 1 to button 3.
    struct Step {
        InputSnapshot in;
        int32_t dx, dy, rest_x, rest_y;
    } steps[] = {
        {At(1000, 30, 40), 30, 40, 30, 40},  // the first update moves from (0, 0)
        {At(1016, 25, 45), -5, 5, 25, 45},
        {At(1032, 60, 20, 1), 35, -25, 25, 45},  // the drag starts: rest stays where it was
        {At(1048, 90, 10, 1), 30, -10, 25, 45},
        {At(1064, 95, 15, 0, 0, 1), 5, 5, 25, 45},  // another button still held
        {At(1080, 100, 20), 5, 5, 100, 20},         // all released: rest follows again
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "update " << ++n);
        UpdatePointer(s.in);
        EXPECT_EQ(PointerX, s.in.x);
        EXPECT_EQ(PointerY, s.in.y);
        EXPECT_EQ(PointerDX, s.dx);
        EXPECT_EQ(PointerDY, s.dy);
        EXPECT_EQ(RestX, s.rest_x);
        EXPECT_EQ(RestY, s.rest_y);
    }
}

TEST_F(PointerTest, WheelDeltaIsNegativeAwayFromTheUser) {
    // The delta is the previous position minus the new one, starting from 0: 2 gives -2, then -1
    // gives 2 - (-1) = 3. The last row wraps: 2147483647 - (-2147483648) = 4294967295, which is -1
    // in 32 bits.
    struct Step {
        int32_t wheel, delta;
    } steps[] = {{2, -2}, {2, 0}, {-1, 3}, {2147483647, -2147483648}, {-2147483647 - 1, -1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "wheel at " << s.wheel);
        UpdatePointer(At(1000, 0, 0, 0, 0, 0, s.wheel));
        EXPECT_EQ(WheelPosition, s.wheel);
        EXPECT_EQ(WheelDelta, s.delta);
        EXPECT_EQ(WheelPrevious, s.wheel);
    }
}

// Every global of the tracker, compared as one value so that a failure names the field.
struct TrackerState {
    int32_t x, y, dx, dy, rest_x, rest_y, since_release, wheel_delta, wheel, wheel_prev, dc_time;
    int32_t down[4], pressed[4], released[4], double_clicked[4], last_press[4];
    static TrackerState Now() {
        // The values fill the fields by position, so they must keep the order of the declarations
        // above; the arrays start at zero and are filled by the loop.
        TrackerState t{PointerX,
                       PointerY,
                       PointerDX,
                       PointerDY,
                       RestX,
                       RestY,
                       FramesSinceRelease,
                       WheelDelta,
                       WheelPosition,
                       WheelPrevious,
                       DoubleClickTime,
                       {},
                       {},
                       {},
                       {},
                       {}};
        // Slot 0 is copied too, although buttons are numbered from 1, so the comparison also
        // notices a write there.
        for (int b = 0; b < 4; ++b) {
            t.down[b] = ButtonDown[b];
            t.pressed[b] = ButtonPressed[b];
            t.released[b] = ButtonReleased[b];
            t.double_clicked[b] = ButtonDoubleClicked[b];
            t.last_press[b] = LastPressTime[b];
        }
        return t;
    }
    // The defaulted comparison covers the arrays element by element and takes in new fields by
    // itself, but a new field means something only once Now() fills it.
    bool operator==(const TrackerState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of TrackerState.
void PrintTo(const TrackerState& t, std::ostream* os) {
    *os << "pointer (" << t.x << ", " << t.y << ") moved (" << t.dx << ", " << t.dy << ") rest ("
        << t.rest_x << ", " << t.rest_y << ") since release " << t.since_release << " wheel "
        << t.wheel << " delta " << t.wheel_delta << " previous " << t.wheel_prev << " buttons";
    for (int b = 1; b <= 3; ++b)
        *os << " [" << t.down[b] << t.pressed[b] << t.released[b] << t.double_clicked[b] << " "
            << t.last_press[b] << "]";
}

TEST_F(PointerTest, RepeatingTheLastUpdateEqualsThatManyUpdatesOfTheSameInput) {
    // Histories ending in every kind of update: a press, a release, a drag, a double click, a
    // wheel turn and a count about to wrap.
    struct Case {
        const char* what;
        std::vector<InputSnapshot> history;
        int32_t since_release;  // set before the last update; -1 leaves it
    } cases[] = {
        {"after a press", {At(100, 5, 5), At(116, 5, 5, 1)}, -1},
        {"after a release", {At(100, 5, 5, 0, 1), At(116, 9, 7)}, -1},
        {"mid-drag", {At(100, 5, 5, 1), At(116, 30, 40, 1)}, -1},
        {"after a double click",
         {At(100, 5, 5, 0, 0, 1), At(116, 5, 5), At(200, 5, 5, 0, 0, 1)},
         -1},
        {"after a wheel turn", {At(100, 5, 5, 0, 0, 0, 3), At(116, 5, 5, 0, 0, 0, -2)}, -1},
        {"at the wrap of the count", {At(100, 1, 2)}, INT32_MAX - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t count : {0, 1, 2, 10}) {
            SCOPED_TRACE(testing::Message() << count << " updates");
            // Rebuilds the same starting point from a reset, once for the updates made one by one
            // and once for the repeat call, so that nothing of the first run reaches the second.
            auto play = [&] {
                ResetPointer();
                for (std::size_t i = 0; i < c.history.size(); ++i) {
                    // For the wrap row the count is set to INT32_MAX - 3 and the last update makes
                    // it INT32_MAX - 2. Two repeats then reach INT32_MAX exactly, and ten go past
                    // it.
                    if (i + 1 == c.history.size() && c.since_release >= 0)
                        FramesSinceRelease = c.since_release;
                    UpdatePointer(c.history[i]);
                }
            };
            play();
            InputSnapshot same = c.history.back();
            for (int32_t i = 0; i < count; ++i) {
                // Time moves on while position, buttons and wheel stay the same. With no new press
                // among these updates the later times must leave no trace, as the repeat call is
                // given no time at all.
                same.time += 16;
                UpdatePointer(same);
            }
            const TrackerState expected = TrackerState::Now();
            play();
            RepeatLastPointerUpdate(count);
            EXPECT_EQ(TrackerState::Now(), expected);
        }
    }
    // A negative count does nothing.
    UpdatePointer(At(100, 5, 5, 1));
    // This update has just pressed button 1 and moved the pointer, so a single repeat would clear
    // the press and the deltas and show up in the comparison.
    const TrackerState before = TrackerState::Now();
    RepeatLastPointerUpdate(-4);
    EXPECT_EQ(TrackerState::Now(), before);
}

}  // namespace
}  // namespace tocklet
