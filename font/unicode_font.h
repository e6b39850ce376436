// Bitmap fonts for any Unicode characters.
//
// A UnicodeFont holds glyphs keyed by code point (any plane, U+0000..U+10FFFF). Each glyph is a
// rectangle on one of the font's glyph pages, placed relative to the pen position on the
// baseline, with its own advance; pairs of characters may carry a kerning adjustment. Beside it,
// Font (font/font.h) keeps its 256 codes and its .ift record unchanged; the two convert both
// ways (ToUnicodeFont, ToFont).
//
// Vertical metrics are counted from the top of a line: the baseline lies `base` rows below it,
// the next line starts `line_height` rows below it. A glyph's bitmap has its top-left pixel at
// (pen x + left, baseline - top), so `top` is positive for a bitmap that starts above the
// baseline, as FreeType reports glyphs.
//
// UnicodeFonts are stored in their own record (Write/ReadUnicodeFont, "ufnt" magic), described
// field by field in docs/unicode-font-record.md, and measured and drawn into pixel buffers with
// their kerning (MeasureUnicodeText, DrawUnicodeText). Importing one from an outline or bitmap
// font is font/unicode_import.h's; the BMFont formats are font/bmfont.h's, and the table of
// every format written is font/font_format.h.
//
// All fields are public. Write and ToFont check what they need; nothing else does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tocklet/font/font.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// The largest code point.
inline constexpr char32_t UNICODE_MAX = 0x10FFFF;
// The largest glyph page, in pixels each way, that a record holds.
inline constexpr int UNICODE_FONT_MAX_PAGE = 4096;
// The most pages a record holds.
inline constexpr int UNICODE_FONT_MAX_PAGES = 256;
// The most pixels, over all pages, that ReadUnicodeFont decodes unless told otherwise: 64 pages of
// 1024 by 1024 (256 MB as RGBA 32). The bound is checked from the record's header, before any
// page is decoded.
inline constexpr uint64_t UNICODE_FONT_MAX_PIXELS = 64ull << 20;

// One glyph: where its bitmap lies on which page, and how it is placed.
struct UnicodeGlyph {
    // Index into UnicodeFont::pages.
    int32_t page = 0;
    // The bitmap: columns x..x+width-1 of rows y..y+height-1 of the page. Width or height 0 is a
    // glyph without pixels (a space).
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Columns from the pen position to the bitmap's left edge (negative: left of the pen).
    int32_t left = 0;
    // Rows from the baseline up to the bitmap's top edge (negative: below the baseline).
    int32_t top = 0;
    // Pixels the pen moves right after this glyph.
    int32_t advance = 0;

    bool operator==(const UnicodeGlyph&) const = default;
};

// A character pair, first then second, for kerning.
using KerningPair = std::pair<char32_t, char32_t>;

class UnicodeFont {
  public:
    std::u16string name = u"unnamed";
    std::u16string author = u"unknown";
    // Pixels per em the font was made at; 0 when not known.
    int32_t size = 0;
    // Rows from the top of one line to the top of the next.
    int32_t line_height = 0;
    // Rows from the top of a line to the baseline (the ascent).
    int32_t base = 0;
    // Rows from the top of a line to the font's ascender line; 0 unless the glyphs reach above
    // it. Kept so that a Font's `top` survives the conversion.
    int32_t top = 0;
    // Rows below the baseline that the glyphs may reach (positive).
    int32_t descender = 0;
    // Transparent pixels kept around every glyph inside its rectangle, and pixels between
    // rectangles, as the pages were packed (information for writers; drawing ignores them).
    int32_t padding = 0, spacing = 0;
    // The glyph pages, all of one size; the glyphs are white with coverage as alpha, or carry
    // their own colours (a converted Font keeps its sheet's).
    std::vector<std::shared_ptr<PixelBuffer>> pages;
    // The glyphs by code point.
    std::map<char32_t, UnicodeGlyph> glyphs;
    // Pixels added to the pen's advance between the pair's first and second character.
    std::map<KerningPair, int32_t> kerning;

    // The glyph of `code`, or nullptr when the font has none.
    const UnicodeGlyph* Find(char32_t code) const;
    // The kerning between `first` and `second`; 0 for a pair without one.
    int32_t Kerning(char32_t first, char32_t second) const;
};

// Raised by ReadUnicodeFont for a record it cannot use; what() says why ("not a Unicode font
// record", "glyph U+0041 lies outside its 64 by 64 page" ...).
class UnicodeFontReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised by WriteUnicodeFont and ToFont for a font they cannot store; what() says why.
class UnicodeFontWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes the record at the stream's position. Throws UnicodeFontWriteError, with nothing
// written, for a font the reader would refuse: no pages or more than UNICODE_FONT_MAX_PAGES,
// pages of different sizes or over UNICODE_FONT_MAX_PAGE, a code point over UNICODE_MAX, a glyph
// on a page the font lacks or outside its page, a field outside the 16 bits the record keeps, a
// name or author over 65535 code units. The stream's own errors pass through.
void WriteUnicodeFont(const UnicodeFont& font, const std::shared_ptr<Stream>& stream);

// Reads one record and leaves the stream just after it. Everything the header claims is checked
// before anything large is allocated: more than `max_pixels` page pixels in all (0, or a bound
// over UNICODE_FONT_MAX_PIXELS, means UNICODE_FONT_MAX_PIXELS) is refused from the header. Throws UnicodeFontReadError for a record
// it refuses, StreamReadError for one cut short; nothing else.
std::shared_ptr<UnicodeFont> ReadUnicodeFont(const std::shared_ptr<Stream>& stream,
                                             uint64_t max_pixels = 0);

// The font's glyphs as a UnicodeFont: code n (0..255) becomes U+0000 + n, with the font's sheet
// (laid out as the 16 by 16 grid) as the one page and each glyph the part of its cell that
// Font::line draws (maxw columns, charh rows, at most the cell) with its top-left corner at the
// top of the line. Advances are charw + hspacing; the line height is charh + vspacing; base and
// top are the font's own, the descender charh - base. Throws UnicodeFontWriteError for a font
// without a sheet.
std::shared_ptr<UnicodeFont> ToUnicodeFont(const Font& font);

// A Font holding the font's glyphs, each in one cell of the 16 by 16 grid: the cell reaches from
// the top of the line (or the highest glyph) to the descender (or the lowest glyph), and from
// the leftmost pixel left of a pen position to the widest glyph's right edge. charw is each
// advance, base and top the font's (counted from the cell's top), vspacing the line height less
// charh, hspacing 0; kerning is dropped, as a Font has none. Throws UnicodeFontWriteError naming
// the first character above U+00FF, and for a cell over MAX_GLYPH_CELL
// (font/sheet_builder.h) or a glyph outside its page.
std::shared_ptr<Font> ToFont(const UnicodeFont& font);

// The size of a text in a UnicodeFont, lines split at '\n'.
struct UnicodeTextSize {
    // The widest line's advance (kerning included, 0 at least); the rows from the first line's
    // top to the last line's lowest reach (line heights between lines, base + descender or the
    // line height, whichever is more, for the last); the characters, '\n' included.
    int32_t width = 0, height = 0, chars = 0;
};

// Measures `text`. A character the font lacks counts as its replacement box (see
// DrawUnicodeText).
UnicodeTextSize MeasureUnicodeText(const UnicodeFont& font, std::u32string_view text);

// Draws `text` into `target` with the first line's top-left corner at (x, y): each glyph's page
// pixels are blended with BlendPixel at strength 255 (as `colour` with the smaller alpha when
// given), each pair's kerning moves the pen before its second character, and each line starts
// line_height rows below the one before. A character the font lacks is drawn as a replacement
// box, the outline of a rectangle from the line's top to the descender, half as wide as it is
// high, never as another character's glyph. Nothing outside `target` is touched. Returns the
// characters that were drawn as boxes.
std::set<char32_t> DrawUnicodeText(const UnicodeFont& font, std::u32string_view text, int32_t x,
                                   int32_t y, PixelBuffer& target,
                                   std::optional<uint32_t> colour = std::nullopt);

// "U+0041", "U+1F600": the usual way to name a code point in messages.
std::string CodePointName(char32_t code);

}  // namespace tocklet
