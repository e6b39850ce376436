#include "platform/ticks.h"

#include <chrono>
#include <thread>

namespace tocklet {

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

uint32_t GetTicks() {
    const auto elapsed = std::chrono::steady_clock::now() - kStart;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SleepMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tocklet
