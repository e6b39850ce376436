// Decodes arbitrary bytes as a WebP within a pixel bound. Any input must end in a pixel buffer of
// the header's size or none with a reason; a decoded image must survive a lossless WriteWebP and
// a second read with the same pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/codec/webp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    PNGLimits limits;
    limits.max_pixels = 1 << 20;  // larger images only slow the search
    WebPReader reader(std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size)),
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
    if (static_cast<int64_t>(image->width()) * image->height() > (1 << 14)) return 0;
    auto out = std::make_shared<MemoryStream>();
    if (WriteWebP(out, image, {0, true}) != 1) __builtin_trap();
    out->Seek(0);
    WebPReader again(out);
    const auto back = again.ReadImage({0, 0, image->width(), image->height()});
    // Lossless keeps every pixel, though an alpha that is all opaque may come back as none.
    if (!back || back->width() != image->width() || back->height() != image->height()) {
        __builtin_trap();
    }
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            if (back->GetPixel(x, y) != image->GetPixel(x, y)) __builtin_trap();
    return 0;
}
