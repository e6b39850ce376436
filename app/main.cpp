// The tocklet executable: the clock, with no command line.
#include <cstdio>
#include <exception>

#include "tocklet/app/clock.h"

int main() {
    try {
        return tocklet::RunClock();
    } catch (const std::exception& e) {
        // Most often no display is available; the reason is the system's own.
        std::fprintf(stderr, "tocklet: %s\n", e.what());
        return 1;
    }
}
