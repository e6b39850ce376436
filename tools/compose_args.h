// tocklet-blend compose's command line, parsed and checked apart from any file:
//
//   tocklet-blend compose DEST OUT [stack options] LAYER...
//   LAYER: --layer SOURCE [--mode NAME] [--opacity P] [--flags N] [--at X,Y] [--gravity G]
//          [--tile] [--mask FILE]
//
// Everything after a --layer up to the next one belongs to that layer, but for the stack's own
// options (--engine, --format, --quality, ...), which may come anywhere; DEST and OUT come before
// the first --layer. A layers file holds a layer's words, one layer to a line, SOURCE first.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/codec/image_file.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/compose.h"
#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/cli.h"

namespace tocklet::blend_tool {

// One layer as the command line or a layers file gives it.
struct LayerArgs {
    std::string source;
    const BlendMode* mode = nullptr;  // Normal unless --mode
    int strength = 255;               // round(255 × --opacity)
    int flags = -1;
    Gravity gravity = Gravity::NorthWest;
    int64_t x = 0, y = 0;  // --at
    bool tile = false;
    std::string mask;  // empty: none
};

struct ComposeArgs {
    std::string dest_path, out_path;
    std::string layers_file;  // --layers: empty for none
    std::vector<LayerArgs> layers;
    bool engine = false;
    bool linear = false;  // --linear: blend in linear light
    bool quiet = false;   // --quiet: no progress line
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
    // OUT's format (from --format, else OUT's extension, else PNG) and its settings: --level
    // for PNG, --quality for JPEG and WebP, --lossless for WebP, --background for JPEG.
    ImageWriteOptions output;
};

// Sets up `app` as the compose command's (its options, for --help and parsing) and parses
// `argv`, whose first word is "compose". Throws CLI11's errors (including --help) and
// cli::UsageError; reads no file. The layers of a --layers file are not read here.
ComposeArgs ParseCompose(CLI::App& app, int argc, const char* const* argv);

// One layer from its words, SOURCE first: the words after --layer, or one line of a layers file.
// `where` names it in an error ("layer 2", "layers.txt line 4"). Throws cli::UsageError.
LayerArgs ParseLayer(std::vector<std::string> words, const std::string& where);

// The words of one line of a layers file: split at spaces and tabs, with '...' and "..." keeping
// spaces inside a word and a # outside quotes starting a comment. Throws cli::UsageError for an
// unclosed quote, naming `where`.
std::vector<std::string> SplitLayerLine(std::string_view line, const std::string& where);

// The colour that a --background value names: RRGGBB or #RRGGBB in hex, or white or black; as
// opaque ARGB. Throws cli::UsageError for anything else.
uint32_t ParseBackground(const std::string& text);

// Refuses, as a cli::UsageError naming "<where><n>", a layer whose mode cannot blend in linear
// light (--linear).
void CheckLinear(const std::vector<LayerArgs>& layers, const std::string& where);

// The strength that an --opacity value gives: round(255 × P) for "P%" (0 to 100) or a plain
// fraction P (0 to 1). Throws cli::UsageError for anything else.
int ParseOpacity(const std::string& text);

}  // namespace tocklet::blend_tool
