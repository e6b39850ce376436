// Writing a font back as the glyph source it could have been built from (font/glyph_source.h).
#include <cstdio>
#include <string>

#include "tocklet/font/glyph_source.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// The same value the parser paints for '#', which the round trip depends on.
constexpr uint32_t INK = 0xFFFFFFFFu;

[[noreturn]] void Refuse(const std::string& why) {
    throw FontWriteError("a glyph source cannot hold this font: " + why);
}

// A name or author line's text: printable ASCII, without the blanks the reader trims.
std::string Label(const char* key, std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 32 || c > 126) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            Refuse(std::string("its ") + key + " has the character " + code +
                   ", and a source takes printable ASCII only");
        }
        // The cast loses nothing, because only 32 to 126 gets this far.
        out += static_cast<char>(c);
    }
    // The reader trims what follows the key, so " Mentor" would come back as "Mentor". Refusing
    // keeps the font from changing silently.
    if (!out.empty() && (out.front() == ' ' || out.back() == ' ')) {
        Refuse(std::string("its ") + key + " starts or ends with a space, which a source drops");
    }
    return out;
}

std::string Metric(const char* key, int32_t value) {
    // The limits are inclusive, as in the parser's own check, so each value written here is one it
    // accepts.
    if (value < -GLYPH_SOURCE_MAX_METRIC || value > GLYPH_SOURCE_MAX_METRIC) {
        Refuse(std::string(key) + " is " + std::to_string(value) + ", beyond the " +
               std::to_string(GLYPH_SOURCE_MAX_METRIC) + " either way a source takes");
    }
    return std::string(key) + " " + std::to_string(value) + "\n";
}

std::string CharLine(int code, int32_t width) {
    std::string line = "char ";
    // The quote goes out as a number to match the header's format: code 65 with advance 5 gives
    // "char 'A' width 5", and code 39 gives "char 39 width 5".
    if (code >= 32 && code < 127 && code != '\'') {
        line += '\'';
        line += static_cast<char>(code);
        line += '\'';
    } else {
        line += std::to_string(code);
    }
    return line + " width " + std::to_string(width) + "\n";
}

}  // namespace

std::string WriteGlyphSource(const Font& font) {
    // Has to come first, since everything below reads the cell size and pixels through the image.
    if (!font.image) Refuse("it has no glyph sheet");
    const int cell_w = font.image->FrameWidth(), cell_h = font.image->FrameHeight();
    if (cell_w < 1 || cell_h < 1 || cell_w > GLYPH_SOURCE_MAX_CELL ||
        cell_h > GLYPH_SOURCE_MAX_CELL) {
        Refuse("its cells are " + std::to_string(cell_w) + " by " + std::to_string(cell_h) +
               " pixels, and a source's are 1 to " + std::to_string(GLYPH_SOURCE_MAX_CELL) +
               " each way");
    }
    // The name is safe to put in a comment line because Label has refused line breaks, which would
    // push the rest of it onto a line of its own.
    std::string out = "// The glyph source of " + Label("name", font.name) +
                      ", written by tocklet-font unbuild; tocklet-font build makes the record.\n"
                      "// Each block is the whole cell: '#' is ink (opaque white), '.' "
                      "transparent.\n\n";
    out += "name " + Label("name", font.name) + "\n";
    out += "author " + Label("author", font.author) + "\n";
    out += "cell " + std::to_string(cell_w) + " " + std::to_string(cell_h) + "\n";
    // All six are written even where they equal the defaults, so reading the source back does not
    // depend on those.
    out += Metric("charh", font.charh) + Metric("maxw", font.maxw) + Metric("base", font.base) +
           Metric("top", font.top) + Metric("hspacing", font.hspacing) +
           Metric("vspacing", font.vspacing);

    std::string rows;
    for (int code = 0; code < 256; ++code) {
        // Checked before the blank test below, so a code without ink but with an advance of 300 is
        // refused, not dropped.
        const int32_t width = font.charw[static_cast<std::size_t>(code)];
        if (width < 0 || width > 255) {
            Refuse("code " + std::to_string(code) + " has the advance " + std::to_string(width) +
                   ", and a source's are 0 to 255");
        }
        const PixelBuffer& frame = *font.image->Frame(code);
        rows.clear();
        bool ink = false;
        for (int y = 0; y < cell_h; ++y) {
            for (int x = 0; x < cell_w; ++x) {
                const uint32_t pixel = frame.GetPixel(x, y);
                if (pixel == INK) {
                    rows += '#';
                    ink = true;
                } else if ((pixel >> 24) == 0) {
                    // Only alpha counts here: a pixel of 0x00FF0000 is written as a dot like any
                    // other transparent one, and its colour is not kept.
                    rows += '.';
                } else {
                    char colour[16];
                    std::snprintf(colour, sizeof colour, "%08X", static_cast<unsigned>(pixel));
                    Refuse("code " + std::to_string(code) + " has a pixel of colour " + colour +
                           " (ARGB) at (" + std::to_string(x) + ", " + std::to_string(y) +
                           "), and a source holds opaque white ink and transparent pixels only");
                }
            }
            rows += '\n';
        }
        if (!ink && width == 0) continue;  // a blank cell of width 0 is what a missing block is
        // Reached with ink or an advance, so a space of advance 4 keeps its block, made up of dots
        // alone.
        out += "\n" + CharLine(code, width) + rows;
    }
    return out;
}

}  // namespace tocklet
