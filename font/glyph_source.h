// Glyph sources: a font drawn as text art, the editable form of a .ift record.
//
//     // comment lines start with two slashes; blank lines are ignored
//     name Mentor              the font name (printable ASCII)
//     author Tocklet           the author (printable ASCII)
//     cell 8 7                 glyph cell width and height in pixels (1..64; required)
//     charh 7                  optional metrics: charh and maxw default to the cell height and
//     maxw 8                   width, base, top, hspacing and vspacing to 0
//     base 5
//     top 0
//     hspacing 1
//     vspacing 2
//
//     char 'A' width 5         a glyph block: the character in quotes (printable ASCII) or its
//     .###....                 code 0..255, and its advance width in pixels (0..255); then
//     #...#...                 exactly one row per cell line, each exactly cell-width columns
//     ...                      of '#' (ink, opaque white) and '.' (transparent)
//
// Settings come before the first glyph. Codes without a block are blank cells of width 0.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/font/font.h"

namespace tocklet {

// A malformed glyph source. The message names the line and, inside a glyph block, the
// character: "line 12: character 'A': row has 7 columns, expected 8".
class GlyphSourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest glyph cell a glyph source may declare, in pixels either way.
inline constexpr int GLYPH_SOURCE_MAX_CELL = 64;
// The largest magnitude of charh, maxw, base, top, hspacing and vspacing in a glyph source.
inline constexpr int GLYPH_SOURCE_MAX_METRIC = 1 << 20;

// Builds a font (with its sheet of 16 by 16 cells, through font/sheet_builder.h) from a glyph
// source. Throws GlyphSourceError.
std::shared_ptr<Font> ParseGlyphSource(std::string_view source);

// The .ift record of the font a glyph source describes, as Font::Write writes it.
std::vector<uint8_t> BuildFontRecord(std::string_view source);

// The glyph source of a font, which ParseGlyphSource turns back into the same font: every
// setting, then a block for each code that has ink or an advance (quoted for printable ASCII but
// the quote, by number otherwise), each row the whole cell. Built from a source, the record is
// the font's own byte for byte. Throws FontWriteError, saying why, for what a source cannot
// hold: no sheet, a cell over GLYPH_SOURCE_MAX_CELL, a pixel neither transparent nor opaque
// white, an advance outside 0..255, a metric beyond GLYPH_SOURCE_MAX_METRIC either way, a name or
// author that is not printable ASCII or starts or ends with a blank.
std::string WriteGlyphSource(const Font& font);

}  // namespace tocklet
