// tocklet-blend: composites one PNG image onto another with any blend mode, the way an image
// editor's layer modes do.
//
//   tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N]
//   tocklet-blend --list
//
// Every pixel of SOURCE is blended into the matching pixel of DEST (converted to RGBA 32) with
// BlendPixel, and the result is saved as OUT. Exit status: 0 on success, 1 when a file cannot be
// read or written, 2 for bad usage (unknown mode, images of different sizes, bad arguments).
// "-" as SOURCE or DEST reads standard input, as OUT writes standard output.
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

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

constexpr int kPngLevel = 6;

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
void SaveImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image) {
    if (cli::IsStdio(path)) {
        auto png = std::make_shared<MemoryStream>();
        if (!WritePNG(png, image, kPngLevel)) throw DataError("cannot encode the image");
        cli::WriteStdout(png->data());
        return;
    }
    CodecError error;
    if (!SavePNGFile(path, image, kPngLevel, &error)) {
        throw DataError("cannot write " + path + ": " + error.what());
    }
}

int Blend(CLI::App& app, int argc, char** argv) {
    bool list = false;
    std::string mode_name, source_path, dest_path, out_path;
    int strength = 255, flags = -1;
    CLI::Option* list_flag =
        app.add_flag("--list", list, "Print the name of every blend mode, one per line, and exit");
    CLI::Option* const blend_options[] = {
        app.add_option("MODE", mode_name, "Blend mode name (any case); see --list"),
        app.add_option("SOURCE", source_path, "PNG image applied on top; - reads standard input"),
        app.add_option("DEST", dest_path,
                       "PNG image underneath, of the same size; - reads standard input"),
        app.add_option("OUT", out_path, "PNG file to write; - writes standard output"),
        app.add_option("--strength", strength,
                       "Strength, 0 or more; 255 applies the source alpha as it is")
            ->capture_default_str(),
        app.add_option("--flags", flags,
                       "Blend flags 0..15: blue 1, green 2, red 4, alpha 8; -1 = all")
            ->capture_default_str(),
    };
    // --list stands alone: blend arguments beside it are a usage error, not silently ignored.
    for (CLI::Option* option : blend_options)
        list_flag->excludes(option);
    app.parse(argc, argv);

    if (list) {
        for (const BlendMode& mode : BlendModes())
            std::cout << mode.name << '\n';
        return 0;
    }
    if (out_path.empty()) {
        throw UsageError(
            "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png "
            "[--strength N] [--flags N] (or --list)");
    }
    if (strength < 0) {
        throw UsageError("--strength must be 0 or more, not " + std::to_string(strength));
    }
    if (flags < -1 || flags > 15) {
        throw UsageError("--flags must be -1 or 0 to 15, not " + std::to_string(flags));
    }
    if (cli::IsStdio(source_path) && cli::IsStdio(dest_path)) {
        throw UsageError("SOURCE and DEST cannot both be - (standard input)");
    }
    const BlendMode* mode = FindBlendMode(mode_name);
    if (!mode) {
        throw UsageError("unknown blend mode '" + mode_name +
                         "'; run tocklet-blend --list to see the names");
    }

    const std::shared_ptr<PixelBuffer> source = ReadImage(source_path);
    const std::shared_ptr<PixelBuffer> dest = ReadImage(dest_path)->Convert(PixelFormat::RGBA32);
    if (source->width() != dest->width() || source->height() != dest->height()) {
        throw UsageError("the images differ in size: " + source_path + " is " +
                         std::to_string(source->width()) + "x" + std::to_string(source->height()) +
                         ", " + dest_path + " is " + std::to_string(dest->width()) + "x" +
                         std::to_string(dest->height()));
    }

    SetBlendFunction(mode->function, flags);
    for (int y = 0; y < dest->height(); ++y) {
        for (int x = 0; x < dest->width(); ++x) {
            BlendPixel(*dest, x, y, source->GetPixel(x, y), strength);
        }
    }
    SaveImage(out_path, dest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Composites SOURCE onto DEST with a blend mode and saves the result as OUT."};
    cli::Configure(app, "tocklet-blend");
    return cli::Run(app, [&] { return Blend(app, argc, argv); });
}
