// The layout step of text drawing: cuts a text into lines at line-break characters and wherever
// the next glyph would pass the width limit, stops at the height and character limits, and
// measures the block. Breaking is per character: no word wrapping, no hyphenation.
//
// Products of an integer and a scale factor are 32-bit float products, and every width and line
// top is truncated toward zero to an int after each step, so rounding losses add up per
// character exactly as drawing advances do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/geom/vector.h"

namespace tocklet {

class Font;

// One laid-out line.
struct lin {
    // The line's characters, without line-break characters.
    std::u16string t;
    // Width in pixels, trailing spacing removed.
    int32_t l = 0;
    // Top of the line in pixels below the top of the block.
    int32_t y = 0;
};

// 1 for the codes 10, 13 and 255, else 0. The layout tests the low 8 bits of each character.
int32_t IsLineBreakChar(int32_t code);

struct TextLayout {
    // Never empty: the first line exists from the start.
    std::vector<lin> lines;
    // x: widest line; y: trunc(top of the last line + charh * sy), vspacing not yet taken off;
    // z: length of the whole text, whatever the limits.
    Vector size;
};

// Lays `text` out with the font's widths and spacing. `box`: x = width limit (0 = none), y =
// height limit (0 = none), z = character limit (0 or less = none). A line ends before a
// character when the line's width + its scaled width exceeds the limit; so with widths, spacing
// and scale that are not negative, a negative limit puts every character on a line of its own
// after an empty first line. A line that the height limit
// stops loses its trailing spacing twice, and the size still covers the line that did not fit.
TextLayout LayoutText(const Font& font, std::u16string_view text, const std::optional<Vector>& box,
                      float sx, float sy);

// LayoutText with every code unit above 0xFF taken as a replacement box `box_width` pixels wide
// (the font's hspacing added after it as after any character) that never breaks a line; the
// units at or below 0xFF are laid out exactly as LayoutText lays them out. A character above
// U+FFFF is two such units, so a caller wanting one box for it passes one unit in its place.
TextLayout LayoutTextWithBoxes(const Font& font, std::u16string_view text,
                               const std::optional<Vector>& box, float sx, float sy,
                               int32_t box_width);

}  // namespace tocklet
