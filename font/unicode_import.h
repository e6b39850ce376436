// Importing outside fonts as UnicodeFonts (font/unicode_font.h): any font FreeType reads, at one
// pixel size, for a chosen set of characters, packed onto glyph pages.
//
// Each character the font has is rendered by FreeType at that size (coverage as alpha, or
// hinted one-bit glyphs with `mono`), and keeps FreeType's hinted metrics exactly: the bitmap's
// left and top from the pen position on the baseline, and the advance in whole pixels. The
// font's base and descender are the size's ascender and descender (rounded outward), its line
// height the size's line height (rounded).
//
// Pages are `page_width` by `page_height` pixels, as many as the glyphs need. Each glyph lies in
// a rectangle of its bitmap plus `padding` transparent pixels on every side, rectangles at least
// `spacing` pixels apart, packed by stb_rect_pack (tallest first), or with `grid` in equal cells
// of the largest such rectangle, row by row in code point order.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "tocklet/font/freetype_import.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {

// Where kerning pairs come from.
enum class KerningSource {
    None,       // no kerning
    Auto,       // GPOS through HarfBuzz when the font has positioning tables, else the kern table
    KernTable,  // the TrueType kern table through FreeType
    Gpos,       // the OpenType GPOS pair adjustments through HarfBuzz (which falls back to the
                // kern table where GPOS has no kerning)
};

// The record importer's settings (size, mono, name, author, face_index), which mean the same
// here except that a name or author is kept whole and the author, when none is given, is
// "unknown" (not the font's copyright notice); and the settings of the pages.
struct UnicodeImportOptions : FontImportOptions {
    // The characters to take; the font's own missing ones are left out and listed.
    std::set<char32_t> chars;
    // Page size, 1..UNICODE_FONT_MAX_PAGE each way.
    int page_width = 512, page_height = 512;
    // Transparent pixels around each glyph inside its rectangle, and pixels between rectangles;
    // 0..255 each.
    int padding = 1, spacing = 1;
    // Equal cells instead of packed rectangles.
    bool grid = false;
    // Kerning between the chosen characters the font has, in whole pixels at the size (rounded
    // to the nearest); pairs of 0 are left out.
    KerningSource kerning = KerningSource::Auto;
};

struct UnicodeImport {
    std::shared_ptr<UnicodeFont> font;
    // The chosen characters the font has no glyph for, ascending.
    std::set<char32_t> missing;
};

// Imports a font held in memory; `label` names it in messages. Throws FontImportError
// (font/freetype_import.h) for a font FreeType cannot use, a size or page setting out of range,
// a glyph whose rectangle is larger than a page ("at 200 pixels glyph U+4E2D needs 205 by 212
// pixels with its padding, more than the 128 by 128 page"), or pages that would hold more than
// UNICODE_FONT_MAX_PAGES pages or UNICODE_FONT_MAX_PIXELS pixels. Each glyph's size is checked
// from FreeType's metrics before it is rendered.
UnicodeImport ImportUnicodeFontData(std::string_view data, std::string_view label,
                                    const UnicodeImportOptions& options);

}  // namespace tocklet
