// tocklet-blend: composites one PNG image onto another with any blend mode, the way an image
// editor's layer modes do.
//
//   tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N]
//   tocklet-blend --list
//
// Every pixel of SOURCE is blended into the matching pixel of DEST (converted to RGBA 32) with
// BlendPixel, and the result is saved as OUT. Exit status: 0 on success, 1 when a file cannot be
// read or written, 2 for bad usage (unknown mode, images of different sizes, bad arguments).
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace {

using namespace tocklet;

constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
constexpr int kPngLevel = 6;

// A failure with its exit status; main prints its message as one line.
class Failure : public std::runtime_error {
  public:
    Failure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

std::shared_ptr<PixelBuffer> ReadImage(const std::string& path) {
    const std::shared_ptr<Stream> stream = OpenStream(path, StreamMode::Read);
    if (!stream) throw Failure(kExitFile, "cannot open " + path);
    std::shared_ptr<PixelBuffer> image;
    try {
        image = ReadPNG(stream);
    } catch (const std::exception& e) {
        throw Failure(kExitFile, path + " is not a readable PNG image (" + e.what() + ")");
    }
    if (!image) throw Failure(kExitFile, path + " is not a PNG image");
    return image;
}

// SavePNGFile writes through the platform's file writer: whole or not at all,
// so a failure leaves no partial file and any earlier OUT as it was.
void SaveImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image) {
    CodecError error;
    if (!SavePNGFile(path, image, kPngLevel, &error)) {
        throw Failure(kExitFile, "cannot write " + path + ": " + error.what());
    }
}

int Run(int argc, char** argv) {
    CLI::App app{"Composites SOURCE onto DEST with a blend mode and saves the result as OUT."};
    app.name("tocklet-blend");
    bool list = false;
    std::string mode_name, source_path, dest_path, out_path;
    int strength = 255, flags = -1;
    CLI::Option* list_flag =
        app.add_flag("--list", list, "Print the name of every blend mode, one per line, and exit");
    CLI::Option* const blend_options[] = {
        app.add_option("MODE", mode_name, "Blend mode name (any case); see --list"),
        app.add_option("SOURCE", source_path, "PNG image applied on top"),
        app.add_option("DEST", dest_path, "PNG image underneath, of the same size"),
        app.add_option("OUT", out_path, "PNG file to write"),
        app.add_option("--strength", strength, "Strength, 255 applies the source alpha as it is")
            ->capture_default_str(),
        app.add_option("--flags", flags, "Blend flags: blue 1, green 2, red 4, alpha 8; -1 = all")
            ->capture_default_str(),
    };
    // --list stands alone: blend arguments beside it are a usage error, not silently ignored.
    for (CLI::Option* option : blend_options)
        list_flag->excludes(option);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        throw Failure(kExitUsage, e.what() + std::string(" (see tocklet-blend --help)"));
    }

    if (list) {
        for (const BlendMode& mode : BlendModes())
            std::cout << mode.name << '\n';
        return 0;
    }
    if (out_path.empty()) {
        throw Failure(kExitUsage,
                      "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png "
                      "[--strength N] [--flags N] (or --list)");
    }
    const BlendMode* mode = FindBlendMode(mode_name);
    if (!mode) {
        throw Failure(kExitUsage, "unknown blend mode '" + mode_name +
                                      "'; run tocklet-blend --list to see the names");
    }

    const std::shared_ptr<PixelBuffer> source = ReadImage(source_path);
    const std::shared_ptr<PixelBuffer> dest = ReadImage(dest_path)->Convert(PixelFormat::RGBA32);
    if (source->width() != dest->width() || source->height() != dest->height()) {
        throw Failure(kExitUsage, "the images differ in size: " + source_path + " is " +
                                      std::to_string(source->width()) + "x" +
                                      std::to_string(source->height()) + ", " + dest_path + " is " +
                                      std::to_string(dest->width()) + "x" +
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
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "tocklet-blend: " << failure.what() << '\n';
        return failure.status;
    } catch (const std::exception& e) {
        std::cerr << "tocklet-blend: " << e.what() << '\n';
        return kExitFile;
    }
}
