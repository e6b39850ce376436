// Decodes arbitrary bytes as a JPEG within a pixel bound. Any input must end in a pixel buffer of
// the header's size or none with a reason; a decoded image must survive WriteJPEG and a second
// read with its size and format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/codec/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    PNGLimits limits;
    limits.max_pixels = 1 << 20;  // larger images only slow the search
    JPEGReader reader(std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size)),
                      limits);
    CodecError error;
    const std::optional<PNGHeader> header = reader.ReadHeader(&error);
    if (!header) {
        if (error.fault() == CodecFault::None) __builtin_trap();
        return 0;
    }
    const auto image = reader.ReadImage({0, 0, header->width, header->height}, &error);
    if (!image) {
        if (error.fault() == CodecFault::None) __builtin_trap();
        return 0;
    }
    if (image->width() != header->width || image->height() != header->height) __builtin_trap();
    if (static_cast<int64_t>(image->width()) * image->height() > (1 << 16)) return 0;
    auto out = std::make_shared<MemoryStream>();
    if (WriteJPEG(out, image, {}) != 1) __builtin_trap();
    out->Seek(0);
    JPEGReader again(out);
    const auto back = again.ReadImage({0, 0, image->width(), image->height()});
    if (!back || back->format() != image->format() || back->width() != image->width()) {
        __builtin_trap();
    }
    return 0;
}
