#include "tocklet/platform/ticks.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace tocklet {

uint32_t GetTicks() {
    // The monotonic clock counts from system start and does not jump when the wall clock is
    // set. Only the low 32 bits of the milliseconds are kept: the counter wraps by design.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SleepMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tocklet
