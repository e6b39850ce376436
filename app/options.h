// The clock's command line: what a user can ask of the window and the face. Left at their
// defaults the options give the clock as it always was.
#pragma once

#include <CLI/CLI.hpp>

namespace tocklet {

// The smallest and largest window side, in pixels, that --size accepts and a resize can reach
// (the largest only bounds --size).
inline constexpr int MIN_WINDOW_SIDE = 128;
inline constexpr int MAX_WINDOW_SIDE = 8192;

struct ClockOptions {
    // The side of the square window at start, in pixels; 0 for DefaultWindowSide().
    int size = 0;
};

// The side of the window when --size is not given: 512 pixels times the desktop's scale factor,
// read as GTK reads it from GDK_SCALE (a whole number from 1 to 8; anything else counts as 1).
int DefaultWindowSide();

// Adds the clock's options to `app`, stored in `options`.
void AddClockOptions(CLI::App& app, ClockOptions& options);

}  // namespace tocklet
