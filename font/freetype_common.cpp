#include "tocklet/font/freetype_common.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tocklet/font/freetype_import.h"

namespace tocklet {

namespace {

// FreeType's own error texts, from its error list (its FT_Error_String is compiled out in the
// usual builds). The list header is read again with macros that make it a table.
// clang-format off
#undef FTERRORS_H_
#undef __FTERRORS_H__
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const struct {
    int code;
    const char* message;
} FREETYPE_ERRORS[] =
#include FT_ERRORS_H

}  // namespace

const char* FreeTypeMessage(FT_Error error) {
    for (const auto& e : FREETYPE_ERRORS) {
        if (e.message && e.code == error) return e.message;
    }
    return "unknown FreeType error";
}
// clang-format on

FreeType::~FreeType() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
}

void SetFreeTypeSize(FT_Face face, int size, std::string_view label) {
    FT_Error error = 0;
    if (FT_IS_SCALABLE(face)) {
        error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    } else {
        std::vector<int> sizes;
        int index = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const int px = static_cast<int>((face->available_sizes[i].y_ppem + 32) >> 6);
            sizes.push_back(px);
            if (px == size && index < 0) index = i;
        }
        if (index < 0) {
            std::sort(sizes.begin(), sizes.end());
            sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
            std::string list;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (i > 0) list += i + 1 == sizes.size() ? " and " : ", ";
                list += std::to_string(sizes[i]);
            }
            if (!sizes.empty()) list += sizes == std::vector{1} ? " pixel" : " pixels";
            throw FontImportError(std::string(label) + " is a bitmap font without a " +
                                  std::to_string(size) + "-pixel size; it has " +
                                  (sizes.empty() ? "none" : list));
        }
        error = FT_Select_Size(face, index);
    }
    if (error) {
        throw FontImportError("cannot set " + std::string(label) + " to " + std::to_string(size) +
                              (size == 1 ? " pixel" : " pixels") + ": " + FreeTypeMessage(error));
    }
}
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
