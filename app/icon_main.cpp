// tocklet_icon SIZE OUT.png: the clock's application icon, drawn at build time by the clock's own
// face code. DrawClockFace draws through a software back end that paints thick round-ended lines
// into a pixel buffer four times the icon's size; that buffer is then averaged down, which
// smooths the edges. The dial sits on a dark disc; outside the disc the icon is transparent.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "tocklet/app/clock.h"
#include "tocklet/codec/png.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {
namespace {

constexpr int SUPERSAMPLE = 4;
// The disc's radius in the face's own units (the ticks end at DIAL_RADIUS).
constexpr double DISC_RADIUS = DIAL_RADIUS + 14;
constexpr uint32_t DISC_COLOUR = 0xFF1C1E26;
constexpr uint32_t RIM_COLOUR = 0xFF5A5E6E;

class RasterBackend final : public Draw2DBackend {
  public:
    // `scale` maps face units to pixels of `canvas`; `width` is the line width in those pixels.
    RasterBackend(std::shared_ptr<PixelBuffer> canvas, double scale, double width)
        : canvas_(std::move(canvas)), scale_(scale), radius_(width / 2) {}

    void Clear() override {}
    void ImageFrame(const Image&, int, float, float) override {}

    void Line(float x1, float y1, float x2, float y2, bool) override {
        const DrawPoint o = DrawingOrigin();
        const DrawColour c = DrawingColour();
        const uint32_t argb =
            0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
        const double centre = canvas_->width() / 2.0;
        const double ax = (x1 + o.x) * scale_ + centre, ay = (y1 + o.y) * scale_ + centre;
        const double bx = (x2 + o.x) * scale_ + centre, by = (y2 + o.y) * scale_ + centre;
        Capsule(ax, ay, bx, by, argb);
    }

    // Every pixel whose centre lies within the line's half width of the segment.
    void Capsule(double ax, double ay, double bx, double by, uint32_t argb) {
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - radius_)));
        const int x1 =
            std::min(canvas_->width() - 1, static_cast<int>(std::ceil(std::max(ax, bx) + radius_)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - radius_)));
        const int y1 = std::min(canvas_->height() - 1,
                                static_cast<int>(std::ceil(std::max(ay, by) + radius_)));
        const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                const double t =
                    length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx, ey = py - t * dy;
                if (ex * ex + ey * ey <= radius_ * radius_) canvas_->SetPixel(x, y, argb);
            }
        }
    }

  private:
    std::shared_ptr<PixelBuffer> canvas_;
    double scale_;
    double radius_;
};

std::shared_ptr<PixelBuffer> DrawIcon(int size) {
    const int big = size * SUPERSAMPLE;
    auto canvas = PixelBuffer::Create(big, big, PixelFormat::RGBA32);
    const double scale = big * 0.48 / DISC_RADIUS;
    // Lines a little over one icon pixel wide at small sizes, growing with large ones.
    const double width = std::max(1.25, size / 96.0) * SUPERSAMPLE;

    const double centre = big / 2.0, rim = DISC_RADIUS * scale;
    for (int y = 0; y < big; ++y) {
        for (int x = 0; x < big; ++x) {
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            if (d <= rim) canvas->SetPixel(x, y, d >= rim - width ? RIM_COLOUR : DISC_COLOUR);
        }
    }

    RasterBackend backend(canvas, scale, width);
    SetDraw2DBackend(&backend);
    SetDrawingOrigin(0, 0);
    // Ten past ten: the hands frame the 12 o'clock mark, the second hand points down the left.
    DrawClockFace(timestamp::Create(2000, 1, 1, 10, 10, 38), 0.0);
    SetDraw2DBackend(nullptr);

    // Each icon pixel is the average of its block, weighted by alpha so edges keep their colour.
    auto icon = PixelBuffer::Create(size, size, PixelFormat::RGBA32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < SUPERSAMPLE; ++j) {
                for (int i = 0; i < SUPERSAMPLE; ++i) {
                    const uint32_t p = canvas->GetPixel(x * SUPERSAMPLE + i, y * SUPERSAMPLE + j);
                    const uint32_t pa = p >> 24;
                    a += pa;
                    r += (p >> 16 & 0xFF) * pa;
                    g += (p >> 8 & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            }
            if (a == 0) continue;
            const uint32_t n = SUPERSAMPLE * SUPERSAMPLE;
            icon->SetPixel(x, y,
                           (a + n / 2) / n << 24 | (r + a / 2) / a << 16 | (g + a / 2) / a << 8 |
                               (b + a / 2) / a);
        }
    }
    return icon;
}

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tocklet_icon SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "tocklet_icon: SIZE must be 16 to 1024, not %s\n", argv[1]);
        return 2;
    }
    try {
        if (!tocklet::SavePNGFile(argv[2], tocklet::DrawIcon(size), 9)) {
            std::fprintf(stderr, "tocklet_icon: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tocklet_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
