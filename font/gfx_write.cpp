// The Adafruit GFX header writer (font/one_bit_font.h).
#include <cstdio>
#include <set>
#include <string>

#include "tocklet/font/char_set.h"
#include "tocklet/font/one_bit_font.h"

namespace tocklet {

namespace {

// A value checked against the range of the GFXglyph field that stores it.
void CheckField(const OneBitGlyph& g, const char* field, int64_t value, int64_t low, int64_t high) {
    // Both ends are allowed, so a one-byte field takes 255 and 256 throws. Values arrive as
    // int64_t so that they are tested before any narrowing.
    if (value >= low && value <= high) return;
    throw UnicodeFontWriteError("glyph " + CodePointName(g.code) + ": its " + field + " of " +
                                std::to_string(value) + " is outside the " + std::to_string(low) +
                                ".." + std::to_string(high) + " a GFX font holds");
}

// The glyph's bits packed most significant first, continuous across rows.
void Pack(const OneBitGlyph& g, std::vector<uint8_t>& out) {
    // Each call starts a fresh byte, so a glyph can be found by a byte offset. Rows get no padding
    // of their own: a 5 by 3 glyph is 15 bits, which take two bytes with the lowest bit of the
    // second left 0.
    uint8_t byte = 0;
    int used = 0;
    for (const uint8_t bit : g.bits) {
        // Each element must be 0 or 1, since a larger value would spill into the bits of earlier
        // pixels. The bits 1, 0, 1 build 0x80, 0x80, 0xA0.
        byte = static_cast<uint8_t>(byte | (bit << (7 - used)));
        if (++used == 8) {
            out.push_back(byte);
            byte = 0;
            used = 0;
        }
    }
    if (used) out.push_back(byte);
}

// A comment naming a glyph: its code point, and the character where it is a plain one (never a
// backslash, which could join lines, nor '?', which could begin a trigraph).
std::string GlyphComment(char32_t code) {
    std::string text = "// " + CodePointName(code);
    if (code > 32 && code < 127 && code != '\\' && code != '?') {
        text += " '";
        text += static_cast<char>(code);
        text += "'";
    }
    return text;
}

// The font's name for a comment, in the same plain characters.
std::string PlainName(std::u16string_view name) {
    std::string out;
    // Anything outside the plain range becomes one underscore, so a line break in the name cannot
    // end the comment early and leave the rest to be compiled.
    for (const char16_t c : name)
        out += c > 32 && c < 127 && c != '\\' && c != '?' ? static_cast<char>(c)
               : c == ' '                                 ? ' '
                                                          : '_';
    return out;
}

}  // namespace

FontFiles WriteGfxFont(const UnicodeFont& font, std::string_view) {
    // The map is ordered by code point, so its last key settles whether any is too large. The set
    // is gathered only for the message.
    if (!font.glyphs.empty() && font.glyphs.rbegin()->first > 0xFFFF) {
        std::set<char32_t> above;
        for (auto it = font.glyphs.lower_bound(0x10000); it != font.glyphs.end(); ++it)
            above.insert(it->first);
        throw UnicodeFontWriteError(
            "a GFX font holds code points up to U+FFFF in its 16-bit "
            "first and last, and this font has " +
            std::to_string(above.size()) + " above (" + CodePointRuns(above) + ")");
    }
    // The table needs at least one glyph and ascending codes: first and last are read from the
    // ends, and the loop walks the glyphs with a single forward index.
    const std::vector<OneBitGlyph> glyphs = OneBitGlyphs(font);
    if (font.line_height < 0 || font.line_height > 255) {
        throw UnicodeFontWriteError("the line height of " + std::to_string(font.line_height) +
                                    " is outside the 0..255 a GFX font's yAdvance holds");
    }
    const std::string id = GfxIdentifier(font);
    const char32_t first = glyphs.front().code, last = glyphs.back().code;

    std::vector<uint8_t> bitmaps;
    std::string table;
    std::size_t next = 0;
    char line[160];
    // A GFX font is indexed by code minus first, so gaps need entries too. Glyphs at 65 and 68
    // alone give four entries, with 66 and 67 marked (none).
    for (char32_t code = first; code <= last; ++code) {
        const bool has = next < glyphs.size() && glyphs[next].code == code;
        OneBitGlyph empty;
        empty.code = code;
        const OneBitGlyph& g = has ? glyphs[next++] : empty;
        // Taken before this glyph is packed, the size is where its bytes start. Only the start has
        // to fit in 16 bits; the last glyph's own bytes may run past 65535.
        CheckField(g, "bitmap offset", static_cast<int64_t>(bitmaps.size()), 0, 65535);
        CheckField(g, "width", g.width, 0, 255);
        CheckField(g, "height", g.height, 0, 255);
        CheckField(g, "advance", g.advance, 0, 255);
        CheckField(g, "x offset", g.left, -128, 127);
        // GFX counts y downwards from the baseline, so a top of 7 is stored as -7, and tops from
        // -127 to 128 fit.
        CheckField(g, "y offset", -static_cast<int64_t>(g.top), -128, 127);
        std::snprintf(line, sizeof line, "    {%5u, %3d, %3d, %3d, %4d, %4d}%s ",
                      static_cast<unsigned>(bitmaps.size()), static_cast<int>(g.width),
                      static_cast<int>(g.height), static_cast<int>(g.advance),
                      static_cast<int>(g.left), static_cast<int>(-g.top), code == last ? " " : ",");
        table += line + GlyphComment(code) + (has ? "" : " (none)") + "\n";
        Pack(g, bitmaps);
    }

    std::string out;
    out += "// " + PlainName(font.name) + ", " + std::to_string(font.size) +
           " pixels per em, one bit a pixel: an Adafruit GFX font made by tocklet-font.\n";
    out += "// Code points " + CodePointName(first) + " to " + CodePointName(last) + ", " +
           std::to_string(glyphs.size()) + " glyphs, " + std::to_string(bitmaps.size()) +
           " bytes of bitmaps.\n";
    out += "#ifndef " + id + "_GFX_H\n#define " + id + "_GFX_H\n\n";
    out += "#include <stdint.h>\n\n";
    out += "#ifndef PROGMEM\n#define PROGMEM\n#endif\n\n";
    // This is the guard of Adafruit's own gfxfont.h, so a sketch that has already included that
    // header skips these copies instead of defining the types twice.
    out += "#ifndef _GFXFONT_H_\n#define _GFXFONT_H_\n";
    out +=
        "typedef struct {\n    uint16_t bitmapOffset;\n    uint8_t width;\n"
        "    uint8_t height;\n    uint8_t xAdvance;\n    int8_t xOffset;\n"
        "    int8_t yOffset;\n} GFXglyph;\n";
    out +=
        "typedef struct {\n    uint8_t *bitmap;\n    GFXglyph *glyph;\n    uint16_t first;\n"
        "    uint16_t last;\n    uint8_t yAdvance;\n} GFXfont;\n#endif\n\n";
    out += "const uint8_t " + id + "Bitmaps[] PROGMEM = {";
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        std::snprintf(line, sizeof line, "%s0x%02X", i % 12 == 0 ? "\n    " : " ", bitmaps[i]);
        out += line;
        if (i + 1 < bitmaps.size()) out += ",";
    }
    // An empty array is not C: a font whose glyphs are all blank keeps one byte.
    if (bitmaps.empty()) out += "\n    0x00";
    out += "\n};\n\n";
    out += "const GFXglyph " + id + "Glyphs[] PROGMEM = {\n";
    out += "    // bitmapOffset, width, height, xAdvance, xOffset, yOffset\n";
    out += table;
    out += "};\n\n";
    std::snprintf(line, sizeof line, "0x%04X, 0x%04X, %d", static_cast<unsigned>(first),
                  static_cast<unsigned>(last), static_cast<int>(font.line_height));
    // The casts drop const because the struct's pointers are not const, although the arrays they
    // point to are.
    out += "const GFXfont " + id + " PROGMEM = {(uint8_t *)" + id + "Bitmaps, (GFXglyph *)" + id +
           "Glyphs, " + line + "};\n\n";
    out += "#endif\n";
    return {std::vector<uint8_t>(out.begin(), out.end()), {}};
}

}  // namespace tocklet
