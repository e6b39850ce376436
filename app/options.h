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
    // The hour hand moves with the minutes and the minute hand with the seconds.
    bool smooth = false;
    // No second hand, and the caption without seconds: the picture changes once a minute.
    bool no_seconds = false;
    // The caption in 24-hour form, "15:07:09", instead of "03:07:09 PM".
    bool hour24 = false;
    // A tz database name ("Asia/Tokyo") whose time the clock shows, with its short name after
    // the caption's time; empty for the local time, unmarked.
    std::string zone;
    // The window stays above the others; the window manager draws no frame around it.
    bool on_top = false, borderless = false;
    // The caption's font: an .ift record's path, or "" or "builtin" for the built-in font.
    std::string caption_font;
    // What draws the window: "auto" (software when OpenGL's renderer is a software one),
    // "gl" or "software".
    std::string renderer = "auto";
};

// The file of the tz database that describes `zone`, under TZDIR or /usr/share/zoneinfo; empty
// when the name is not one of its zones (an absolute path, a ".." step, or no TZif file there).
std::string ZoneFile(const std::string& zone);

// The side of the window when --size is not given: 512 pixels times the desktop's scale factor,
// read as GTK reads it from GDK_SCALE (a whole number from 1 to 8; anything else counts as 1).
int DefaultWindowSide();

// Adds the clock's options to `app`, stored in `options`.
void AddClockOptions(CLI::App& app, ClockOptions& options);

}  // namespace tocklet
