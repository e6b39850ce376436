// The clock's command line: what a user can ask of the window and the face. Left at their
// defaults the options give the clock as it always was.
#pragma once

#include <CLI/CLI.hpp>

namespace tocklet {

struct ClockOptions {};

// Adds the clock's options to `app`, stored in `options`.
void AddClockOptions(CLI::App& app, ClockOptions& options);

}  // namespace tocklet
