// tocklet-font's command line, parsed and checked apart from any file: which subcommand runs
// with which values, or the usage error that ends the tool. Kept apart from the actions so that
// the parsing can be fuzzed without touching the file system.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/geom/vector.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_unicode_args.h"

namespace tocklet::font_tool {

// The largest canvas render makes each way, to refuse a mistyped size before allocating.
inline constexpr int MAX_CANVAS = 16384;

enum class Command { Info, Measure, Render, Export, Build, Import, Sheet, Convert, Unbuild };

// render's settings, checked.
struct RenderSettings {
    int32_t align = 0;                          // Font::LALIGN, RALIGN or CENTER
    std::optional<uint32_t> colour;             // --colour AARRGGBB
    const BlendMode* mode = nullptr;            // --mode; none keeps the current blend function
    int32_t at_x = 0, at_y = 0;                 // --at
    std::optional<int32_t> canvas_w, canvas_h;  // --canvas, both or neither
    bool tight = false;                         // --tight: the measured height, no descenders
};

// convert's settings.
struct ConvertSettings {
    const FontFormat* format = nullptr;  // from --format, else OUT's extension
};

struct Args {
    Command command = Command::Info;
    std::string font;           // FONT: a path, "builtin" or "-"
    std::string text;           // TEXT (UTF-8)
    std::string out;            // OUT of render, build, import, sheet and unbuild
    std::string path;           // export's PATH
    std::string source;         // build's SOURCE, import's FONTFILE
    std::optional<Vector> box;  // --box of measure and render
    bool strict = false;        // --strict of measure and render
    RenderSettings render;
    ImportSettings import;
    ConvertSettings convert;
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
};

// Refuses a canvas outside 1..MAX_CANVAS either way: a usage error for one given with --canvas
// (`given`), a data error for one measured from the text.
void CheckCanvas(int32_t w, int32_t h, bool given);

// Adds tocklet-font's subcommands and arguments to `app`, parses `argv` and checks every value.
// Throws CLI11's errors (including --help and --version) and cli::UsageError; reads and writes
// no file.
Args Parse(CLI::App& app, int argc, const char* const* argv);

}  // namespace tocklet::font_tool
