/*
 * Allocates pixel storage and moves runs of pixels between the stored formats and ARGB words.
 * Create checks sizes and works out the pitch before the constructor allocates. GetRow and SetRow
 * pick the format once through VisitFormat, then run a loop made for that format, which copies
 * whole words where the byte order allows it. Convert goes through single pixels instead.
 */
#include "tocklet/platform/pixel_buffer.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace tocklet {

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, int alignment,
                         std::size_t pitch)
    : width_(width),
      height_(height),
      format_(format),
      alignment_(alignment),
      pitch_(pitch),
      bytes_(static_cast<uint8_t*>(std::calloc(pitch * static_cast<std::size_t>(height), 1))) {
    // calloc may return null for zero bytes, so null is a failure only when bytes were asked for.
    // The product cannot overflow, since Create has bounded it.
    if (!bytes_ && pitch * static_cast<std::size_t>(height) > 0) throw std::bad_alloc();
}

void PixelBuffer::FreeBytes::operator()(uint8_t* bytes) const {
    std::free(bytes);
}

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, PixelFormat format,
                                                 int alignment) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("pixel buffer size must not be negative: " +
                                    std::to_string(width) + " by " + std::to_string(height));
    }
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4.
    if (alignment < 1 || alignment > 64 || (alignment & (alignment - 1)) != 0) {
        throw std::invalid_argument("pixel buffer row alignment must be a power of two up to 64");
    }
    const std::size_t row = static_cast<std::size_t>(width) * BytesPerPixel(format);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // Rounds the row up to a multiple of the alignment: 5 RGB24 pixels take 15 bytes, so the pitch
    // is 16 at alignment 4.
    const std::size_t pitch = (row + align - 1) / align * align;
    // Dividing the limit keeps the test itself from overflowing, and the height check keeps it
    // from dividing by zero.
    if (height > 0 && pitch > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) /
                                  static_cast<std::size_t>(height)) {
        throw std::invalid_argument("pixel buffer too large");
    }
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, format, alignment, pitch));
}

namespace {

// The 32-bit formats go in whole words where the machine is little-endian: BGRA 32 bytes are then
// an ARGB word's own bytes, and RGBA 32 bytes one with red and blue exchanged. The rows of the
// blend engine stage through these, so they are worth loops the compiler can widen.
constexpr bool LITTLE_ENDIAN_WORDS = std::endian::native == std::endian::little;
template <PixelFormat F>
constexpr bool IN_WORDS = LITTLE_ENDIAN_WORDS &&
                          (F == PixelFormat::BGRA32 || F == PixelFormat::RGBA32);

// ARGB with red and blue exchanged, both ways.
constexpr uint32_t SwapRedBlue(uint32_t v) {
    // Alpha and green stay in place: 0x11223344 becomes 0x11443322. Applying it twice restores the
    // value.
    return (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
}

template <PixelFormat F>
void DecodeRun(const uint8_t* p, int count, uint32_t* argb) {
    if constexpr (IN_WORDS<F>) {
        // memcpy, because p may not be aligned for 32-bit access. The exchange for RGBA then runs
        // in place on the caller's words.
        std::memcpy(argb, p, static_cast<std::size_t>(count) * 4);
        if constexpr (F == PixelFormat::RGBA32) {
            for (int i = 0; i < count; ++i)
                argb[i] = SwapRedBlue(argb[i]);
        }
    } else {
        for (int i = 0; i < count; ++i, p += BytesPerPixel(F))
            argb[i] = PixelBuffer::Decode<F>(p);
    }
}

template <PixelFormat F>
void EncodeRun(uint8_t* p, int count, const uint32_t* argb) {
    if constexpr (IN_WORDS<F> && F == PixelFormat::BGRA32) {
        std::memcpy(p, argb, static_cast<std::size_t>(count) * 4);
    } else if constexpr (IN_WORDS<F>) {
        // The source is const and p may be unaligned, so exchanged words are staged here and
        // copied out in blocks: 130 pixels go as 64, 64 and 2.
        uint32_t words[64];
        for (int done = 0; done < count; done += 64) {
            const int n = count - done < 64 ? count - done : 64;
            for (int i = 0; i < n; ++i)
                words[i] = SwapRedBlue(argb[done + i]);
            std::memcpy(p + static_cast<std::size_t>(done) * 4, words,
                        static_cast<std::size_t>(n) * 4);
        }
    } else {
        for (int i = 0; i < count; ++i, p += BytesPerPixel(F))
            PixelBuffer::Encode<F>(p, argb[i]);
    }
}

}  // namespace

void PixelBuffer::GetRow(int x, int y, int count, uint32_t* argb) const {
    // Returns before any address is formed, so an empty run may name any position.
    if (count <= 0) return;
    const uint8_t* p = PixelAddress(x, y);
    VisitFormat(format_, [&](auto tag) { DecodeRun<tag.FORMAT>(p, count, argb); });
}

void PixelBuffer::SetRow(int x, int y, int count, const uint32_t* argb) {
    if (count <= 0) return;
    uint8_t* p = PixelAddress(x, y);
    VisitFormat(format_, [&](auto tag) { EncodeRun<tag.FORMAT>(p, count, argb); });
}

// What the target format cannot store is lost: BGRA32 to RGB24 drops alpha, and alpha 8 to RGB24
// gives plain white.
std::shared_ptr<PixelBuffer> PixelBuffer::Convert(PixelFormat format, int alignment) const {
    auto out = Create(width_, height_, format, alignment);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x)
            out->SetPixel(x, y, GetPixel(x, y));
    }
    return out;
}

}  // namespace tocklet
