// tocklet-blend: composites one PNG image onto another with any blend mode, the way an image
// editor's layer modes do.
//
//   tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N]
//   tocklet-blend --list
//
// Both images' headers are read before either is decoded: an image over --max-pixels, or images
// of different sizes, are refused before any image memory is allocated.
// Every pixel of SOURCE is blended into the matching pixel of DEST (converted to RGBA 32) with
// BlendPixel, and the result is saved as OUT. Exit status: 0 on success, 1 when a file cannot be
// read or written, 2 for bad usage (unknown mode, images of different sizes, bad arguments).
// "-" as SOURCE or DEST reads standard input, as OUT writes standard output.
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"
#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/cli.h"

namespace {

using namespace tocklet;
using cli::DataError;
using cli::UsageError;

constexpr int kPngLevel = 6;

// An input image whose header has been read and checked; DecodeImage reads its pixels.
struct InputImage {
    std::string name;  // the path, or "standard input"
    std::unique_ptr<PNGReader> reader;
    PNGHeader header;
};

// Reports why `image` could not be read.
[[noreturn]] void ImageFailure(const std::string& name, const CodecError& error) {
    if (error.fault() == CodecFault::NotPng) throw DataError(name + " is not a PNG image");
    throw DataError(name + ": " + error.what());
}

// Opens `path` and reads the PNG header alone: an image over the size bounds or over
// `max_pixels` is refused here, before anything of its size is allocated, so that the sizes of
// both images can be weighed before either is decoded.
InputImage OpenImage(const std::string& path, uint64_t max_pixels) {
    InputImage image;
    image.name = cli::IsStdio(path) ? "standard input" : path;
    image.reader = std::make_unique<PNGReader>(cli::OpenInput(path));
    CodecError error;
    std::optional<PNGHeader> header;
    try {
        header = image.reader->ReadHeader(&error);
    } catch (const std::exception& e) {
        throw DataError(image.name + " is not a readable PNG image (" + e.what() + ")");
    }
    if (!header) ImageFailure(image.name, error);
    cli::CheckPixels(image.name, header->width, header->height, max_pixels);
    image.header = *header;
    return image;
}

// Decodes an image whose header OpenImage has read.
std::shared_ptr<PixelBuffer> DecodeImage(InputImage& image) {
    CodecError error;
    std::shared_ptr<PixelBuffer> pixels;
    try {
        pixels = image.reader->ReadImage(&error);
    } catch (const std::exception& e) {
        throw DataError(image.name + " is not a readable PNG image (" + e.what() + ")");
    }
    if (!pixels) ImageFailure(image.name, error);
    return pixels;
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

int Blend(const blend_tool::Args& args) {
    if (args.list) {
        for (const BlendMode& mode : BlendModes())
            std::cout << mode.name << '\n';
        return 0;
    }

    // Both headers first: images of different sizes are refused before either is decoded.
    InputImage source_image = OpenImage(args.source_path, args.max_pixels);
    InputImage dest_image = OpenImage(args.dest_path, args.max_pixels);
    const PNGHeader& s = source_image.header;
    const PNGHeader& d = dest_image.header;
    if (s.width != d.width || s.height != d.height) {
        throw UsageError("the images differ in size: " + args.source_path + " is " +
                         std::to_string(s.width) + "x" + std::to_string(s.height) + ", " +
                         args.dest_path + " is " + std::to_string(d.width) + "x" +
                         std::to_string(d.height));
    }
    const std::shared_ptr<PixelBuffer> source = DecodeImage(source_image);
    std::shared_ptr<PixelBuffer> dest = DecodeImage(dest_image);
    if (dest->format() != PixelFormat::RGBA32) dest = dest->Convert(PixelFormat::RGBA32);

    const int strength = args.strength, flags = args.flags;
    const BlendMode* mode = args.mode;
    SetBlendFunction(mode->function, flags);
    for (int y = 0; y < dest->height(); ++y) {
        for (int x = 0; x < dest->width(); ++x) {
            BlendPixel(*dest, x, y, source->GetPixel(x, y), strength);
        }
    }
    SaveImage(args.out_path, dest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Composites SOURCE onto DEST with a blend mode and saves the result as OUT."};
    cli::Configure(app, "tocklet-blend");
    return cli::Run(app, [&] { return Blend(blend_tool::Parse(app, argc, argv)); });
}
