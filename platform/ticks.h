// Millisecond time for pacing and input.
#pragma once

#include <cstdint>

namespace tocklet {

// Milliseconds since the system started (the monotonic clock), as a 32-bit counter that wraps
// after about 49 days; it may be anywhere in its range when the program starts.
// Differences of two readings are taken in 32-bit arithmetic: int32_t(later - earlier).
uint32_t GetTicks();

// Pauses the calling thread; zero or negative durations return at once.
void SleepMs(int milliseconds);

}  // namespace tocklet
