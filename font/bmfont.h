// BMFont descriptors, the format game engines read bitmap fonts in: text (.fnt), XML, binary
// version 3 and the JSON layout of the same fields, each with its glyph pages as PNG files
// beside it. docs/font-formats.md says which fields are written and how.
//
// From a UnicodeFont (font/unicode_font.h): `id` is the code point, x/y/width/height the
// glyph's bitmap on its page, xoffset its left, yoffset base - top (rows from the top of the
// line), xadvance its advance; lineHeight, base, scaleW/scaleH (the page size) and the pages
// come from the font; every kerning pair is written. Pages are named STEM_N.png, N counted from
// 0 and written with as many digits as the last page needs (STEM_00.png ... STEM_11.png for 12
// pages), so that every name has one length, as the binary format requires.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/font/font_format.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {

// The four writers. Each throws UnicodeFontWriteError for a font it cannot hold (the binary
// format: a field outside its 8- or 16-bit range, naming the glyph and field).
FontFiles WriteBMFontText(const UnicodeFont& font, std::string_view stem);
FontFiles WriteBMFontXml(const UnicodeFont& font, std::string_view stem);
FontFiles WriteBMFontBinary(const UnicodeFont& font, std::string_view stem);
FontFiles WriteBMFontJson(const UnicodeFont& font, std::string_view stem);

// The largest descriptor ReadBMFont takes: far more than a font of BMFONT_MAX_CHARS chars and
// BMFONT_MAX_KERNINGS pairs needs, still a bound on what parsing it can cost.
inline constexpr std::size_t BMFONT_MAX_DESCRIPTOR_BYTES = std::size_t{16} << 20;
// The most char and kerning elements a descriptor may hold (a char repeated counts each time).
inline constexpr std::size_t BMFONT_MAX_CHARS = std::size_t{1} << 17;
inline constexpr std::size_t BMFONT_MAX_KERNINGS = std::size_t{1} << 18;

// The most bytes a PNG page of `width` × `height` pixels can need: its samples at 16 bits in
// four channels stored without compression, each row with its filter byte, with room for the
// deflate and chunk framing and a MiB of other chunks.
uint64_t BMFontPageBytes(int64_t width, int64_t height);

// Reads a BMFont descriptor in any of its three forms (binary, whose first bytes are "BMF" and
// version 3; XML, starting with "<"; text otherwise) with its pages: `read_page` returns the
// bytes of a page file named as the descriptor names it, given the most bytes such a page can
// need (BMFontPageBytes of scaleW × scaleH), and throws what it likes when it cannot. The glyphs
// keep their rectangles and pages; left is xoffset, top base - yoffset, advance xadvance; the
// descender is lineHeight - base. Everything the descriptor claims is checked before a page is
// read: pages over UNICODE_FONT_MAX_PAGE or of more than `max_pixels` pixels in all (0, or a bound
// over UNICODE_FONT_MAX_PIXELS, means UNICODE_FONT_MAX_PIXELS) are refused from the descriptor.
// Throws UnicodeFontReadError naming what is wrong (a missing block, a char outside its page, a
// page of another size than scaleW × scaleH, a packed font, a malformed line, a descriptor over
// BMFONT_MAX_DESCRIPTOR_BYTES or with more chars or kerning pairs than the bounds above). Only
// the attributes the reader uses are kept while parsing; the rest are passed over.
std::shared_ptr<UnicodeFont> ReadBMFont(
    std::string_view descriptor,
    const std::function<std::vector<uint8_t>(const std::string&, uint64_t)>& read_page,
    uint64_t max_pixels = 0);

// True when `bytes` start like a BMFont descriptor: after an optional UTF-8 byte order mark,
// "BMF", "info " (text) or an XML element named font after an optional XML declaration.
bool LooksLikeBMFont(std::string_view bytes);

// The page file names the writers use for `count` pages.
std::vector<std::string> BMFontPageNames(std::string_view stem, std::size_t count);

}  // namespace tocklet
