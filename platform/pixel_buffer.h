// Pixel buffers: a raster of one of six byte layouts, read and written one pixel at a time as
// a packed ARGB value (alpha in bits 24..31, red 16..23, green 8..15, blue 0..7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/platform/pixel_format.h"

namespace tocklet {

// The grey level that a colour is written as into a grey 8 buffer: the Rec. 601 luma,
// (77 R + 150 G + 29 B) / 256, so that a grey value reads back unchanged.
constexpr uint8_t GreyOf(uint32_t argb) {
    return static_cast<uint8_t>(
        (77u * ((argb >> 16) & 255u) + 150u * ((argb >> 8) & 255u) + 29u * (argb & 255u)) >> 8);
}

class PixelBuffer {
  public:
    // Creates a buffer of width by height pixels, zero-filled, each row starting at a multiple
    // of `alignment` bytes (a power of two from 1 to 64). Zero sizes are allowed and hold no
    // pixels. Throws std::invalid_argument for negative sizes, a bad alignment, or a size whose
    // byte count does not fit in memory addressing.
    static std::shared_ptr<PixelBuffer> Create(int width, int height, PixelFormat format,
                                               int alignment = 4);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int alignment() const { return alignment_; }
    // Bytes from the start of one row to the start of the next.
    std::size_t pitch() const { return pitch_; }

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t* Row(int y) { return bytes_.get() + static_cast<std::size_t>(y) * pitch_; }
    const uint8_t* Row(int y) const { return bytes_.get() + static_cast<std::size_t>(y) * pitch_; }
    // Address of pixel (x, y). Coordinates are not checked: callers keep them inside.
    uint8_t* PixelAddress(int x, int y) {
        return Row(y) + static_cast<std::size_t>(x) * BytesPerPixel(format_);
    }
    const uint8_t* PixelAddress(int x, int y) const {
        return Row(y) + static_cast<std::size_t>(x) * BytesPerPixel(format_);
    }

    // Pixel (x, y) as ARGB. Grey reads as opaque grey, alpha 8 as white with that alpha, and
    // formats without alpha read as opaque. Coordinates are not checked.
    uint32_t GetPixel(int x, int y) const {
        const uint8_t* row = Row(y);
        return VisitFormat(format_, [row, x](auto tag) {
            return Decode<tag.FORMAT>(row + static_cast<std::size_t>(x) * tag.BYTES_PER_PIXEL);
        });
    }

    // Stores an ARGB value at (x, y) in the buffer's format: grey keeps GreyOf(argb), alpha 8
    // keeps the alpha only, 24-bit formats drop the alpha. Coordinates are not checked.
    void SetPixel(int x, int y, uint32_t argb) {
        uint8_t* row = Row(y);
        VisitFormat(format_, [row, x, argb](auto tag) {
            Encode<tag.FORMAT>(row + static_cast<std::size_t>(x) * tag.BYTES_PER_PIXEL, argb);
        });
    }

    // `count` pixels of row y from column x on, as GetPixel reads them, into argb[0..count-1];
    // the format is looked at once for the run. Nothing is read for count <= 0; the run must lie
    // inside the buffer.
    void GetRow(int x, int y, int count, uint32_t* argb) const;
    // `count` ARGB values stored from (x, y) on, each as SetPixel stores it; the same bounds.
    void SetRow(int x, int y, int count, const uint32_t* argb);

    // One pixel of format F at p as ARGB, and ARGB stored at p in format F: what GetPixel and
    // SetPixel do once they know the format. F is one of the six formats (KnownPixelFormat): any
    // other value does not compile.
    template <PixelFormat F>
    requires KnownPixelFormat<F>
    static uint32_t Decode(const uint8_t* p) {
        using T = FormatTag<F>;
        uint32_t rgb = 0x00FFFFFFu;
        if constexpr (T::GREY >= 0) rgb = uint32_t{p[T::GREY]} * 0x010101u;
        if constexpr (T::HAS_COLOUR) {
            rgb = (uint32_t{p[T::RED]} << 16) | (uint32_t{p[T::GREEN]} << 8) | p[T::BLUE];
        }
        if constexpr (T::HAS_ALPHA) {
            return (uint32_t{p[T::ALPHA]} << 24) | rgb;
        } else {
            return 0xFF000000u | rgb;
        }
    }
    template <PixelFormat F>
    requires KnownPixelFormat<F>
    static void Encode(uint8_t* p, uint32_t argb) {
        using T = FormatTag<F>;
        if constexpr (T::GREY >= 0) p[T::GREY] = GreyOf(argb);
        if constexpr (T::HAS_COLOUR) {
            p[T::RED] = static_cast<uint8_t>(argb >> 16);
            p[T::GREEN] = static_cast<uint8_t>(argb >> 8);
            p[T::BLUE] = static_cast<uint8_t>(argb);
        }
        if constexpr (T::HAS_ALPHA) p[T::ALPHA] = static_cast<uint8_t>(argb >> 24);
    }

    // A new buffer of the same size in another format (and row alignment), pixel by pixel
    // through ARGB.
    std::shared_ptr<PixelBuffer> Convert(PixelFormat format, int alignment = 4) const;

  private:
    PixelBuffer(int width, int height, PixelFormat format, int alignment, std::size_t pitch);

    int width_;
    int height_;
    PixelFormat format_;
    int alignment_;
    std::size_t pitch_;
    // The pixels, from calloc: the system hands out zeroed pages that cost memory only once
    // written, so a buffer that a decoder fills row by row grows with the rows that arrived.
    struct FreeBytes {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t[], FreeBytes> bytes_;
};

}  // namespace tocklet
