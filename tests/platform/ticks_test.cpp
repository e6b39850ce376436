#include "tocklet/platform/ticks.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tocklet {
namespace {

// The system's monotonic clock in milliseconds, cut to 32 bits as the tick counter is.
uint32_t MonotonicMs() {
    const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

TEST(TicksTest, CountFromSystemStartNotFromProgramStart) {
    // A counter started with the program would read near 0 here, far behind the system clock.
    const uint32_t before = MonotonicMs();
    const uint32_t ticks = GetTicks();
    const uint32_t after = MonotonicMs();
    EXPECT_GE(static_cast<int32_t>(ticks - before), 0);
    EXPECT_LE(static_cast<int32_t>(ticks - after), 0);

    SleepMs(20);
    const auto elapsed = static_cast<int32_t>(GetTicks() - ticks);
    EXPECT_GE(elapsed, 20);
}

}  // namespace
}  // namespace tocklet
