// Pixel buffers: a raster of one of six byte layouts, read and written one pixel at a time as
// a packed ARGB value (alpha in bits 24..31, red 16..23, green 8..15, blue 0..7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tocklet {

// Formats are named by their byte order in memory.
enum class PixelFormat : uint8_t { Grey8, Alpha8, BGR24, RGB24, BGRA32, RGBA32 };

constexpr int BytesPerPixel(PixelFormat f) {
    switch (f) {
        case PixelFormat::Grey8:
        case PixelFormat::Alpha8:
            return 1;
        case PixelFormat::BGR24:
        case PixelFormat::RGB24:
            return 3;
        case PixelFormat::BGRA32:
        case PixelFormat::RGBA32:
            return 4;
    }
    return 4;
}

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
        const uint8_t* p = PixelAddress(x, y);
        switch (format_) {
            case PixelFormat::Grey8:
                return Decode<PixelFormat::Grey8>(p);
            case PixelFormat::Alpha8:
                return Decode<PixelFormat::Alpha8>(p);
            case PixelFormat::BGR24:
                return Decode<PixelFormat::BGR24>(p);
            case PixelFormat::RGB24:
                return Decode<PixelFormat::RGB24>(p);
            case PixelFormat::BGRA32:
                return Decode<PixelFormat::BGRA32>(p);
            case PixelFormat::RGBA32:
                break;
        }
        return Decode<PixelFormat::RGBA32>(p);
    }

    // Stores an ARGB value at (x, y) in the buffer's format: grey keeps GreyOf(argb), alpha 8
    // keeps the alpha only, 24-bit formats drop the alpha. Coordinates are not checked.
    void SetPixel(int x, int y, uint32_t argb) {
        uint8_t* p = PixelAddress(x, y);
        switch (format_) {
            case PixelFormat::Grey8:
                return Encode<PixelFormat::Grey8>(p, argb);
            case PixelFormat::Alpha8:
                return Encode<PixelFormat::Alpha8>(p, argb);
            case PixelFormat::BGR24:
                return Encode<PixelFormat::BGR24>(p, argb);
            case PixelFormat::RGB24:
                return Encode<PixelFormat::RGB24>(p, argb);
            case PixelFormat::BGRA32:
                return Encode<PixelFormat::BGRA32>(p, argb);
            case PixelFormat::RGBA32:
                return Encode<PixelFormat::RGBA32>(p, argb);
        }
    }

    // `count` pixels of row y from column x on, as GetPixel reads them, into argb[0..count-1];
    // the format is looked at once for the run. Nothing is read for count <= 0; the run must lie
    // inside the buffer.
    void GetRow(int x, int y, int count, uint32_t* argb) const;
    // `count` ARGB values stored from (x, y) on, each as SetPixel stores it; the same bounds.
    void SetRow(int x, int y, int count, const uint32_t* argb);

    // One pixel of format F at p as ARGB, and ARGB stored at p in format F: what GetPixel and
    // SetPixel do once they know the format.
    template <PixelFormat F>
    static uint32_t Decode(const uint8_t* p) {
        if constexpr (F == PixelFormat::Grey8) {
            return 0xFF000000u | (uint32_t{p[0]} * 0x010101u);
        } else if constexpr (F == PixelFormat::Alpha8) {
            return (uint32_t{p[0]} << 24) | 0x00FFFFFFu;
        } else if constexpr (F == PixelFormat::BGR24) {
            return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        } else if constexpr (F == PixelFormat::RGB24) {
            return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        } else if constexpr (F == PixelFormat::BGRA32) {
            return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        } else {
            return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
    template <PixelFormat F>
    static void Encode(uint8_t* p, uint32_t argb) {
        const auto a = static_cast<uint8_t>(argb >> 24), r = static_cast<uint8_t>(argb >> 16),
                   g = static_cast<uint8_t>(argb >> 8), b = static_cast<uint8_t>(argb);
        if constexpr (F == PixelFormat::Grey8) p[0] = GreyOf(argb);
        if constexpr (F == PixelFormat::Alpha8) p[0] = a;
        if constexpr (F == PixelFormat::BGR24) p[0] = b, p[1] = g, p[2] = r;
        if constexpr (F == PixelFormat::RGB24) p[0] = r, p[1] = g, p[2] = b;
        if constexpr (F == PixelFormat::BGRA32) p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        if constexpr (F == PixelFormat::RGBA32) p[0] = r, p[1] = g, p[2] = b, p[3] = a;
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
