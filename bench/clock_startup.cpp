// Start-up of the clock up to its first presented frame: runs the clock's own loop and, right
// after the first frame is presented, prints the wall-clock time in nanoseconds and ends.
// bench/measure_clock.sh compares it with the time just before it started the process.
#include <cstdio>
#include <ctime>
#include <exception>

#include "tocklet/app/clock.h"

int main() {
    try {
        return tocklet::RunClock([] {
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            std::printf("%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            return false;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clock_startup: %s\n", e.what());
        return 1;
    }
}
