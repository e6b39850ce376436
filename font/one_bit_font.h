// One-bit bitmap fonts for small screens and X11: Adafruit GFX headers (GFXfont in C, for
// microcontroller displays) and BDF 2.1 (for X11, FontForge and console-font tools), both written
// from a UnicodeFont (font/unicode_font.h) whose glyphs are one bit a pixel, as an import with
// `mono` makes them. docs/font-formats.md says which fields are written and how.
//
// A glyph's pixels are ink where their alpha is 255 and blank where it is 0; colour is not kept.
// Each glyph keeps its bitmap as the font holds it (for an import, FreeType's hinted bitmap with
// its bitmap_left, bitmap_top and advance), except that a glyph without ink becomes one without
// pixels. Kerning is dropped: neither format holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/font/font_format.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {

// One glyph, one bit a pixel.
struct OneBitGlyph {
    char32_t code = 0;
    // The bitmap's size; 0 by 0 for a glyph without ink.
    int32_t width = 0, height = 0;
    // Columns from the pen position to the bitmap's left edge, rows from the baseline up to its
    // top edge, and the advance, as in UnicodeGlyph.
    int32_t left = 0, top = 0, advance = 0;
    // width × height values, row by row: 1 for ink, 0 for blank.
    std::vector<uint8_t> bits;
};

// The font's glyphs in code point order. Throws UnicodeFontWriteError for a glyph with a pixel
// that is neither transparent nor opaque ("glyph U+0041 has a pixel of alpha 128 at (2, 3) ..."),
// for a glyph outside its page, and for a font without glyphs.
std::vector<OneBitGlyph> OneBitGlyphs(const UnicodeFont& font);

// The C identifier a GFX header names its font by: the font's name with every run of characters
// other than ASCII letters and digits made one '_' (none at either end), then '_' and the size in
// pixels ("DejaVu Sans" at 12: "DejaVu_Sans_12"); a name without letters or digits is "font", a
// size of 0 adds "_font" instead of the size, and a leading digit gets "font_" in front.
std::string GfxIdentifier(const UnicodeFont& font);

// An Adafruit GFX header: ID's bitmaps (one bit a pixel, most significant bit first, continuous
// within a glyph, each glyph from a new byte), ID's GFXglyph table for every code from `first`
// to `last` (codes the font lacks are empty glyphs of advance 0 at the next glyph's offset) and
// the GFXfont ID, with yAdvance the line height; ID is GfxIdentifier(font). The header compiles
// as C99 and C++ alone (it defines GFXglyph and GFXfont unless the library's header already has)
// or after the library's header. Throws UnicodeFontWriteError, naming the glyph and field, for
// what GFXglyph cannot hold: a code point over U+FFFF, a width, height or advance outside 0..255,
// an offset outside -128..127, bitmaps past 65535 bytes, a line height outside 0..255.
FontFiles WriteGfxFont(const UnicodeFont& font, std::string_view stem);

// BDF 2.1: ENCODING the code point, BBX each glyph's bitmap from the pen position on the
// baseline, DWIDTH its advance, SWIDTH the advance in thousandths of the pixel size, the
// FONTBOUNDINGBOX around every bitmap, and the properties FreeType and X11 read (FONT_ASCENT
// the base, FONT_DESCENT the descender, PIXEL_SIZE, CHARSET_REGISTRY "ISO10646" ...).
FontFiles WriteBdfFont(const UnicodeFont& font, std::string_view stem);

// True for a format that stores one bit a pixel (gfx, bdf), which an import renders into with
// FreeType's hinted one-bit glyphs whether or not `mono` was asked for.
bool StoresOneBit(const FontFormat& format);

}  // namespace tocklet
