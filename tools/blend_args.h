// tocklet-blend's command line, parsed and checked apart from any file: what the tool is asked
// to do, or the usage error that ends it. Kept apart from the actions so that the parsing can be
// fuzzed without touching the file system.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/tools/cli.h"

namespace tocklet::blend_tool {

struct Args {
    bool list = false;  // --list: print the mode names; nothing else is set
    const BlendMode* mode = nullptr;
    std::string source_path, dest_path, out_path;
    int strength = 255;
    int flags = -1;
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
};

// Adds tocklet-blend's arguments to `app`, parses `argv` and checks every value. Throws CLI11's
// errors (including --help and --version) and cli::UsageError; reads and writes no file.
Args Parse(CLI::App& app, int argc, const char* const* argv);

}  // namespace tocklet::blend_tool
