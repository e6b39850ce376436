// tocklet-blend: composites one PNG image onto another with any blend mode, the way an image
// editor's layer modes do.
//
//   tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] [--at X,Y]
//                 [--level N] [--engine] [--max-pixels N]
//   tocklet-blend --list [--names]
//   tocklet-blend compose DEST OUT --layer SOURCE [layer options] ... (blend_compose.cpp)
//   tocklet-blend gallery SOURCE DEST OUT [--cell N] (blend_gallery.cpp)
//
// SOURCE is laid over DEST (converted to RGBA 32) as one layer over another (BlendLayerPixel:
// the destination's alpha counts, and opaque destination pixels blend exactly as BlendPixel
// blends them); --engine blends every pixel with BlendPixel itself. Without --at the images must
// be of the same size; with it SOURCE's top-left corner goes to (X, Y) of DEST, and what falls
// outside DEST is left out. Both images' headers are read before either is decoded: an image
// over --max-pixels, or (without --at) images of different sizes, are refused before any image
// memory is allocated; then both are decoded a band of rows at a time, each on a thread of its
// own, and of SOURCE only the part that lands on DEST is kept (of an interlaced SOURCE, the rows
// that land are kept whole until its last pass). Each band is composited row by row
// (BlendLayerRow, or BlendRow with --engine) over all cores, with the same bytes as the per-pixel
// calls, and encoded while the next bands decode (tools/blend_pipeline.h). Exit status: 0 on
// success, 1 when a file cannot be read or written or an image is over --max-pixels, 2 for bad
// usage (unknown mode, images of different sizes, bad arguments). "-" as SOURCE or DEST reads
// standard input, as OUT writes standard output.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/simd.h"
#include "tocklet/platform/bands.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"
#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/blend_compose.h"
#include "tocklet/tools/blend_images.h"
#include "tocklet/tools/blend_pipeline.h"
#include "tocklet/tools/cli.h"

namespace {

using namespace tocklet;
using blend_tool::InputImage;
using blend_tool::OpenImage;
using cli::DataError;
using cli::UsageError;

// The --list table: name, family and what the mode does, in aligned columns, with the other
// names the mode answers to.
std::string ModeTable() {
    std::string table;
    std::size_t name_width = 4, family_width = 6;
    for (const BlendMode& mode : BlendModes()) {
        name_width = std::max(name_width, mode.name.size());
        family_width = std::max(family_width, BlendFamilyName(mode.family).size());
    }
    const auto row = [&](std::string_view name, std::string_view family, std::string text) {
        std::string line(name);
        line.resize(name_width + 2, ' ');
        line += family;
        line.resize(name_width + 2 + family_width + 2, ' ');
        table += line + text + '\n';
    };
    row("name", "family", "what it does");
    for (const BlendMode& mode : BlendModes()) {
        std::string others;
        for (const BlendModeName& entry : BlendModeNames()) {
            if (entry.mode == &mode && entry.kind != BlendNameKind::Name) {
                others += (others.empty() ? " (also " : ", ") + std::string(entry.name);
            }
        }
        row(mode.name, BlendFamilyName(mode.family),
            std::string(mode.description) + (others.empty() ? "" : others + ")"));
    }
    return table;
}

int Blend(const blend_tool::Args& args) {
    if (args.list) {
        std::string text;
        if (args.names) {
            // The table's names in its order, then every other name a mode answers to, so that a
            // shell completion built from the list offers every name the tool takes.
            for (const BlendMode& mode : BlendModes())
                text += std::string(mode.name) + '\n';
            for (const BlendModeName& entry : BlendModeNames()) {
                if (entry.kind != BlendNameKind::Name) text += std::string(entry.name) + '\n';
            }
        } else {
            text = ModeTable();
        }
        cli::WriteText(text);
        return 0;
    }

    // Both headers first: an image over the limit, or (without --at) images of different sizes,
    // are refused before either is decoded.
    InputImage source_image = OpenImage(args.source_path, args.max_pixels);
    // DEST decodes straight into RGBA 32, the form the composite writes: a palette, grey or RGB
    // DEST costs one copy of the image, as an RGBA one does.
    InputImage dest_image = OpenImage(args.dest_path, args.max_pixels, PNGPixels::RGBA32);
    const PNGHeader& s = source_image.header;
    const PNGHeader& d = dest_image.header;
    if (!args.placed && (s.width != d.width || s.height != d.height)) {
        throw UsageError("the images differ in size: " + args.source_path + " is " +
                         std::to_string(s.width) + " \u00d7 " + std::to_string(s.height) + ", " +
                         args.dest_path + " is " + std::to_string(d.width) + " \u00d7 " +
                         std::to_string(d.height) + " (--at X,Y places one of any size)");
    }
    // The part of DEST that SOURCE covers, in DEST's coordinates (64 bits: no overflow at the
    // far ends of --at), worked out from the headers so that only the part of SOURCE that lands
    // on DEST is kept as it is decoded.
    const int64_t at_x = args.at_x, at_y = args.at_y;
    const int64_t left = std::max<int64_t>(0, at_x), top = std::max<int64_t>(0, at_y);
    const int64_t right = std::max(left, std::min<int64_t>(d.width, at_x + s.width));
    const int64_t bottom = std::max(top, std::min<int64_t>(d.height, at_y + s.height));
    // That part in SOURCE's coordinates; its origin is (left, top) on DEST.
    const PNGRegion region = {static_cast<int>(std::min<int64_t>(left - at_x, s.width)),
                              static_cast<int>(std::min<int64_t>(top - at_y, s.height)),
                              static_cast<int>(right - left), static_cast<int>(bottom - top)};
    BlendAndSave(source_image, region, dest_image, left, top, args);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "compose") {
        return blend_tool::ComposeMain(argc - 1, argv + 1);
    }
    if (argc > 1 && std::string_view(argv[1]) == "gallery") {
        return blend_tool::GalleryMain(argc - 1, argv + 1);
    }
    CLI::App app{"Composites SOURCE onto DEST with a blend mode and saves the result as OUT."};
    cli::Configure(app, "tocklet-blend");
    // The version's second line names the instruction set the row loops run on.
    app.set_version_flag(
        "--version",
        [] {
            return "tocklet-blend " + std::string(cli::Version()) +
                   "\nrow kernels: " + std::string(SimdPathName(ActiveSimdPath()));
        },
        "Print the version and exit");
    // Listed for --help alone, as CLI11 lays out subcommands: the subcommands' words never reach
    // this parser (see above), and a real one would change what it says of a stray word.
    app.footer(
        "Subcommands:\n"
        "  compose                     Composite a stack of layers in one run (tocklet-blend "
        "compose --help)\n"
        "  gallery                     One picture of every mode applied to SOURCE over DEST "
        "(tocklet-blend gallery --help)");
    return cli::Run(app, [&] { return Blend(blend_tool::Parse(app, argc, argv)); });
}
