#include "tocklet/tools/blend_images.h"

#include <exception>
#include <optional>

#include "tocklet/codec/png_encoder.h"
#include "tocklet/platform/stream.h"
#include "tocklet/tools/cli.h"

namespace tocklet::blend_tool {

using cli::DataError;

namespace {

// Reports why `image` could not be read.
[[noreturn]] void ImageFailure(const std::string& name, const CodecError& error) {
    if (error.fault() == CodecFault::NotPng) throw DataError(name + " is not a PNG image");
    if (error.fault() == CodecFault::NotAnImage) {
        throw DataError(name + " is not a PNG, JPEG or WebP image");
    }
    throw DataError(name + ": " + error.what());
}

// "a PNG image", or for a reader of every format "an image".
std::string Kind(const InputImage& image) {
    return image.any ? "an image" : "a PNG image";
}

// Reads the header of `image` through `reader` (its PNG reader or its reader of every format)
// and weighs its size against `max_pixels`; `readable` names the kind in the messages.
template <typename Reader>
void ReadHeader(InputImage& image, Reader& reader, const char* readable, uint64_t max_pixels) {
    CodecError error;
    std::optional<PNGHeader> header;
    try {
        header = reader.ReadHeader(&error);
    } catch (const DataError&) {
        throw;  // standard input could not be read: the reason as it is
    } catch (const StreamReadError& e) {
        // Only a PNG's reader throws this; JPEG and WebP report an early end as Invalid.
        throw DataError(image.name + " is not a readable PNG image (" + e.what() +
                        ": it ends before its image data)");
    } catch (const std::exception& e) {
        throw DataError(image.name + " is not a readable " + readable + " (" + e.what() + ")");
    }
    if (!header) ImageFailure(image.name, error);
    cli::CheckPixels(image.name, header->width, header->height, max_pixels);
    image.header = *header;
}

}  // namespace

// Opens `path` and reads the PNG header alone: an image over the size bounds or over
// `max_pixels` is refused here, before anything of its size is allocated, so that the sizes of
// both images can be weighed before either is decoded. The pixels decode as `pixels` says.
InputImage OpenImage(const std::string& path, uint64_t max_pixels, PNGPixels pixels) {
    InputImage image;
    image.name = cli::IsStdio(path) ? "standard input" : path;
    image.reader = std::make_unique<PNGReader>(cli::OpenInput(path), PNGLimits{}, pixels);
    ReadHeader(image, *image.reader, "PNG image", max_pixels);
    return image;
}

InputImage OpenAnyImage(const std::string& path, uint64_t max_pixels) {
    InputImage image;
    image.name = cli::IsStdio(path) ? "standard input" : path;
    image.any = std::make_shared<ImageReader>(cli::OpenInput(path));
    ReadHeader(image, *image.any, "image", max_pixels);
    return image;
}

namespace {

// Runs `decode`, which reads pixels of `image` and gives false with `error` set when it cannot,
// and turns every way it can fail into the cli::DataError the tool reports.
template <typename Decode>
void Decoding(const InputImage& image, CodecError& error, Decode decode) {
    bool decoded = false;
    try {
        decoded = decode();
    } catch (const DataError&) {
        throw;  // standard input could not be read: the reason as it is
    } catch (const StreamReadError& e) {
        throw DataError(image.name + " is not a readable " + Kind(image).substr(2) + " (" +
                        e.what() + ": it ends inside its image data)");
    } catch (const std::exception& e) {
        throw DataError(image.name + " is not a readable " + Kind(image).substr(2) + " (" +
                        e.what() + ")");
    }
    if (!decoded) ImageFailure(image.name, error);
}

}  // namespace

// Decodes `region` of an image whose header OpenImage has read (the whole image when `region`
// covers it); an image over --max-pixels never gets here.
std::shared_ptr<PixelBuffer> DecodeImage(InputImage& image, const PNGRegion& region) {
    CodecError error;
    std::shared_ptr<PixelBuffer> pixels;
    Decoding(image, error, [&] {
        pixels = image.any ? image.any->ReadImage(region, &error)
                           : image.reader->ReadImage(region, &error);
        return pixels != nullptr;
    });
    return pixels;
}

void DecodeRows(InputImage& image, PixelBuffer& rows, int y, int count) {
    CodecError error;
    Decoding(image, error, [&] {
        return image.any ? image.any->ReadNextRows(rows, y, count, &error)
                         : image.reader->ReadNextRows(rows, y, count, &error);
    });
}

// The PNG is filtered and deflated on every core, with bytes that do not depend on their
// number. SavePNGFileParallel writes through the platform's file writer: whole or not at all, so
// a failure leaves no partial file and any earlier OUT as it was. "-" is standard output.
void SaveImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image, int level) {
    const PNGWriteOptions options{.level = level};
    if (cli::IsStdio(path)) {
        auto png = std::make_shared<MemoryStream>();
        if (!WritePNGParallel(png, image, options)) throw DataError("cannot encode the image");
        cli::WriteStdout(png->data(), "a PNG image");
        return;
    }
    CodecError error;
    if (!SavePNGFileParallel(path, image, options, &error)) {
        throw DataError("cannot write " + path + ": " + error.what());
    }
}

void SaveAnyImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image,
                  const ImageWriteOptions& options) {
    CodecError error;
    if (cli::IsStdio(path)) {
        auto bytes = std::make_shared<MemoryStream>();
        if (!WriteImage(bytes, image, options, &error)) {
            throw DataError("cannot encode the image: " + std::string(error.what()));
        }
        const char* what = options.format == ImageFormat::JPEG   ? "a JPEG image"
                           : options.format == ImageFormat::WebP ? "a WebP image"
                                                                 : "a PNG image";
        cli::WriteStdout(bytes->data(), what);
        return;
    }
    if (!WriteImageFile(path, image, options, &error)) {
        throw DataError("cannot write " + path + ": " + error.what());
    }
}

}  // namespace tocklet::blend_tool
