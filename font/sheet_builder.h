// The sheet builder: a Font from 256 separate glyph bitmaps, their advances and the font's
// metrics. It is the one place that lays glyphs out as the 16 by 16 grid of equal cells a Font's
// sheet is; the glyph-source reader (font/glyph_source.h) and the importers of outside fonts all
// hand their glyphs to it.
//
//     SheetFont description;
//     description.cell_width = 8, description.cell_height = 7;
//     description.glyphs['A'] = {bitmap, 0, 1, 5};  // 'A': bitmap at (0, 1) in its cell, advance 5
//     description.base = 5;
//     std::shared_ptr<Font> font = BuildFont(description);
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// The largest glyph cell, in either direction, that a .ift record can hold: its sheet of 16 by
// 16 cells must stay within what Font::Read decodes (FONT_MAX_SHEET each way, itself within the
// sizes the PNG reader accepts), so that every record built is one that reads back.
inline constexpr int MAX_GLYPH_CELL = static_cast<int>(FONT_MAX_SHEET / 16);
static_assert(FONT_MAX_SHEET <= std::min(PNG_MAX_WIDTH, PNG_MAX_HEIGHT));

// A cell size or a glyph the builder cannot place; what() says which and why, naming the
// character code: "code 65: its 9 by 7 pixels at (0, 0) do not fit in the 8 by 7 cell".
class SheetBuildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One glyph of the font.
struct SheetGlyph {
    // The glyph's pixels, read as ARGB whatever their format (alpha 8 reads as white with
    // that alpha); nullptr for a blank glyph. Pixels are copied as they are, except that every
    // pixel with alpha 0 becomes 0, like the rest of the sheet. A white glyph with coverage as
    // alpha, or opaque white ink on transparent pixels, is what the drawing code expects.
    std::shared_ptr<const PixelBuffer> pixels;
    // Where the bitmap's top-left pixel goes in the cell (0, 0 is the cell's top-left corner).
    int x = 0, y = 0;
    // Advance width in pixels, spacing not included: the font's charw for this code.
    int32_t advance = 0;
};

// Everything a font is built from.
struct SheetFont {
    // The cell every glyph sits in, 1..MAX_GLYPH_CELL pixels either way.
    int cell_width = 0, cell_height = 0;
    // Glyph n is character code n. Codes without pixels are transparent cells.
    std::array<SheetGlyph, 256> glyphs;
    std::u16string name = u"unnamed";
    std::u16string author = u"unknown";
    // charh and maxw: none means the cell height and width.
    std::optional<int32_t> charh, maxw;
    int32_t base = 0, top = 0, hspacing = 0, vspacing = 0;
};

// A new font: its sheet is an RGBA 32 buffer of 16 by 16 cells (rows aligned to 4 bytes),
// transparent except for the glyphs' pixels, cut into the 256 frames of font->image; charw holds
// the advances; every other field comes from `description` (stagger, pixrgb and usepixrgb stay 0).
// Throws SheetBuildError for a cell size outside 1..MAX_GLYPH_CELL, or a glyph whose bitmap
// does not lie wholly inside its cell; nothing is built then.
std::shared_ptr<Font> BuildFont(const SheetFont& description);

}  // namespace tocklet
