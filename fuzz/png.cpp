// Decodes arbitrary bytes with ReadPNG. Any input must end in a pixel buffer, none, or the
// stream read error; a decoded image must survive WritePNG and a second ReadPNG unchanged, and
// the stream must stop inside the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::shared_ptr<PixelBuffer> image;
    try {
        image = ReadPNG(in);
    } catch (const StreamReadError&) {
        return 0;
    }
    if (in->position() > size) __builtin_trap();
    if (!image) return 0;
    if (image->width() < 1 || image->height() < 1) __builtin_trap();
    // Re-encoding costs far more than decoding; keep the executions quick.
    if (static_cast<int64_t>(image->width()) * image->height() > (1 << 16)) return 0;

    auto out = std::make_shared<MemoryStream>();
    if (WritePNG(out, image, 1) != 1) __builtin_trap();
    out->Seek(0);
    auto again = ReadPNG(out);
    if (!again || again->format() != image->format() || again->width() != image->width() ||
        again->height() != image->height()) {
        __builtin_trap();
    }
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (again->GetPixel(x, y) != image->GetPixel(x, y)) __builtin_trap();
        }
    }
    return 0;
}
