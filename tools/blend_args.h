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

// The PNG compression level when --level is not given.
inline constexpr int DEFAULT_PNG_LEVEL = 4;

struct Args {
    bool list = false;   // --list: print the modes; only `names` is set beside it
    bool names = false;  // --names: with --list, the names alone
    const BlendMode* mode = nullptr;
    std::string source_path, dest_path, out_path;
    int strength = 255;
    int flags = -1;
    int level = DEFAULT_PNG_LEVEL;
    bool engine = false;  // --engine: BlendPixel for every pixel instead of layer compositing
    bool placed = false;  // --at was given: the sizes may differ
    int64_t at_x = 0, at_y = 0;
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
};

// The mode called `name` (any of its names, any case), or a cli::UsageError that suggests the
// three closest names.
const BlendMode& ModeNamed(const std::string& name);

// Adds tocklet-blend's arguments to `app`, parses `argv` and checks every value. Throws CLI11's
// errors (including --help and --version) and cli::UsageError; reads and writes no file.
Args Parse(CLI::App& app, int argc, const char* const* argv);

}  // namespace tocklet::blend_tool
