#include <algorithm>
#include <cstdio>

#include "tocklet/colour/blend.h"
#include "tocklet/font/font.h"
#include "tocklet/font/layout.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/numeric.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// Snaps toward zero to a multiple of `grid` (not 0).
int32_t Snap(int32_t v, int32_t grid) {
    return static_cast<int32_t>(static_cast<int64_t>(v) / grid * grid);
}

// Where the alpha of each pixel of a frame row lies, for the override colour's coverage: the alpha
// byte of a 32-bit pixel, the byte of an alpha 8 pixel, or (formats without alpha, which read as
// opaque) one 255 repeated.
struct FrameAlpha {
    const uint8_t* first;
    std::ptrdiff_t step;
};
FrameAlpha AlphaOfRow(const PixelBuffer& frame, int column, int row) {
    static constexpr uint8_t OPAQUE = 255;
    const uint8_t* p = frame.PixelAddress(column, row);
    return VisitFormat(frame.format(), [p](auto tag) -> FrameAlpha {
        if constexpr (tag.HAS_ALPHA) {
            return {p + tag.ALPHA, tag.BYTES_PER_PIXEL};
        } else {
            return {&OPAQUE, 0};
        }
    });
}

// Blends the part of one glyph that lies inside both the target and the glyph's frame. The
// columns and rows to copy are maxw and charh, cut to the frame so that odd metrics never read
// outside it. Each glyph pixel is blended once, so going row by row gives the same bytes as
// BlendPixel on each pixel in any order.
template <bool OVERRIDE>
void BlendGlyph(PixelBuffer& target, const PixelBuffer& frame, int64_t x, int64_t y, int cols,
                int rows, uint32_t colour) {
    cols = std::min(cols, frame.width());
    rows = std::min(rows, frame.height());
    const int64_t tw = target.width(), th = target.height();
    // The glyph's columns j0..j1-1 and rows k0..k1-1 that land inside the target.
    const int64_t j0 = std::max<int64_t>(0, -x), j1 = std::min<int64_t>(cols, tw - x);
    const int64_t k0 = std::max<int64_t>(0, -y), k1 = std::min<int64_t>(rows, th - y);
    if (j0 >= j1 || k0 >= k1) return;
    // From here every value lies between 0 and the frame's or the target's size.
    const int first = static_cast<int>(j0), count = static_cast<int>(j1 - j0);
    const int px = static_cast<int>(x + j0);
    for (int k = static_cast<int>(k0); k < k1; ++k) {
        const int py = static_cast<int>(y + k);
        if constexpr (OVERRIDE) {
            const FrameAlpha alpha = AlphaOfRow(frame, first, k);
            BlendCoverageRow(colour, alpha.first, alpha.step, target, px, py, count, 255);
        } else {
            BlendRow(frame, first, k, target, px, py, count, 255);
        }
    }
}

}  // namespace

int32_t Font::line(std::u16string_view text, int32_t x, int32_t y, int32_t unscaled,
                   const std::shared_ptr<PixelBuffer>& target) const {
    if (stagger != 0) {
        x = Snap(x, stagger);
        y = Snap(y, stagger);
    }
    const float sx = unscaled ? 1.0f : DrawingScale().x;
    int32_t a = 0;
    for (const char16_t ch : text) {
        const int c = ch & 255;
        // A font without a sheet (or a hand-made image with fewer frames) draws nothing for the
        // glyphs it lacks but still advances.
        if (image && c < image->FrameCount()) {
            const int64_t gx = static_cast<int64_t>(x) + a;
            if (!target) {
                DrawImageFrame(*image, c, static_cast<float>(gx), static_cast<float>(y));
            } else if (usepixrgb) {
                BlendGlyph<true>(*target, *image->Frame(c), gx, y, maxw, charh, pixrgb);
            } else {
                BlendGlyph<false>(*target, *image->Frame(c), gx, y, maxw, charh, 0);
            }
        }
        a = TruncToInt(static_cast<float>(a) +
                       static_cast<float>(WrapAdd(hspacing, charw[c])) * sx);
    }
    return TruncToInt(static_cast<float>(a) - static_cast<float>(hspacing) * sx);
}

Vector Font::Draw(std::u16string_view text, int32_t x, int32_t y, int32_t align,
                  const std::optional<Vector>& box, int32_t draw, int32_t unscaled,
                  const std::shared_ptr<PixelBuffer>& target) const {
    float sx = 1.0f, sy = 1.0f;
    if (!unscaled) {
        const DrawPoint scale = DrawingScale();
        sx = scale.x;
        sy = scale.y;
    }
    if (!image) return Vector::Create(0, 0, 0);
    TextLayout layout = LayoutText(*this, text, box, sx, sy);
    if (draw) {
        const int32_t width = box ? box->x : layout.size.x;
        for (const lin& ln : layout.lines) {
            int32_t lx = x;
            if (align == RALIGN) {
                lx = WrapSub(WrapAdd(x, width), ln.l);
            } else if (align == CENTER) {
                lx = WrapSub(WrapAdd(x, width / 2), ln.l / 2);
            }
            line(ln.t, lx, WrapAdd(y, ln.y), unscaled, target);
        }
    }
    layout.size.y = WrapSub(layout.size.y, vspacing);
    return layout.size;
}

Vector Font::Size(std::u16string_view text, const std::optional<Vector>& box) const {
    return Draw(text, 0, 0, LALIGN, box, 0, 1, nullptr);
}

int32_t DrawFontText(std::u16string_view text, float x, float y,
                     const std::shared_ptr<Font>& font) {
    std::shared_ptr<Font> f = font ? font : CurrentFont();
    if (!f) {
        const std::string utf8 = TextToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return 0;
    }
    f->Draw(text, TruncToInt(x), TruncToInt(y), Font::LALIGN, std::nullopt, 1, 0, nullptr);
    return 0;
}

int32_t FontTextWidth(std::u16string_view text, const std::shared_ptr<Font>& font) {
    std::shared_ptr<Font> f = font ? font : CurrentFont();
    if (!f) return 0;
    return f->Size(text, std::nullopt).x;
}

}  // namespace tocklet
