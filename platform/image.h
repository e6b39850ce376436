// Multi-frame images: a pixel buffer cut into equal cells, each cell kept as a frame with a
// pixel buffer of its own. Glyph sheets are images of 256 frames.
#pragma once

#include <memory>
#include <vector>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// Images are owned through shared pointers (Cut makes them so). A drawing back end that keeps
// what it made from an image (textures) watches the image's lifetime through weak_from_this()
// and keys its cache by the image's address; the image itself holds nothing for it.
class Image : public std::enable_shared_from_this<Image> {
  public:
    // Cuts `sheet` into `count` frames of cell_width by cell_height pixels, `columns` cells per
    // row, row-major from the top left: frame n is the cell at column n % columns, row
    // n / columns. Each frame is a copy in the sheet's format. `flags` is kept for the drawing
    // layer (0: no filtering, no mask colour, no mipmaps). Throws std::invalid_argument when a
    // size or count is negative, columns is not positive, or a cell lies outside the sheet.
    static std::shared_ptr<Image> Cut(const PixelBuffer& sheet, int cell_width, int cell_height,
                                      int columns, int count, int flags = 0);

    int FrameWidth() const { return frame_width_; }
    int FrameHeight() const { return frame_height_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    int flags() const { return flags_; }
    // Frame n's pixels; n must be in 0..FrameCount()-1.
    const std::shared_ptr<PixelBuffer>& Frame(int n) const { return frames_[n]; }

  private:
    Image() = default;
    int frame_width_ = 0;
    int frame_height_ = 0;
    int flags_ = 0;
    std::vector<std::shared_ptr<PixelBuffer>> frames_;
};

}  // namespace tocklet
