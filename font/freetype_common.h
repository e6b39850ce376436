// What the two FreeType importers (the record's and the Unicode font's) share: FreeType's error
// texts, the library and face of one import, setting the pixel size, and where a glyph's bitmap
// lies, known before the bitmap is drawn, so that an importer can refuse a glyph too large for its
// cells before FreeType allocates the bitmap (a font with a tiny unitsPerEm scales every glyph up a
// hundredfold, and a bitmap of 30000 by 30000 pixels would be drawn whole before anyone looked at
// it). Internal to the importers; not installed.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string_view>

namespace tocklet {

// FreeType's own text for `error` ("unknown FreeType error" for a code it does not list).
const char* FreeTypeMessage(FT_Error error);

// The FreeType objects of one import, released whatever happens.
struct FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeType() = default;
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    ~FreeType();
};

// Sets `face` to `size` pixels: any size for an outline font, one of its own for a bitmap font
// (refused, listing the sizes it has). `label` names the font in messages. Throws
// FontImportError.
void SetFreeTypeSize(FT_Face face, int size, std::string_view label);

// A glyph's bitmap box in whole pixels, from the pen position on the baseline: `left` columns to
// the right of the pen (negative: to its left) and `top` rows above the baseline, `width` by
// `rows` pixels. An empty glyph (a space) has width or rows 0.
struct GlyphBox {
    long left = 0, top = 0, width = 0, rows = 0;
};

// The box of the glyph loaded into `slot` without FT_LOAD_RENDER. A bitmap glyph (BDF, PCF, an
// embedded strike) has its bitmap already: its own box. An outline glyph's box is taken from its
// metrics (FT_Glyph_Metrics, grid-fitted when hinted) rounded outward to whole pixels; the bitmap
// FT_Render_Glyph then draws lies within it, give or take the one pixel a one-bit rendering may
// add to a glyph of no width. Values are clamped far beyond any cell, so that no sum of them
// overflows.
GlyphBox LoadedGlyphBox(FT_GlyphSlot slot);

// The cell that holds a run of glyphs on one baseline: the most any glyph reaches above the
// baseline, below it, left of the pen position and right of it. It starts as the font's ascender
// and descender and one column right of the pen.
struct CellExtent {
    long above = 0, below = 0, leftmost = 0, right = 1;

    // The extent with `box` added; an empty box adds nothing.
    CellExtent With(const GlyphBox& box) const;
    long width() const { return right - leftmost; }
    long height() const { return above + below > 1 ? above + below : 1; }
    // True when the cell is at most `limit` by `limit` pixels.
    bool Within(long limit) const { return width() <= limit && height() <= limit; }
};

}  // namespace tocklet
