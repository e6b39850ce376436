// tocklet-font's command line: the table of its subcommands, and the parsing that finds which
// one runs with which values, or the usage error that ends the tool. Parsing reads and writes no
// file, so that it can be fuzzed without touching the file system.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/geom/vector.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_unicode_args.h"

namespace tocklet::font_tool {

// The largest canvas render makes each way, to refuse a mistyped size before allocating.
inline constexpr int MAX_CANVAS = 16384;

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

struct Subcommand;

struct Args {
    const Subcommand* subcommand = nullptr;  // the one given, a row of Subcommands()
    std::string font;           // FONT: a path, "builtin" or "-"
    std::string text;           // TEXT (UTF-8)
    std::string out;            // OUT of render, build, import, sheet, convert and unbuild
    std::string path;           // export's PATH
    std::string source;         // build's SOURCE, import's FONTFILE
    std::optional<Vector> box;  // --box of measure and render
    bool strict = false;        // --strict of measure and render
    RenderSettings render;
    ImportSettings import;
    ConvertSettings convert;
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
};

// What checks a subcommand's values once they are parsed, filling the fields of Args that its
// options left as text; throws cli::UsageError. Empty for a subcommand with nothing to check.
using Check = std::function<void()>;

// One of tocklet-font's subcommands, whole. The table of them drives the parsing, the dispatch
// and the --help listing, so a subcommand is added as one row and every word that names no row
// is a usage error.
struct Subcommand {
    // Its name, and its line in --help.
    const char* name;
    const char* summary;
    // Adds its positionals and options to `sub`, parsed into `args`, and returns their check.
    Check (*add)(CLI::App& sub, Args& args);
    // Runs it (font_actions.h). Throws cli::DataError and cli::UsageError.
    void (*run)(const Args& args);
};

// Every subcommand, in the order --help lists them.
std::span<const Subcommand> Subcommands();

// Refuses a canvas outside 1..MAX_CANVAS either way: a usage error for one given with --canvas
// (`given`), a data error for one measured from the text.
void CheckCanvas(int32_t w, int32_t h, bool given);

// Adds every subcommand to `app`, parses `argv` and checks the given subcommand's values.
// Throws CLI11's errors (including --help and --version) and cli::UsageError.
Args Parse(CLI::App& app, int argc, const char* const* argv);

}  // namespace tocklet::font_tool
