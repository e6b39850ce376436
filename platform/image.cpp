/*
 * Copies each cell of a sheet into a pixel buffer of its own. Every size check comes before the
 * first allocation, so a refused call has built nothing. The copy then goes row by row, because a
 * frame's pitch is usually smaller than the sheet's.
 */
#include "tocklet/platform/image.h"

#include <cstring>
#include <stdexcept>

namespace tocklet {

std::shared_ptr<Image> Image::Cut(const PixelBuffer& sheet, int cell_width, int cell_height,
                                  int columns, int count, int flags) {
    if (cell_width < 0 || cell_height < 0 || count < 0 || columns <= 0) {
        throw std::invalid_argument("image cells need non-negative sizes and positive columns");
    }
    if (count > 0) {
        // Rounded up so that a part-filled last row counts: 10 cells in 4 columns need 3 rows. In
        // long long, neither this sum nor the products below can overflow.
        const long long rows = (static_cast<long long>(count) + columns - 1) / columns;
        const long long used_columns = count < columns ? count : columns;
        if (used_columns * cell_width > sheet.width() || rows * cell_height > sheet.height()) {
            throw std::invalid_argument("image cells lie outside the sheet");
        }
    }
    std::shared_ptr<Image> image(new Image());
    image->frame_width_ = cell_width;
    image->frame_height_ = cell_height;
    image->flags_ = flags;
    image->frames_.reserve(static_cast<std::size_t>(count));
    const std::size_t row_bytes =
        static_cast<std::size_t>(cell_width) * BytesPerPixel(sheet.format());
    for (int n = 0; n < count; ++n) {
        auto frame =
            PixelBuffer::Create(cell_width, cell_height, sheet.format(), sheet.alignment());
        const int x0 = (n % columns) * cell_width;
        const int y0 = (n / columns) * cell_height;
        // Cells of zero width have no bytes to copy, and their buffers may have no storage at all.
        for (int k = 0; k < cell_height && row_bytes > 0; ++k) {
            std::memcpy(frame->Row(k), sheet.PixelAddress(x0, y0 + k), row_bytes);
        }
        image->frames_.push_back(std::move(frame));
    }
    return image;
}

}  // namespace tocklet
