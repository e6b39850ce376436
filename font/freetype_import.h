// Importing outside fonts: any font FreeType reads (TrueType, OpenType, WOFF, BDF, PCF ...)
// becomes a bitmap Font at one pixel size, through the sheet builder (font/sheet_builder.h).
//
// Character codes 0..255 take the glyphs of U+0000..U+00FF (Latin-1) from the font's Unicode
// character map. At the chosen size:
// - the cell holds every glyph's box: `base` rows above the baseline (the larger of the font's
//   ascender and the tallest glyph) and below it the larger of the descender and the deepest
//   glyph; `top` is the row of the ascender line, base − ascender;
// - each glyph sits in its cell on that baseline, at its own left bearing from the pen
//   position, which is `origin_x` columns from the cell's left edge (0 unless some glyph
//   reaches left of its pen position);
// - charw is each glyph's hinted advance, rounded to whole pixels;
// - charh and maxw are the cell's height and width (every glyph row and column is drawn), and
//   vspacing is the font's line height (ascender + descender + line gap) less charh, so that
//   lines step by the font's own line height; hspacing is 0;
// - glyphs are white with FreeType's coverage as alpha, or with `mono`, hinted one-bit glyphs
//   in opaque white (the natural choice for bitmap fonts, whose glyphs are one-bit anyway);
// - codes whose character the font lacks stay blank with advance 0 and are listed in
//   `missing`.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/font/font.h"

namespace tocklet {

// The largest pixel size an import accepts: beyond it a sheet of 256 glyphs takes hundreds of
// megabytes, and bitmap text that large is better drawn from outlines.
inline constexpr int MAX_IMPORT_SIZE = 256;

// The largest font file ImportFont reads, whose size it checks before reading: collections of
// large CJK fonts reach about 120 MiB.
inline constexpr std::size_t MAX_FONT_FILE_BYTES = std::size_t{256} << 20;
// The most ImportFont reads from what is not a regular file (a pipe, a device), whose size is not
// known in advance: enough for any single font of a script with an alphabet, while /dev/zero
// given by mistake is refused after 16 MiB instead of filling memory.
inline constexpr std::size_t MAX_FONT_STREAM_BYTES = std::size_t{16} << 20;

// A font that cannot be imported, with the reason: the file cannot be read ("cannot read
// fonts/x.ttf: No such file or directory"), FreeType cannot use it ("fonts/x.txt is not a font
// FreeType can read (unknown file format)"), the size is outside 1..MAX_IMPORT_SIZE or not one
// of a bitmap font's own sizes, the font has no Unicode character map, or the glyph cell would
// be larger than a record holds (MAX_GLYPH_CELL).
class FontImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The settings of an import into a Font; UnicodeImportOptions (font/unicode_import.h) holds
// them too, beside its own.
struct FontImportOptions {
    // Pixels per em (for bitmap fonts: one of the font's own sizes), 1..MAX_IMPORT_SIZE.
    int size = 0;
    // Hinted one-bit glyphs instead of coverage as alpha.
    bool mono = false;
    // The font's name and author; none takes the family name and the first line of the
    // copyright notice, where the font has them ("unnamed" and "unknown" where not).
    // Characters a record cannot keep (above U+00FF, control characters, U+00FF itself)
    // become '?'.
    std::optional<std::u16string> name, author;
    // Which face of a collection (.ttc); 0 for ordinary font files.
    int face_index = 0;
};

struct FontImport {
    std::shared_ptr<Font> font;
    // The codes 0..255 whose character the font has no glyph for, ascending.
    std::vector<int> missing;
    // Columns between a cell's left edge and the pen position.
    int origin_x = 0;
};

// Imports the font file at `path` (a file path, read whole). The size is checked before the file
// is read; a regular file over MAX_FONT_FILE_BYTES is refused from its size, anything else once
// more than MAX_FONT_STREAM_BYTES have come. Throws FontImportError.
FontImport ImportFont(const std::string& path, const FontImportOptions& options);

// Imports a font held in memory; `label` names it in messages. Throws FontImportError.
FontImport ImportFontData(std::string_view data, std::string_view label,
                          const FontImportOptions& options);

}  // namespace tocklet
