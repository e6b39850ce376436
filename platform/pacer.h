// Frame pacing in whole milliseconds, kept apart from the window so it can be tested without one.
#pragma once

#include <cstdint>

namespace tocklet {

// Spaces presents `rate` per second on the millisecond tick counter. Each frame lasts
// 1000 / rate milliseconds, and the remainder 1000 % rate is spread one millisecond at a time so
// that exactly `rate` frames fall in every 1000 milliseconds (at 60: 16, 17, 17, 16, 17, 17...).
class FramePacer {
  public:
    // Starts the next-frame time at `start` (the tick time at which the window opened). Throws
    // std::invalid_argument unless 1 <= rate <= 1000: a millisecond counter cannot space more.
    FramePacer(uint32_t start, int rate);

    // Advances the next-frame time by one frame and returns how many milliseconds remain from
    // `now` until it. When that time is not ahead of `now` (the loop is late), the next-frame
    // time is reset to `now` and 0 is returned. Tick wrap-around is handled.
    int Advance(uint32_t now);

    // The tick time of the frame slot last handed out.
    uint32_t next_frame() const { return next_; }

  private:
    uint32_t next_;
    int rate_;
    int spread_ = 0;  // accumulated remainder, in 1/rate milliseconds
};

}  // namespace tocklet
