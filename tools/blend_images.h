// Reading and writing tocklet-blend's images: headers first, so that every image's size can be
// weighed before any is decoded, then pixels; errors as the tool reports them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/codec/image_file.h"
#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet::blend_tool {

// An input image whose header has been read and checked; DecodeImage reads its pixels.
struct InputImage {
    std::string name;                   // the path, or "standard input"
    std::unique_ptr<PNGReader> reader;  // OpenImage: PNG alone
    std::shared_ptr<ImageReader> any;   // OpenAnyImage: PNG, JPEG or WebP, told by content
    PNGHeader header;
};

// Opens `path` and reads the PNG header alone: an image over the size bounds or over
// `max_pixels` is refused here (cli::DataError), before anything of its size is allocated. The
// pixels decode as `pixels` says (as stored, or straight into RGBA 32).
InputImage OpenImage(const std::string& path, uint64_t max_pixels,
                     PNGPixels pixels = PNGPixels::AsStored);

// OpenImage for an image of any format ImageReader reads: one of no known format is "not a PNG,
// JPEG or WebP image".
InputImage OpenAnyImage(const std::string& path, uint64_t max_pixels);

// Decodes `region` of an image whose header OpenImage has read (the whole image when `region`
// covers it); throws cli::DataError with the reason when it cannot.
std::shared_ptr<PixelBuffer> DecodeImage(InputImage& image, const PNGRegion& region);

// Decodes the next `count` rows of such an image (fewer at its end) into rows y to y + count - 1
// of `rows`, a buffer of the image's width or more in the header's format, as ReadNextRows
// decodes them; the call that reads the last row also checks the rest of the file. Throws
// cli::DataError with the reason, in the words DecodeImage uses. Not to be mixed with
// DecodeImage on one image.
void DecodeRows(InputImage& image, PixelBuffer& rows, int y, int count);

// Writes `image` to `path` as a PNG at zlib level `level`, whole or not at all; "-" is standard
// output. Throws cli::DataError with the reason.
void SaveImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image, int level);

// Writes `image` to `path` in the format and with the settings of `options`, whole or not at
// all; "-" is standard output. Throws cli::DataError with the reason.
void SaveAnyImage(const std::string& path, const std::shared_ptr<PixelBuffer>& image,
                  const ImageWriteOptions& options);

}  // namespace tocklet::blend_tool
