/*
 * Keeps a deadline on the tick counter and turns it into a waiting time, one frame per call.
 */
#include "tocklet/platform/pacer.h"

#include <stdexcept>
#include <string>

namespace tocklet {

FramePacer::FramePacer(uint32_t start, int rate) : next_(start), rate_(rate) {
    // Within this range spread_ stays below 2 * rate_, far from overflow.
    if (rate < 1 || rate > 1000)
        throw std::invalid_argument("frame rate " + std::to_string(rate) +
                                    " is outside 1..1000 per second");
}

int FramePacer::Advance(uint32_t now) {
    next_ += static_cast<uint32_t>(1000 / rate_);
    // At 60 per second the remainder is 40: spread_ goes 40, 80 (less 60, one extra millisecond),
    // 60 (again one extra), then starts over from 0.
    spread_ += 1000 % rate_;
    if (spread_ >= rate_) {
        spread_ -= rate_;
        next_ += 1;
    }
    // The unsigned difference read as signed survives wrap-around: next_ 5 and now 0xFFFFFFFB give
    // 10.
    const auto ahead = static_cast<int32_t>(next_ - now);
    if (ahead <= 0) {
        // Lateness is dropped here, so a stall is not followed by a burst of frames without waits.
        next_ = now;
        return 0;
    }
    return ahead;
}

}  // namespace tocklet
