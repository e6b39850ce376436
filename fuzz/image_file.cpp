// Reads arbitrary bytes through the format-choosing reader, whole and by rows, within a pixel
// bound. Any input must end in pixels or none with a reason, the same either way, and never in
// a crash; rows must match the whole image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/codec/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    PNGLimits limits;
    limits.max_pixels = 1 << 18;  // larger images only slow the search
    const auto stream = [&] {
        return std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    };
    std::shared_ptr<PixelBuffer> whole;
    CodecError error;
    bool ended = false;  // the data ended early: StreamReadError, as the PNG reader reports it
    try {
        whole = ImageReader(stream(), limits).ReadImage(&error);
    } catch (const StreamReadError&) {
        ended = true;
    }
    if (!whole && !ended && error.fault() == CodecFault::None) __builtin_trap();
    ImageReader reader(stream(), limits);
    std::optional<PNGHeader> header;
    try {
        header = reader.ReadHeader();
    } catch (const StreamReadError&) {
        if (!ended) __builtin_trap();
        return 0;
    }
    if (!header) {
        if (whole) __builtin_trap();
        return 0;
    }
    auto rows = PixelBuffer::Create(header->width, 3, header->format);
    bool ok = true;
    try {
        for (int y = 0; ok && y < header->height; y += 3) {
            ok = reader.ReadNextRows(*rows, 0, 3);
            for (int i = 0; ok && whole && i < 3 && y + i < header->height; ++i)
                for (int x = 0; x < header->width; ++x)
                    if (rows->GetPixel(x, i) != whole->GetPixel(x, y + i)) __builtin_trap();
        }
    } catch (const StreamReadError&) {
        ok = false;
    }
    if (ok != (whole != nullptr)) __builtin_trap();
    return 0;
}
