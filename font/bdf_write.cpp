// The BDF 2.1 writer (font/one_bit_font.h).
#include <algorithm>
#include <cstdio>
#include <string>

#include "tocklet/font/one_bit_font.h"

namespace tocklet {

namespace {

// Printable ASCII of the font's name: other characters become '?' (BDF is ASCII text).
std::string Ascii(std::u16string_view text) {
    std::string out;
    // Works on UTF-16 code units, so a character stored as a surrogate pair becomes two question
    // marks. Line breaks are replaced too, which keeps the name from ending its BDF line early.
    for (const char16_t c : text)
        out += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    return out;
}

// A property's string value: in double quotes, each quote in it doubled.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // The text a"b comes out as "a""b", so a reader can tell an inner quote from the closing one.
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A family name an XLFD name can carry: without its field separator and wildcards.
std::string XlfdField(std::string text) {
    for (char& c : text) {
        // A hyphen left in the name would shift every later field of the FONT line by one.
        if (c == '-' || c == '*' || c == '?' || c == ',' || c == '"') c = ' ';
    }
    return text;
}

// STARTCHAR's glyph name: uniXXXX in the Basic Multilingual Plane, uXXXXX above.
std::string GlyphName(char32_t code) {
    // Even a full 32-bit value needs only the letter u, eight hex digits and the terminator, so
    // the name always fits.
    char name[16];
    std::snprintf(name, sizeof name, code > 0xFFFF ? "u%05X" : "uni%04X",
                  static_cast<unsigned>(code));
    return name;
}

}  // namespace

// A first pass over the glyphs gathers the bounding box, average advance and spacing that the
// header needs; a second writes each glyph. The unnamed second parameter has no effect on the
// output.
FontFiles WriteBdfFont(const UnicodeFont& font, std::string_view) {
    const std::vector<OneBitGlyph> glyphs = OneBitGlyphs(font);
    // The size a BDF names: the font's pixels per em, or where that is not known its ascent and
    // descent together.
    const int64_t pixels = font.size > 0 ? font.size : std::max(1, font.base + font.descender);

    int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0, advances = 0;
    bool any = false, same_advance = true;
    for (const OneBitGlyph& g : glyphs) {
        advances += g.advance;
        same_advance = same_advance && g.advance == glyphs.front().advance;
        // A glyph without width has no pixels to bound, but its advance has already counted
        // towards the average and the spacing.
        if (g.width == 0) continue;
        const int64_t x0 = g.left, x1 = int64_t{g.left} + g.width;
        // Heights count upwards from the baseline: top 7 and height 9 span -2 to 7.
        const int64_t y0 = int64_t{g.top} - g.height, y1 = g.top;
        // The first glyph with width sets the box outright; otherwise the initial zeros would
        // stretch it to the origin.
        min_x = any ? std::min(min_x, x0) : x0;
        max_x = any ? std::max(max_x, x1) : x1;
        min_y = any ? std::min(min_y, y0) : y0;
        max_y = any ? std::max(max_y, y1) : y1;
        any = true;
    }
    const int64_t count = static_cast<int64_t>(glyphs.size());
    // Tenths of a pixel, rounded half away from zero: advances of 20 over 3 glyphs give (200 + 1)
    // / 3 = 67.
    const int64_t average = (advances * 10 + (advances >= 0 ? count / 2 : -count / 2)) / count;
    const std::string family = Ascii(font.name);
    const char* spacing = same_advance ? "M" : "P";

    std::string out = "STARTFONT 2.1\n";
    out += "COMMENT made by tocklet-font from " + Ascii(font.name) + " by " + Ascii(font.author) +
           "\n";
    // At 72 dots per inch a point is one pixel, so the size in tenths of a point is ten times the
    // pixel size.
    out += "FONT -misc-" + XlfdField(family) + "-medium-r-normal--" + std::to_string(pixels) + "-" +
           std::to_string(pixels * 10) + "-72-72-" + spacing + "-" + std::to_string(average) +
           "-ISO10646-1\n";
    out += "SIZE " + std::to_string(pixels) + " 72 72\n";
    out += "FONTBOUNDINGBOX " + std::to_string(max_x - min_x) + " " +
           std::to_string(max_y - min_y) + " " + std::to_string(min_x) + " " +
           std::to_string(min_y) + "\n";
    const std::pair<const char*, std::string> properties[] = {
        {"FOUNDRY", Quoted("misc")},
        {"FAMILY_NAME", Quoted(family)},
        {"WEIGHT_NAME", Quoted("Medium")},
        {"SLANT", Quoted("R")},
        {"SETWIDTH_NAME", Quoted("Normal")},
        {"ADD_STYLE_NAME", Quoted("")},
        {"PIXEL_SIZE", std::to_string(pixels)},
        {"POINT_SIZE", std::to_string(pixels * 10)},
        {"RESOLUTION_X", "72"},
        {"RESOLUTION_Y", "72"},
        {"SPACING", Quoted(spacing)},
        {"AVERAGE_WIDTH", std::to_string(average)},
        {"CHARSET_REGISTRY", Quoted("ISO10646")},
        {"CHARSET_ENCODING", Quoted("1")},
        {"FONT_ASCENT", std::to_string(font.base)},
        {"FONT_DESCENT", std::to_string(font.descender)},
    };
    out += "STARTPROPERTIES " + std::to_string(std::size(properties)) + "\n";
    for (const auto& [name, value] : properties)
        out += std::string(name) + " " + value + "\n";
    out += "ENDPROPERTIES\n";
    out += "CHARS " + std::to_string(glyphs.size()) + "\n";
    char hex[4];
    for (const OneBitGlyph& g : glyphs) {
        out += "STARTCHAR " + GlyphName(g.code) + "\n";
        out += "ENCODING " + std::to_string(static_cast<uint32_t>(g.code)) + "\n";
        // Thousandths of the pixel size, rounded; doubling both sides keeps the added half exact
        // for odd sizes. Advance 8 at 12 pixels gives (16000 + 12) / 24 = 667.
        const int64_t swidth =
            (int64_t{g.advance} * 1000 * 2 + (g.advance >= 0 ? pixels : -pixels)) / (2 * pixels);
        out += "SWIDTH " + std::to_string(swidth) + " 0\n";
        out += "DWIDTH " + std::to_string(g.advance) + " 0\n";
        out += "BBX " + std::to_string(g.width) + " " + std::to_string(g.height) + " " +
               std::to_string(g.width ? g.left : 0) + " " +
               std::to_string(g.width ? int64_t{g.top} - g.height : 0) + "\n";
        out += "BITMAP\n";
        for (int k = 0; k < g.height; ++k) {
            // Rows start on a fresh byte, so a width of 10 takes two bytes, four hex digits.
            for (int j = 0; j < g.width; j += 8) {
                unsigned byte = 0;
                // The leftmost pixel goes to the highest bit and unused low bits stay 0: a row of
                // 1, 0, 1 becomes A0.
                for (int b = 0; b < 8 && j + b < g.width; ++b)
                    byte |= unsigned{g.bits[static_cast<std::size_t>(k) * g.width + j + b]}
                            << (7 - b);
                std::snprintf(hex, sizeof hex, "%02X", byte);
                out += hex;
            }
            out += "\n";
        }
        out += "ENDCHAR\n";
    }
    out += "ENDFONT\n";
    return {std::vector<uint8_t>(out.begin(), out.end()), {}};
}

}  // namespace tocklet
