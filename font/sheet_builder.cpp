/*
 * Packs 256 glyph slots into one transparent sheet of 16 by 16 equal cells and cuts that sheet
 * into the frames of a new font. The copy loop tests no positions itself: it relies on Check
 * having passed the whole description first.
 */
#include "tocklet/font/sheet_builder.h"

#include <string>

#include "tocklet/platform/image.h"

namespace tocklet {

namespace {

std::string Size(int w, int h) {
    return std::to_string(w) + " by " + std::to_string(h);
}

// Checks everything before anything is allocated, so a refusal costs nothing.
void Check(const SheetFont& spec) {
    const int cw = spec.cell_width, ch = spec.cell_height;
    if (cw < 1 || ch < 1 || cw > MAX_GLYPH_CELL || ch > MAX_GLYPH_CELL) {
        throw SheetBuildError("a glyph cell of " + Size(cw, ch) +
                              " pixels is outside what a font record holds (1 to " +
                              std::to_string(MAX_GLYPH_CELL) + " pixels either way)");
    }
    for (int code = 0; code < 256; ++code) {
        const SheetGlyph& g = spec.glyphs[code];
        if (!g.pixels) continue;
        const int w = g.pixels->width(), h = g.pixels->height();
        // In 64 bits: a position near the int limit must not wrap into the cell.
        const bool fits = g.x >= 0 && g.y >= 0 && int64_t{g.x} + w <= cw && int64_t{g.y} + h <= ch;
        // Touching the far edge is allowed: in a cell 8 wide, 5 pixels at x 3 fit (3 + 5 = 8),
        // while at x 4 they are refused.
        if (!fits) {
            throw SheetBuildError("code " + std::to_string(code) + ": its " + Size(w, h) +
                                  " pixels at (" + std::to_string(g.x) + ", " +
                                  std::to_string(g.y) + ") do not fit in the " + Size(cw, ch) +
                                  " cell");
        }
    }
}

}  // namespace

std::shared_ptr<Font> BuildFont(const SheetFont& spec) {
    Check(spec);
    const int cw = spec.cell_width, ch = spec.cell_height;
    auto sheet = PixelBuffer::Create(16 * cw, 16 * ch, PixelFormat::RGBA32, 4);
    auto font = std::make_shared<Font>();
    for (int code = 0; code < 256; ++code) {
        const SheetGlyph& g = spec.glyphs[code];
        // Set before the test for pixels, so a blank glyph still moves the pen.
        font->charw[code] = g.advance;
        if (!g.pixels) continue;
        // Column and row come from the low and high 4 bits of the code: 65 is column 1, row 4, so
        // with 8 by 7 cells its cell starts at (8, 28).
        const int x0 = (code % 16) * cw + g.x;
        const int y0 = (code / 16) * ch + g.y;
        for (int k = 0; k < g.pixels->height(); ++k) {
            for (int j = 0; j < g.pixels->width(); ++j) {
                // The sheet starts transparent (0): only pixels with some alpha are stored.
                const uint32_t argb = g.pixels->GetPixel(j, k);
                if (argb >> 24 != 0) sheet->SetPixel(x0 + j, y0 + k, argb);
            }
        }
    }
    // Cell size, columns and count must match the placement above, since frame n has to be the
    // cell that code n was copied into.
    font->image = Image::Cut(*sheet, cw, ch, 16, 256, 0);
    font->name = spec.name;
    font->author = spec.author;
    // Only an unset value falls back to the cell size; an explicit 0 is kept.
    font->charh = spec.charh.value_or(ch);
    font->maxw = spec.maxw.value_or(cw);
    font->base = spec.base;
    font->top = spec.top;
    font->hspacing = spec.hspacing;
    font->vspacing = spec.vspacing;
    return font;
}

}  // namespace tocklet
