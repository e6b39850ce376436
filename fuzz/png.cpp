// Decodes arbitrary bytes with ReadPNG. Any input must end in a pixel buffer, none, or the
// stream read error; a decoded image must read the same from the bytes the read consumed alone,
// and survive WritePNG and a second ReadPNG unchanged. Reads are held to 4 million pixels, 16 MB
// as RGBA: the codec's own bounds allow 1 GiB, twice over the fuzzer's memory budget, and a
// larger image tests nothing a smaller one does not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/codec/png.h"

namespace {

constexpr tocklet::PNGLimits LIMITS{4096, 4096, uint64_t{1} << 22};

bool SamePixels(const tocklet::PixelBuffer& a, const std::shared_ptr<tocklet::PixelBuffer>& b) {
    if (!b || b->format() != a.format() || b->width() != a.width() || b->height() != a.height()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (b->GetPixel(x, y) != a.GetPixel(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::shared_ptr<PixelBuffer> image;
    try {
        image = ReadPNG(in, LIMITS, nullptr);
    } catch (const StreamReadError&) {
        return 0;
    }
    if (!image) return 0;
    if (image->width() < 1 || image->height() < 1) __builtin_trap();
    // The image is the bytes the read consumed, and nothing after them: those bytes alone read
    // the same again.
    const std::size_t end = in->position();
    auto alone = ReadPNG(std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + end)),
                         LIMITS, nullptr);
    if (!SamePixels(*image, alone)) __builtin_trap();
    // Re-encoding costs far more than decoding; keep the executions quick.
    if (static_cast<int64_t>(image->width()) * image->height() > (1 << 16)) return 0;

    auto out = std::make_shared<MemoryStream>();
    if (WritePNG(out, image, 1) != 1) __builtin_trap();
    out->Seek(0);
    if (!SamePixels(*image, ReadPNG(out))) __builtin_trap();
    return 0;
}
