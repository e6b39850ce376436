#include "tocklet/platform/rows.h"

#include <algorithm>
#include <cstring>

namespace tocklet {

namespace {

// Copies `count` rows of `width` pixels, from row `from` of `source` to row `to` of `target`,
// both of one format.
void CopyRows(const PixelBuffer& source, int from, PixelBuffer& target, int to, int count,
              int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * BytesPerPixel(source.format());
    for (int i = 0; i < count; ++i)
        std::memcpy(target.Row(to + i), source.Row(from + i), bytes);
}

}  // namespace

void BufferRowSource::ReadRows(PixelBuffer& rows, int y, int count) {
    count = std::clamp(count, 0, pixels_->height() - next_);
    CopyRows(*pixels_, next_, rows, y, count, pixels_->width());
    next_ += count;
}

void BufferRowSink::WriteRows(const PixelBuffer& rows, int y, int count) {
    count = std::clamp(count, 0, pixels_->height() - next_);
    CopyRows(rows, y, *pixels_, next_, count, pixels_->width());
    next_ += count;
}

}  // namespace tocklet
