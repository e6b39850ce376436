#include "tocklet/font/freetype_glyph_box.h"

#include <algorithm>

namespace tocklet {
namespace {

// Far beyond any cell and any pixel size, yet small enough that sums of a few never overflow.
constexpr long FAR = 1L << 30;

long Clamp(long v) {
    return std::clamp(v, -FAR, FAR);
}

// A 26.6 fixed-point value within ±FAR pixels.
FT_Pos ClampPos(FT_Pos v) {
    return std::clamp<FT_Pos>(v, -(FT_Pos{FAR} << 6), FT_Pos{FAR} << 6);
}

// 26.6 fixed point to whole pixels, rounded down and up (of values within ±2 FAR pixels).
long Floor(FT_Pos v) {
    return Clamp(static_cast<long>(v >> 6));
}
long Ceil(FT_Pos v) {
    return Clamp(static_cast<long>((v + 63) >> 6));
}

}  // namespace

GlyphBox LoadedGlyphBox(FT_GlyphSlot slot) {
    GlyphBox box;
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        box.left = Clamp(slot->bitmap_left);
        box.top = Clamp(slot->bitmap_top);
        box.width = Clamp(static_cast<long>(slot->bitmap.width));
        box.rows = Clamp(static_cast<long>(slot->bitmap.rows));
        return box;
    }
    const FT_Glyph_Metrics& m = slot->metrics;
    const FT_Pos left = ClampPos(m.horiBearingX), top = ClampPos(m.horiBearingY);
    const FT_Pos width = ClampPos(std::max<FT_Pos>(0, m.width));
    const FT_Pos height = ClampPos(std::max<FT_Pos>(0, m.height));
    box.left = Floor(left);
    box.top = Ceil(top);
    box.width = Clamp(Ceil(left + width) - box.left);
    box.rows = Clamp(box.top - Floor(top - height));
    return box;
}

CellExtent CellExtent::With(const GlyphBox& box) const {
    CellExtent e = *this;
    if (box.width <= 0 || box.rows <= 0) return e;
    e.above = std::max(e.above, box.top);
    e.below = std::max(e.below, box.rows - box.top);
    e.leftmost = std::min(e.leftmost, box.left);
    e.right = std::max(e.right, box.left + box.width);
    return e;
}

}  // namespace tocklet
