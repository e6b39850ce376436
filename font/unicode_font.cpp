/*
 * Looks up glyphs and kerning pairs, and converts between a paged Unicode font and a font of 256
 * equal cells. ToUnicodeFont makes the sheet its only page and points each glyph at its cell.
 * ToFont takes two passes: the first checks the glyphs and finds one cell that holds them all, the
 * second copies their pixels and leaves the sheet to BuildFont. Kerning is not carried over.
 */
#include "tocklet/font/unicode_font.h"

#include <algorithm>
#include <cstdio>

#include "tocklet/font/sheet_builder.h"

namespace tocklet {

// The result points into the font's own map, so it must not be used after the font is gone; null
// means the font lacks the character.
const UnicodeGlyph* UnicodeFont::Find(char32_t code) const {
    const auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
}

// The order of the pair matters, and a pair without an entry kerns by 0.
int32_t UnicodeFont::Kerning(char32_t first, char32_t second) const {
    const auto it = kerning.find({first, second});
    return it == kerning.end() ? 0 : it->second;
}

std::string CodePointName(char32_t code) {
    char text[16];
    // Four digits is a minimum: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600". Even eight digits
    // fit the buffer.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

std::shared_ptr<UnicodeFont> ToUnicodeFont(const Font& font) {
    std::shared_ptr<PixelBuffer> sheet = font.constructpixmap();
    if (!sheet) throw UnicodeFontWriteError("cannot convert a font that has no glyph sheet");
    const int cell_w = font.image->FrameWidth(), cell_h = font.image->FrameHeight();
    // The part of each cell that Font::line draws.
    const int32_t w = std::clamp(font.maxw, 0, cell_w), h = std::clamp(font.charh, 0, cell_h);

    auto out = std::make_shared<UnicodeFont>();
    out->name = font.name;
    out->author = font.author;
    out->size = font.charh;
    out->line_height = font.height();
    out->base = font.base;
    out->top = font.top;
    // Unsigned arithmetic makes extreme metrics wrap, where signed overflow would be undefined. A
    // charh of 16 with base 12 gives 4.
    out->descender =
        static_cast<int32_t>(static_cast<uint32_t>(font.charh) - static_cast<uint32_t>(font.base));
    out->pages.push_back(std::move(sheet));
    for (int code = 0; code < 256; ++code) {
        // Indexing creates the entry, so all 256 codes exist afterwards, blank cells included.
        UnicodeGlyph& g = out->glyphs[static_cast<char32_t>(code)];
        g.x = code % 16 * cell_w;
        g.y = code / 16 * cell_h;
        g.width = w;
        g.height = h;
        // With its top equal to the base, a cell is drawn starting exactly at the line's top.
        g.top = font.base;
        // The spacing is folded into the advance: charw 5 with hspacing 1 becomes 6.
        g.advance = static_cast<int32_t>(static_cast<uint32_t>(font.charw[code]) +
                                         static_cast<uint32_t>(font.hspacing));
    }
    return out;
}

std::shared_ptr<Font> ToFont(const UnicodeFont& font) {
    // The cell, from the pen position on the baseline: every glyph's columns, and the line's top
    // or the highest glyph above, its descender or the lowest glyph below. In 64 bits, so that no
    // field's value can overflow the sums.
    int64_t above = font.base, below = font.descender, leftmost = 0, right = 1;
    for (const auto& [code, g] : font.glyphs) {
        if (code > 0xFF) {
            throw UnicodeFontWriteError("a font of 256 codes cannot hold " + CodePointName(code) +
                                        ", the first character above U+00FF");
        }
        // A glyph without pixels does not affect the cell size or need a valid page; its advance
        // is still copied below.
        if (g.width <= 0 || g.height <= 0) continue;
        const bool on_page = g.page >= 0 && static_cast<std::size_t>(g.page) < font.pages.size() &&
                             g.x >= 0 && g.y >= 0 &&
                             int64_t{g.x} + g.width <= font.pages[g.page]->width() &&
                             int64_t{g.y} + g.height <= font.pages[g.page]->height();
        if (!on_page) {
            throw UnicodeFontWriteError("glyph " + CodePointName(code) + " lies outside its page");
        }
        above = std::max(above, int64_t{g.top});
        // The rows under the baseline: a glyph 9 high with top 7 reaches 2 below it.
        below = std::max(below, int64_t{g.height} - g.top);
        leftmost = std::min(leftmost, int64_t{g.left});
        right = std::max(right, int64_t{g.left} + g.width);
    }
    // With base 12, descender 4 and one glyph of left -1, width 9, top 13 and height 15, the cell
    // spans columns -1 to 7 and 13 + 4 rows: 9 by 17.
    const int64_t cell_w = right - leftmost, cell_h = std::max(int64_t{1}, above + below);
    if (cell_w > MAX_GLYPH_CELL || cell_h > MAX_GLYPH_CELL) {
        throw UnicodeFontWriteError(
            "the glyphs need a cell of " + std::to_string(cell_w) + " by " +
            std::to_string(cell_h) + " pixels; a font of 256 codes holds at most " +
            std::to_string(MAX_GLYPH_CELL) + " by " + std::to_string(MAX_GLYPH_CELL));
    }

    SheetFont description;
    description.cell_width = static_cast<int>(cell_w);
    description.cell_height = static_cast<int>(cell_h);
    for (const auto& [code, g] : font.glyphs) {
        // Indexing the 256 slots by code, and the page lookup below, rely on the checks of the
        // first pass.
        SheetGlyph& out = description.glyphs[code];
        out.advance = g.advance;
        if (g.width <= 0 || g.height <= 0) continue;
        const PixelBuffer& page = *font.pages[g.page];
        auto pixels = PixelBuffer::Create(g.width, g.height, PixelFormat::RGBA32);
        std::vector<uint32_t> row(static_cast<std::size_t>(g.width));
        for (int k = 0; k < g.height; ++k) {
            page.GetRow(g.x, g.y + k, g.width, row.data());
            pixels->SetRow(0, k, g.width, row.data());
        }
        out.pixels = std::move(pixels);
        // Cell column 0 stands for `leftmost` and row 0 for `above`: with -1 and 13, a glyph of
        // left 0 and top 9 goes to (1, 4).
        out.x = static_cast<int>(g.left - leftmost);
        out.y = static_cast<int>(above - g.top);
    }
    description.name = font.name;
    description.author = font.author;
    // The baseline moves down with any rows added above it, and top moves by the same amount: if
    // base grows from 12 to 13, a top of 3 becomes 4.
    description.base = static_cast<int32_t>(above);
    description.top = static_cast<int32_t>(font.top + (above - font.base));
    // charh is left unset and so becomes the cell height; vspacing, which may be negative, makes
    // up the difference to the line height. A line height of 16 with a cell 17 high gives -1.
    description.vspacing = static_cast<int32_t>(font.line_height - cell_h);
    return BuildFont(description);
}

}  // namespace tocklet
