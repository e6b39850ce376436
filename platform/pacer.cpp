#include "platform/pacer.h"

namespace tocklet {

FramePacer::FramePacer(uint32_t start, int rate) : next_(start), rate_(rate < 1 ? 1 : rate) {}

int FramePacer::Advance(uint32_t now) {
    next_ += static_cast<uint32_t>(1000 / rate_);
    spread_ += 1000 % rate_;
    if (spread_ >= rate_) {
        spread_ -= rate_;
        next_ += 1;
    }
    const auto ahead = static_cast<int32_t>(next_ - now);
    if (ahead <= 0) {
        next_ = now;
        return 0;
    }
    return ahead;
}

}  // namespace tocklet
