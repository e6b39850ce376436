#include "tocklet/platform/raster2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tocklet/platform/image.h"

namespace tocklet {

namespace {

// Fixed point: 1/256 of a pixel; the centre of pixel k lies at k * ONE + HALF.
constexpr int64_t ONE = 256;
constexpr int64_t HALF = 128;

// Coordinates beyond any window are held where the fixed-point products stay exact. A
// coordinate halfway between two steps goes away from zero, as the rasteriser rounds; rounding
// it to even moves that vertex by a step, which tilts the quad's edge past pixel centres lying
// within a step of it.
int64_t Snap(float v) {
    constexpr float LIMIT = 1 << 20;
    if (!(v > -LIMIT)) v = -LIMIT;  // also NaN
    if (v > LIMIT) v = LIMIT;
    return std::llround(static_cast<double>(v) * ONE);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The fill convention of a window's framebuffer, whose rows the rasteriser walks bottom up:
// pixel centres on an edge belong to the quad on the edge's left or bottom side.
constexpr bool BOTTOM_EDGE_RULE = true;

uint32_t Argb(const DrawColour& c) {
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// a * b / 255 rounded to nearest, for 8-bit channels.
uint32_t MulUnorm(uint32_t a, uint32_t b) {
    return (a * b * 2 + 255) / 510;
}

}  // namespace

RasterCanvas::RasterCanvas(int width, int height) {
    Resize(width, height);
}

void RasterCanvas::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixels_ = std::make_unique<uint32_t[]>(static_cast<std::size_t>(width_) * height_);
    std::fill_n(pixels_.get(), static_cast<std::size_t>(width_) * height_, 0xFF000000u);
    drawn_.clear();
    erased_.clear();
    all_changed_ = true;
}

std::shared_ptr<PixelBuffer> RasterCanvas::ToBuffer() const {
    auto frame = PixelBuffer::Create(width_, height_, PixelFormat::RGBA32);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = frame->Row(y);
        const uint32_t* src = pixels_.get() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            row[x * 4 + 0] = static_cast<uint8_t>(src[x] >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(src[x]);
            row[x * 4 + 3] = static_cast<uint8_t>(src[x] >> 24);
        }
    }
    return frame;
}

// Everything but the spans drawn since the last clear is black already: blackening those is
// the whole clear, far less than the canvas for a clock's frame.
void RasterCanvas::Clear() {
    if (drawn_.size() > SpanLimit()) {
        std::fill_n(pixels_.get(), static_cast<std::size_t>(width_) * height_, 0xFF000000u);
        drawn_.clear();
        erased_.clear();
        all_changed_ = true;
        return;
    }
    for (const Span& span : drawn_)
        std::fill(pixels_.get() + static_cast<std::size_t>(span.y) * width_ + span.x0,
                  pixels_.get() + static_cast<std::size_t>(span.y) * width_ + span.x1 + 1,
                  0xFF000000u);
    if (!all_changed_) erased_.insert(erased_.end(), drawn_.begin(), drawn_.end());
    if (erased_.size() > SpanLimit()) {
        erased_.clear();
        all_changed_ = true;
    }
    drawn_.clear();
}

std::size_t RasterCanvas::SpanLimit() const {
    // Past a span for every eighth pixel the bookkeeping costs more than the whole canvas.
    return static_cast<std::size_t>(width_) * height_ / 8;
}

void RasterCanvas::Changes(const std::function<void(int y, int x0, int x1)>& changed) {
    if (all_changed_) {
        for (int y = 0; y < height_; ++y)
            changed(y, 0, width_ - 1);
    } else {
        for (const Span& span : erased_)
            changed(span.y, span.x0, span.x1);
        for (const Span& span : drawn_)
            changed(span.y, span.x0, span.x1);
    }
    erased_.clear();
    all_changed_ = false;
}

void RasterCanvas::Mark(int64_t y, int64_t x0, int64_t x1) {
    if (drawn_.size() > SpanLimit()) return;  // the next clear blackens everything
    drawn_.push_back({static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1)});
}

void RasterCanvas::Plot(int64_t x, int64_t y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = argb;
    Mark(y, x, x);
}

// The compatibility profile's point: `width` whole pixels square about the pixel under it.
void RasterCanvas::Point(int64_t px, int64_t py, int width, uint32_t argb) {
    const int64_t x = px, y = py - (BOTTOM_EDGE_RULE ? 1 : 0);
    int64_t x0, y0;
    if (width % 2 == 1) {
        x0 = FloorDiv(x, ONE) - (width - 1) / 2;
        y0 = FloorDiv(y, ONE) - (width - 1) / 2;
    } else {
        x0 = FloorDiv(x + HALF, ONE) - width / 2;
        y0 = FloorDiv(y + HALF, ONE) - width / 2;
    }
    for (int64_t j = 0; j < width; ++j)
        for (int64_t i = 0; i < width; ++i)
            Plot(x0 + i, y0 + j, argb);
}

// The vertex pipeline's single-precision round trip of a window coordinate: through the 2D
// projection to clip space and back through the viewport, each step rounded as a float.
float RasterCanvas::ToWindowX(float x) const {
    const float w = static_cast<float>(width_);
    const float m = 2.0f / w, half = w / 2;
    const float clip = x * m + -1.0f;
    return clip * half + half;
}
float RasterCanvas::ToWindowY(float y) const {
    const float h = static_cast<float>(height_);
    const float m = 2.0f / (0.0f - h), half = h / 2;
    const float clip = y * m + 1.0f;
    return clip * -half + half;
}

void RasterCanvas::Line(float x1, float y1, float x2, float y2, bool include_end) {
    const DrawPoint o = DrawingOrigin();
    const uint32_t argb = Argb(DrawingColour());
    const int width = LineWidth();
    // The same window coordinates the OpenGL back end sends: pixel centres at whole numbers
    // plus one half.
    float ax = ToWindowX(x1 + o.x + 0.5f), ay = ToWindowY(y1 + o.y + 0.5f);
    float bx = ToWindowX(x2 + o.x + 0.5f), by = ToWindowY(y2 + o.y + 0.5f);
    if (include_end) Point(Snap(bx), Snap(by), width, argb);
    Quad(ax, ay, bx, by, width, argb);
}

// The rasteriser's line: a quad of `width` pixels across the major axis, whose ends are moved
// by up to a pixel along the line so that the first and last pixels follow the diamond-exit
// rule, then filled by its four edge functions with the fill convention. The arithmetic is
// single precision up to the snap to fixed point, as the rasteriser's is, so that the moved
// ends land on the same fixed-point positions.
void RasterCanvas::Quad(float ax, float ay, float bx, float by, int width, uint32_t argb) {
    const auto positive = [](float v) { return v >= 0; };
    const auto frac = [](float v) { return v - std::floor(v); };
    const float dx = ax - bx, dy = ay - by;
    if (dx * dx + dy * dy == 0) return;
    float adiff_x = ax - std::floor(ax) - 0.5f, adiff_y = ay - std::floor(ay) - 0.5f;
    float bdiff_x = bx - std::floor(bx) - 0.5f, bdiff_y = by - std::floor(by) - 0.5f;
    const int64_t fixed_width = width * ONE;
    float off_a_x = 0, off_a_y = 0, off_b_x = 0, off_b_y = 0;
    bool start, end;
    int64_t qx[4], qy[4];
    // Positions relative to pixel centres: pixel k's centre is k in fixed point.
    const auto snap = [](float v) { return Snap(v - 0.5f); };
    if (std::fabs(dx) >= std::fabs(dy)) {
        const float slope = dy / dx;
        if (bdiff_y == -0.5f && dy < 0.0f) bdiff_y = 0.5f;
        if (std::fabs(adiff_x) + std::fabs(adiff_y) < 0.5f) {
            start = true;
        } else if (positive(adiff_x) == positive(-dx)) {
            start = false;
        } else if (positive(-adiff_y) != positive(dy)) {
            start = true;
        } else {
            const float cross = frac(ay) + adiff_x * slope;
            start = cross < 1.0f && cross > 0.0f;
        }
        if (std::fabs(bdiff_x) + std::fabs(bdiff_y) < 0.5f) {
            end = false;
        } else if (positive(bdiff_x) != positive(-dx)) {
            end = false;
        } else if (positive(-bdiff_y) == positive(dy)) {
            end = true;
        } else {
            const float cross = frac(by) + bdiff_x * slope;
            end = cross < 1.0f && cross > 0.0f;
        }
        // The quad runs from its right end (first) to its left end.
        float rx = ax, ry = ay, lx = bx, ly = by;
        float *roff_x = &off_a_x, *roff_y = &off_a_y, *loff_x = &off_b_x, *loff_y = &off_b_y;
        if (dx < 0.0f) {
            std::swap(rx, lx);
            std::swap(ry, ly);
            // The start is the left end: it is drawn when it lies left of its centre.
            if ((adiff_x <= 0.f) != start) {
                *loff_x = -adiff_x - 0.5f;
                *loff_y = *loff_x * slope;
            }
            if ((bdiff_x > 0.f) != end) {
                *roff_x = -bdiff_x - 0.5f;
                *roff_y = *roff_x * slope;
            }
        } else {
            if ((adiff_x > 0.f) != start) {
                *roff_x = -adiff_x + 0.5f;
                *roff_y = *roff_x * slope;
            }
            if ((bdiff_x <= 0.f) != end) {
                *loff_x = -bdiff_x + 0.5f;
                *loff_y = *loff_x * slope;
            }
        }
        qx[0] = qx[3] = snap(rx + *roff_x);
        qx[1] = qx[2] = snap(lx + *loff_x);
        qy[0] = snap(ry + *roff_y) - fixed_width / 2;
        qy[1] = snap(ly + *loff_y) - fixed_width / 2;
        qy[2] = snap(ly + *loff_y) + fixed_width / 2;
        qy[3] = snap(ry + *roff_y) + fixed_width / 2;
    } else {
        const float slope = dx / dy;
        if (bdiff_x == -0.5f && dx < 0.0f) bdiff_x = 0.5f;
        if (std::fabs(adiff_x) + std::fabs(adiff_y) < 0.5f) {
            start = true;
        } else if (positive(-adiff_y) == positive(dy)) {
            start = false;
        } else if (positive(adiff_x) != positive(-dx)) {
            start = true;
        } else {
            const float cross = frac(ax) + adiff_y * slope;
            start = cross < 1.0f && cross > 0.0f;
        }
        if (std::fabs(bdiff_x) + std::fabs(bdiff_y) < 0.5f) {
            end = false;
        } else if (positive(-bdiff_y) != positive(dy)) {
            end = false;
        } else if (positive(bdiff_x) == positive(-dx)) {
            end = true;
        } else {
            const float cross = frac(bx) + bdiff_y * slope;
            end = cross < 1.0f && cross >= 0.0f;
        }
        // The quad runs from its upper end (first) to its lower end.
        float ux = ax, uy = ay, lx = bx, ly = by;
        float *uoff_x = &off_a_x, *uoff_y = &off_a_y, *loff_x = &off_b_x, *loff_y = &off_b_y;
        if (dy > 0.0f) {
            std::swap(ux, lx);
            std::swap(uy, ly);
            const bool will_start = BOTTOM_EDGE_RULE ? adiff_y >= 0.f : adiff_y > 0.f;
            const bool will_end = BOTTOM_EDGE_RULE ? bdiff_y < 0.f : bdiff_y <= 0.f;
            if (will_start != start) {
                *loff_y = -adiff_y + 0.5f;
                *loff_x = *loff_y * slope;
            }
            if (will_end != end) {
                *uoff_y = -bdiff_y + 0.5f;
                *uoff_x = *uoff_y * slope;
            }
        } else {
            const bool will_start = BOTTOM_EDGE_RULE ? adiff_y < 0.f : adiff_y <= 0.f;
            const bool will_end = BOTTOM_EDGE_RULE ? bdiff_y >= 0.f : bdiff_y > 0.f;
            if (will_start != start) {
                *uoff_y = -adiff_y - 0.5f;
                *uoff_x = *uoff_y * slope;
            }
            if (will_end != end) {
                *loff_y = -bdiff_y - 0.5f;
                *loff_x = *loff_y * slope;
            }
        }
        qx[0] = snap(ux + *uoff_x) - fixed_width / 2;
        qx[1] = snap(lx + *loff_x) - fixed_width / 2;
        qx[2] = snap(lx + *loff_x) + fixed_width / 2;
        qx[3] = snap(ux + *uoff_x) + fixed_width / 2;
        qy[0] = qy[3] = snap(uy + *uoff_y);
        qy[1] = qy[2] = snap(ly + *loff_y);
    }
    Fill(qx, qy, argb);
}

// Fills the quad with corners (qx[i], qy[i]) in fixed point relative to pixel centres: a pixel
// is inside when each edge function is positive there, an edge through the centre counting for
// the edges the fill convention gives it to.
void RasterCanvas::Fill(const int64_t qx[4], const int64_t qy[4], uint32_t argb) {
    int64_t c[4], dcdx[4], dcdy[4];
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        dcdx[i] = qy[i] - qy[j];
        dcdy[i] = qx[i] - qx[j];
        c[i] = dcdx[i] * qx[i] - dcdy[i] * qy[i];
        if (dcdx[i] < 0) {
            ++c[i];
        } else if (dcdx[i] == 0) {
            if (BOTTOM_EDGE_RULE ? dcdy[i] < 0 : dcdy[i] > 0) ++c[i];
        }
    }
    const int64_t x0 = std::max<int64_t>(0, FloorDiv(std::min({qx[0], qx[1], qx[2], qx[3]}), ONE));
    const int64_t x1 =
        std::min<int64_t>(width_ - 1, CeilDiv(std::max({qx[0], qx[1], qx[2], qx[3]}), ONE));
    const int64_t y0 = std::max<int64_t>(0, FloorDiv(std::min({qy[0], qy[1], qy[2], qy[3]}), ONE));
    const int64_t y1 =
        std::min<int64_t>(height_ - 1, CeilDiv(std::max({qy[0], qy[1], qy[2], qy[3]}), ONE));
    // Each edge function is linear along a row, so the pixels inside form one span per row,
    // found from the four inequalities c - dcdx * ONE * px + dcdy * ONE * py > 0.
    for (int64_t py = y0; py <= y1; ++py) {
        int64_t lo = x0, hi = x1;
        for (int i = 0; i < 4 && lo <= hi; ++i) {
            const int64_t k = c[i] + dcdy[i] * (py * ONE);  // > dcdx * ONE * px
            const int64_t d = dcdx[i] * ONE;
            if (d == 0) {
                if (k <= 0) hi = lo - 1;
            } else if (d > 0) {
                hi = std::min(hi, CeilDiv(k, d) - 1);  // px < k / d
            } else {
                lo = std::max(lo, FloorDiv(k, d) + 1);  // px > k / d
            }
        }
        if (lo > hi) continue;
        uint32_t* row = pixels_.get() + static_cast<std::size_t>(py) * width_;
        for (int64_t px = lo; px <= hi; ++px)
            row[px] = argb;
        Mark(py, lo, hi);
    }
}

void RasterCanvas::ImageFrame(const Image& image, int frame, float x, float y) {
    const int fw = image.FrameWidth(), fh = image.FrameHeight();
    if (fw <= 0 || fh <= 0) return;
    const DrawColour c = DrawingColour();
    const DrawPoint o = DrawingOrigin();
    const DrawPoint s = DrawingScale();
    const double x0 = std::floor(static_cast<double>(o.x + x));
    const double y0 = std::floor(static_cast<double>(o.y + y));
    const double w = static_cast<double>(static_cast<float>(fw) * s.x);
    const double h = static_cast<double>(static_cast<float>(fh) * s.y);
    if (!(w > 0) || !(h > 0)) return;
    const PixelBuffer& pixels = *image.Frame(frame);
    // Pixels whose centres lie inside the quad.
    const int px0 = static_cast<int>(std::max(0.0, std::ceil(x0 - 0.5)));
    const int py0 = static_cast<int>(std::max(0.0, std::ceil(y0 - 0.5)));
    const int px1 = static_cast<int>(std::min<double>(width_, std::ceil(x0 + w - 0.5)));
    const int py1 = static_cast<int>(std::min<double>(height_, std::ceil(y0 + h - 0.5)));
    for (int py = py0; py < py1; ++py) {
        const int ty = std::min(fh - 1, static_cast<int>((py + 0.5 - y0) / h * fh));
        for (int px = px0; px < px1; ++px) {
            const int tx = std::min(fw - 1, static_cast<int>((px + 0.5 - x0) / w * fw));
            const uint32_t t = pixels.GetPixel(tx, ty);
            if ((t >> 24) < 128) continue;
            Plot(px, py,
                 0xFF000000u | MulUnorm(t >> 16 & 0xFF, c.r) << 16 |
                     MulUnorm(t >> 8 & 0xFF, c.g) << 8 | MulUnorm(t & 0xFF, c.b));
        }
    }
}

}  // namespace tocklet
