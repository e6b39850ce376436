// 2D drawing into a pixel buffer with the pixels that the OpenGL back end gets from the
// rasteriser on these machines (Mesa's), so that a window drawn without OpenGL looks the same
// (platform/soft_draw2d.h):
//
// - vertices take the single-precision round trip through the 2D projection and the viewport,
//   and are snapped to the nearest 1/256 of a pixel, halves away from zero, as the rasteriser's
//   fixed point does;
// - a line is a quad `width` pixels across its major axis whose ends are moved, along the line,
//   so that its first and last pixels follow the diamond-exit rule; a pixel is inside when its
//   centre is, an edge through a centre counting for the side the fill convention says;
// - an end point is the compatibility profile's: `width` whole pixels square about the pixel
//   under it;
// - an image frame covers whole pixels from its whole-pixel corner, each texel `scale` pixels
//   wide, nearest texel, masked where its alpha is under one half, multiplied by the colour.
//
// The clock's frames at any size and rotation come out identical to OpenGL's (the tests compare
// them); lines that leave the window are clipped by OpenGL, which moves their ends, and are not
// matched pixel for pixel near the edge.
//
// Without a display: the clock's software back end draws with it, and the tests compare it with
// the OpenGL back end's frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

class RasterCanvas final : public Draw2DBackend {
  public:
    // A black canvas of width by height pixels (at least 1 each).
    RasterCanvas(int width, int height);

    // Pixels as 0xFFRRGGBB, row after row, top row first.
    const uint32_t* Pixels() const { return pixels_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Makes the canvas width by height pixels, black.
    void Resize(int width, int height);
    // The canvas as a new RGBA 32 buffer.
    std::shared_ptr<PixelBuffer> ToBuffer() const;
    // Calls `changed` for every run of pixels x0..x1 (inclusive) of row y that may differ from
    // what they were at the last call (every row the first time and after a resize), then
    // starts counting afresh: a presenter copies only those.
    void Changes(const std::function<void(int y, int x0, int x1)>& changed);
    // Makes the next Changes report every row.
    void MarkAllChanged() { all_changed_ = true; }

    void Clear() override;
    void Line(float x1, float y1, float x2, float y2, bool include_end) override;
    void ImageFrame(const Image& image, int frame, float x, float y) override;

  private:
    struct Span {
        int32_t y, x0, x1;
    };
    void Mark(int64_t y, int64_t x0, int64_t x1);
    std::size_t SpanLimit() const;
    void Plot(int64_t x, int64_t y, uint32_t argb);
    void Point(int64_t px, int64_t py, int width, uint32_t argb);
    float ToWindowX(float x) const;
    float ToWindowY(float y) const;
    void Quad(float ax, float ay, float bx, float by, int width, uint32_t argb);
    void Fill(const int64_t qx[4], const int64_t qy[4], uint32_t argb);

    int width_ = 0, height_ = 0;
    std::unique_ptr<uint32_t[]> pixels_;
    std::vector<Span> drawn_;   // drawn since the last clear: all that is not black
    std::vector<Span> erased_;  // blackened by clears since the last Changes
    bool all_changed_ = true;   // the whole canvas changed since the last Changes
};

}  // namespace tocklet
