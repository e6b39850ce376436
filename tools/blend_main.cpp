// tocklet-blend: composites one PNG image onto another with any blend mode, the way an image
// editor's layer modes do.
//
//   tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] [--at X,Y]
//                 [--level N] [--engine]
//   tocklet-blend --list [--names]
//
// SOURCE is laid over DEST (converted to RGBA 32) as one layer over another (BlendLayerPixel:
// the destination's alpha counts, and opaque destination pixels blend exactly as BlendPixel
// blends them); --engine blends every pixel with BlendPixel itself. Without --at the images must
// be of the same size; with it SOURCE's top-left corner goes to (X, Y) of DEST, and what falls
// outside DEST is left out. Exit status: 0 on success, 1 when a file cannot be read or written, 2
// for bad usage (unknown mode, images of different sizes, bad arguments). "-" as SOURCE or DEST
// reads standard input, as OUT writes standard output.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"
#include "tocklet/tools/cli.h"

namespace {

using namespace tocklet;
using cli::DataError;
using cli::UsageError;

// The PNG compression level when --level is not given.
constexpr int kDefaultPngLevel = 6;

std::shared_ptr<PixelBuffer> ReadImage(const std::string& path) {
    const std::shared_ptr<Stream> stream = cli::OpenInput(path);
    const std::string name = cli::IsStdio(path) ? "standard input" : path;
    std::shared_ptr<PixelBuffer> image;
    try {
        image = ReadPNG(stream);
    } catch (const std::exception& e) {
        throw DataError(name + " is not a readable PNG image (" + e.what() + ")");
    }
    if (!image) throw DataError(name + " is not a PNG image");
    return image;
}

// SavePNGFile writes through the platform's file writer: whole or not at all, so a failure
// leaves no partial file and any earlier OUT as it was. "-" is standard output.
void SaveImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image, int level) {
    if (cli::IsStdio(path)) {
        auto png = std::make_shared<MemoryStream>();
        if (!WritePNG(png, image, level)) throw DataError("cannot encode the image");
        cli::WriteStdout(png->data());
        return;
    }
    CodecError error;
    if (!SavePNGFile(path, image, level, &error)) {
        throw DataError("cannot write " + path + ": " + error.what());
    }
}

// The --list table: name, family and what the mode does, in aligned columns, with the other
// names the mode answers to.
void PrintModeTable() {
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
        std::cout << line << text << '\n';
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
}

// The mode called `name`, or a UsageError that suggests the three closest names.
const BlendMode& ModeNamed(const std::string& name) {
    if (const BlendMode* mode = FindBlendMode(name)) return *mode;
    std::vector<std::string> closest;
    for (const BlendModeName& entry : ClosestBlendModeNames(name, 3))
        closest.emplace_back(entry.name);
    throw UsageError("unknown blend mode '" + name + "'; did you mean " + cli::JoinWithOr(closest) +
                     "? (tocklet-blend --list shows them all)");
}

int Blend(CLI::App& app, int argc, char** argv) {
    bool list = false, names = false, engine = false;
    std::string mode_name, source_path, dest_path, out_path, at;
    int strength = 255, flags = -1, level = kDefaultPngLevel;
    CLI::Option* list_flag = app.add_flag(
        "--list", list, "Print every blend mode: name, family and what it does, and exit");
    app.add_flag("--names", names, "With --list: only the names, one per line")->needs(list_flag);
    CLI::Option* at_option = nullptr;
    CLI::Option* const blend_options[] = {
        app.add_option("MODE", mode_name, "Blend mode name (any case); see --list"),
        app.add_option("SOURCE", source_path, "PNG image applied on top; - reads standard input"),
        app.add_option("DEST", dest_path,
                       "PNG image underneath, of the same size unless --at is given; - reads "
                       "standard input"),
        app.add_option("OUT", out_path, "PNG file to write; - writes standard output"),
        app.add_option("--strength", strength,
                       "Strength, 0 or more; 255 applies the source alpha as it is")
            ->capture_default_str(),
        app.add_option("--flags", flags,
                       "Blend flags 0..15: blue 1, green 2, red 4, alpha 8; -1 = all")
            ->capture_default_str(),
        at_option =
            app.add_option("--at", at,
                           "X,Y: put SOURCE's top-left corner there on DEST (of any size; negative "
                           "allowed, clipped to DEST)"),
        app.add_option("--level", level, "PNG compression level 0..9 of OUT")
            ->capture_default_str(),
        app.add_flag("--engine", engine,
                     "Blend each pixel with the engine (BlendPixel), which mixes colours by the "
                     "source alpha alone, instead of compositing layers"),
    };
    // --list stands alone: blend arguments beside it are a usage error, not silently ignored.
    for (CLI::Option* option : blend_options)
        list_flag->excludes(option);
    app.parse(argc, argv);

    if (list) {
        if (names) {
            for (const BlendMode& mode : BlendModes())
                std::cout << mode.name << '\n';
        } else {
            PrintModeTable();
        }
        return 0;
    }
    if (out_path.empty()) {
        throw UsageError(
            "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] "
            "[--at X,Y] [--level N] [--engine] (or --list [--names])");
    }
    if (strength < 0) {
        throw UsageError("--strength must be 0 or more, not " + std::to_string(strength));
    }
    if (flags < -1 || flags > 15) {
        throw UsageError("--flags must be -1 or 0 to 15, not " + std::to_string(flags));
    }
    if (level < 0 || level > 9) {
        throw UsageError("--level must be 0 to 9, not " + std::to_string(level));
    }
    const bool placed = at_option->count() > 0;
    int64_t at_x = 0, at_y = 0;
    if (placed) {
        const std::vector<int32_t> v = cli::ParseInts(at, 2, "--at", "X,Y");
        at_x = v[0];
        at_y = v[1];
    }
    if (cli::IsStdio(source_path) && cli::IsStdio(dest_path)) {
        throw UsageError("SOURCE and DEST cannot both be - (standard input)");
    }
    const BlendMode& mode = ModeNamed(mode_name);

    const std::shared_ptr<PixelBuffer> source = ReadImage(source_path);
    const std::shared_ptr<PixelBuffer> dest = ReadImage(dest_path)->Convert(PixelFormat::RGBA32);
    if (!placed && (source->width() != dest->width() || source->height() != dest->height())) {
        throw UsageError("the images differ in size: " + source_path + " is " +
                         std::to_string(source->width()) + "x" + std::to_string(source->height()) +
                         ", " + dest_path + " is " + std::to_string(dest->width()) + "x" +
                         std::to_string(dest->height()) + " (--at X,Y places one of any size)");
    }

    // The part of DEST that SOURCE covers, in DEST's coordinates (64 bits: no overflow at the
    // far ends of --at).
    const int64_t left = std::max<int64_t>(0, at_x), top = std::max<int64_t>(0, at_y);
    const int64_t right = std::min<int64_t>(dest->width(), at_x + source->width());
    const int64_t bottom = std::min<int64_t>(dest->height(), at_y + source->height());
    const BlendState state(mode.function, flags);
    for (int64_t y = top; y < bottom; ++y) {
        for (int64_t x = left; x < right; ++x) {
            const uint32_t colour =
                source->GetPixel(static_cast<int>(x - at_x), static_cast<int>(y - at_y));
            const int dx = static_cast<int>(x), dy = static_cast<int>(y);
            if (engine) {
                BlendPixel(state, *dest, dx, dy, colour, strength);
            } else {
                BlendLayerPixel(state, *dest, dx, dy, colour, strength);
            }
        }
    }
    SaveImage(out_path, dest, level);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Composites SOURCE onto DEST with a blend mode and saves the result as OUT."};
    cli::Configure(app, "tocklet-blend");
    return cli::Run(app, [&] { return Blend(app, argc, argv); });
}
