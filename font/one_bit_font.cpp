/*
 * Turns glyphs kept as rectangles on ARGB pages into separate bitmaps of one byte per pixel, 0 or
 * 1, and supplies the C name and the format test that go with them. Alpha alone decides ink, and a
 * single unusable glyph throws, so a caller gets the complete list or nothing.
 */
#include "tocklet/font/one_bit_font.h"

#include <cctype>

namespace tocklet {

std::vector<OneBitGlyph> OneBitGlyphs(const UnicodeFont& font) {
    if (font.glyphs.empty()) throw UnicodeFontWriteError("the font has no glyphs");
    std::vector<OneBitGlyph> out;
    out.reserve(font.glyphs.size());
    for (const auto& [code, g] : font.glyphs) {
        OneBitGlyph b;
        b.code = code;
        b.advance = g.advance;
        // Stored before the pixels are looked at, so an empty or blank glyph such as a space keeps
        // its code and advance with a size of 0 by 0.
        out.push_back(b);
        if (g.width <= 0 || g.height <= 0) continue;
        const std::string which = "glyph " + CodePointName(code);
        if (g.page < 0 || static_cast<std::size_t>(g.page) >= font.pages.size()) {
            throw UnicodeFontWriteError(which + " lies on page " + std::to_string(g.page) +
                                        ", which the font lacks");
        }
        const PixelBuffer& page = *font.pages[static_cast<std::size_t>(g.page)];
        // Subtracting the size from the page avoids overflow in g.x + g.width. On a page 64 wide,
        // a glyph 10 wide may start at column 54 at the latest.
        if (g.x < 0 || g.y < 0 || g.x > page.width() - g.width || g.y > page.height() - g.height) {
            throw UnicodeFontWriteError(which + " lies outside its page");
        }
        std::vector<uint8_t> bits(static_cast<std::size_t>(g.width) * g.height);
        bool ink = false;
        for (int k = 0; k < g.height; ++k) {
            for (int j = 0; j < g.width; ++j) {
                const uint32_t alpha = page.GetPixel(g.x + j, g.y + k) >> 24;
                if (alpha != 0 && alpha != 255) {
                    throw UnicodeFontWriteError(
                        which + " has a pixel of alpha " + std::to_string(alpha) + " at (" +
                        std::to_string(j) + ", " + std::to_string(k) +
                        "), and the format stores one bit a pixel (import with --mono)");
                }
                bits[static_cast<std::size_t>(k) * g.width + j] = alpha ? 1 : 0;
                ink = ink || alpha;
            }
        }
        if (!ink) continue;  // a blank bitmap is a glyph without pixels
        OneBitGlyph& kept = out.back();
        kept.width = g.width;
        kept.height = g.height;
        kept.left = g.left;
        kept.top = g.top;
        kept.bits = std::move(bits);
    }
    return out;
}

std::string GfxIdentifier(const UnicodeFont& font) {
    std::string id;
    bool gap = false;
    for (const char16_t c : font.name) {
        // The range test must come before the cast, which would turn U+0141 into 'A' (0x41).
        if (c < 128 && std::isalnum(static_cast<unsigned char>(c))) {
            // A gap is written only once a later character follows, so "--A  b!" gives "A_b".
            if (gap && !id.empty()) id += '_';
            id += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    if (id.empty()) id = "font";
    if (std::isdigit(static_cast<unsigned char>(id[0]))) id = "font_" + id;
    return id + (font.size > 0 ? "_" + std::to_string(font.size) : "_font");
}

bool StoresOneBit(const FontFormat& format) {
    // A format is recognised by the function that writes it, not by its name.
    return format.write == WriteGfxFont || format.write == WriteBdfFont;
}

}  // namespace tocklet
