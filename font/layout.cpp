/*
 * Breaks a text into lines and measures them, at a given scale and within an optional box. One
 * loop does the work for both public functions, which differ only in the width and line-break
 * rules they pass in. It keeps a current line and its top, starts a new line at a break character
 * or when the next glyph would pass the box's width, and stops at the box's height. Sizes are
 * computed in float and truncated to whole pixels at each step, so rounding builds up glyph by
 * glyph.
 */
#include "tocklet/font/layout.h"

#include <algorithm>
#include <limits>

#include "tocklet/font/font.h"
#include "tocklet/platform/numeric.h"

namespace tocklet {

int32_t IsLineBreakChar(int32_t code) {
    return code == 10 || code == 13 || code == 255 ? 1 : 0;
}

namespace {

// The layout loop; `width` and `breaks` give a code unit's width and whether it ends a line.
template <class Width, class Breaks>
TextLayout Lay(const Font& font, std::u16string_view text, const std::optional<Vector>& box,
               float sx, float sy, Width width, Breaks breaks) {
    TextLayout out;
    constexpr std::size_t INT_LIMIT = std::numeric_limits<int32_t>::max();
    out.size = Vector::Create(0, 0, static_cast<int32_t>(std::min(text.size(), INT_LIMIT)));
    out.lines.emplace_back();
    std::size_t current = 0;
    int32_t top = 0;

    std::size_t n = text.size();
    // A positive z caps how many code units are laid out; zero or less sets no cap.
    if (box && box->z > 0) n = std::min(n, static_cast<std::size_t>(box->z));
    const bool width_limit = box && box->x != 0;
    const bool height_limit = box && box->y != 0;
    const float line_step = static_cast<float>(WrapAdd(font.vspacing, font.charh)) * sy;
    const float glyph_height = static_cast<float>(font.charh) * sy;
    const float spacing = static_cast<float>(font.hspacing) * sx;

    for (std::size_t i = 0; i < n; ++i) {
        const int32_t w = width(text[i]);
        const int32_t brk = breaks(text[i]);
        bool ends = brk != 0;
        if (!ends && width_limit) {
            // The length so far includes the spacing after its last glyph, but the new glyph
            // counts without its own. With spacing 1, widths of 5, scale 1 and a box 11 wide, the
            // second glyph fits (6 + 5 = 11) and the third breaks.
            ends = static_cast<float>(out.lines[current].l) + static_cast<float>(w) * sx >
                   static_cast<float>(box->x);
        }
        if (ends) {
            top = TruncToInt(static_cast<float>(top) + line_step);
            lin& ended = out.lines[current];
            if (ended.l > 0) ended.l = TruncToInt(static_cast<float>(ended.l) - spacing);
            if (height_limit &&
                static_cast<float>(top) + glyph_height > static_cast<float>(box->y)) {
                break;
            }
            out.size.x = std::max(out.size.x, ended.l);
            out.lines.push_back(lin{u"", 0, top});
            current = out.lines.size() - 1;
        }
        if (!brk) {
            // Looked up afresh, because adding a line may have moved the vector's elements. A
            // glyph that did not fit lands on the new line here, while a break character is stored
            // nowhere.
            lin& cur = out.lines[current];
            cur.t.push_back(text[i]);
            cur.l = TruncToInt(static_cast<float>(cur.l) +
                               static_cast<float>(WrapAdd(font.hspacing, w)) * sx);
        }
    }

    out.size.y = TruncToInt(static_cast<float>(top) + glyph_height);
    lin& last = out.lines[current];
    // Also taken when the height limit stopped the loop, so that line loses its spacing twice.
    if (last.l > 0) last.l = TruncToInt(static_cast<float>(last.l) - spacing);
    out.size.x = std::max(out.size.x, last.l);
    return out;
}

}  // namespace

TextLayout LayoutText(const Font& font, std::u16string_view text, const std::optional<Vector>& box,
                      float sx, float sy) {
    // Only the low byte counts, so U+0141 is measured as code 0x41 and U+010A breaks a line as
    // code 10 does.
    return Lay(
        font, text, box, sx, sy, [&](char16_t u) { return font.charw[u & 255]; },
        [](char16_t u) { return IsLineBreakChar(u & 255); });
}

TextLayout LayoutTextWithBoxes(const Font& font, std::u16string_view text,
                               const std::optional<Vector>& box, float sx, float sy,
                               int32_t box_width) {
    // Units above 0xFF take the box width and do not break a line, so U+010A is a box here.
    return Lay(
        font, text, box, sx, sy,
        [&](char16_t u) { return u > 0xFF ? box_width : font.charw[u & 255]; },
        [](char16_t u) { return u > 0xFF ? 0 : IsLineBreakChar(u); });
}

}  // namespace tocklet
