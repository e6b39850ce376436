#include "tocklet/platform/pixel_buffer.h"

#include <cstdlib>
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
    if (alignment < 1 || alignment > 64 || (alignment & (alignment - 1)) != 0) {
        throw std::invalid_argument("pixel buffer row alignment must be a power of two up to 64");
    }
    const std::size_t row = static_cast<std::size_t>(width) * BytesPerPixel(format);
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t pitch = (row + align - 1) / align * align;
    if (height > 0 && pitch > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) /
                                  static_cast<std::size_t>(height)) {
        throw std::invalid_argument("pixel buffer too large");
    }
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, format, alignment, pitch));
}

std::shared_ptr<PixelBuffer> PixelBuffer::Convert(PixelFormat format, int alignment) const {
    auto out = Create(width_, height_, format, alignment);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x)
            out->SetPixel(x, y, GetPixel(x, y));
    }
    return out;
}

}  // namespace tocklet
