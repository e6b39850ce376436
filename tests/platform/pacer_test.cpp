#include "tocklet/platform/pacer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tocklet {
namespace {

// Runs `frames` presents of a loop that is never late: each present sleeps exactly as long as
// it is told. Returns the tick time after the last one; every wait goes into `waits`.
uint32_t RunOnTime(FramePacer& pacer, uint32_t now, int frames, std::vector<int>& waits) {
    for (int i = 0; i < frames; ++i) {
        const int wait = pacer.Advance(now);
        waits.push_back(wait);
        now += static_cast<uint32_t>(wait);
    }
    return now;
}

TEST(FramePacerTest, SixtyFramesFillEachSecondExactly) {
    struct Case {
        uint32_t start;
        const char* what;
    };
    const Case cases[] = {
        {1000, "plain"},
        {0xFFFFFE00u, "tick counter wraps during the second"},
        {0x7FFFFFF0u, "crosses the signed 32-bit boundary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(c.start, 60);
        std::vector<int> waits;
        const uint32_t after_one = RunOnTime(pacer, c.start, 60, waits);
        EXPECT_EQ(after_one, c.start + 1000u);
        const uint32_t after_three = RunOnTime(pacer, after_one, 120, waits);
        EXPECT_EQ(after_three, c.start + 3000u);
        for (int w : waits)
            EXPECT_TRUE(w == 16 || w == 17) << w;
    }
}

TEST(FramePacerTest, OtherRatesSpreadTheirRemainderToo) {
    for (int rate : {1, 7, 24, 50, 144}) {
        SCOPED_TRACE(rate);
        FramePacer pacer(0, rate);
        std::vector<int> waits;
        EXPECT_EQ(RunOnTime(pacer, 0, rate, waits), 1000u);
        // Every frame lasts 1000 / rate milliseconds or one more, never less.
        for (int w : waits)
            EXPECT_TRUE(w == 1000 / rate || w == 1000 / rate + 1) << w;
    }
    FramePacer fastest(0, 1000);
    EXPECT_EQ(fastest.Advance(0), 1);
    for (int rate : {0, -1, 1001, 2147483647})
        EXPECT_THROW(FramePacer(0, rate), std::invalid_argument) << rate;
}

TEST(FramePacerTest, ALateLoopRestartsFromNowWithoutSleeping) {
    FramePacer pacer(5000, 60);
    EXPECT_EQ(pacer.Advance(5000), 16);
    // The next slot was due at 5033; at 5100 the loop is late and must not try to catch up.
    EXPECT_EQ(pacer.Advance(5100), 0);
    EXPECT_EQ(pacer.next_frame(), 5100u);
    const int wait = pacer.Advance(5100);
    EXPECT_TRUE(wait == 16 || wait == 17) << wait;
    // Exactly on time counts as late: nothing to sleep, the slot is now.
    FramePacer exact(0, 60);
    EXPECT_EQ(exact.Advance(16), 0);
    EXPECT_EQ(exact.next_frame(), 16u);
}

}  // namespace
}  // namespace tocklet
