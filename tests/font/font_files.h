// Small font files written by the tests, whose every pixel is known: BDF text, and a TrueType
// font assembled table by table. They are also the seeds of the importer's fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tocklet::fonttest {

// A BDF glyph: its code, advance, and rows of '#' and '.' placed with their bottom-left corner
// at (xoff, yoff) from the pen position on the baseline. Without `bitmap` the glyph has its BBX
// line and no BITMAP section, as a damaged font may have.
struct BdfGlyph {
    int code, advance, xoff, yoff;
    std::vector<std::string> rows;
    bool bitmap = true;
};

inline std::string Bdf(const std::string& registry, int ascent, int descent,
                       const std::vector<BdfGlyph>& glyphs) {
    std::string out = "STARTFONT 2.1\nFONT -test-tiny-medium-r-normal--10-100-75-75-c-60-" +
                      registry + "-1\nSIZE 10 75 75\nFONTBOUNDINGBOX 6 10 -1 -2\n";
    out += "STARTPROPERTIES 7\nFAMILY_NAME \"Tiny\"\nCOPYRIGHT \"Drawn for the tests\"\n";
    out += "PIXEL_SIZE 10\nFONT_ASCENT " + std::to_string(ascent) + "\nFONT_DESCENT " +
           std::to_string(descent) + "\nCHARSET_REGISTRY \"" + registry +
           "\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS " + std::to_string(glyphs.size()) +
           "\n";
    for (const BdfGlyph& g : glyphs) {
        const int w = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
        const int h = static_cast<int>(g.rows.size());
        out += "STARTCHAR c" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) +
               "\nSWIDTH 600 0\nDWIDTH " + std::to_string(g.advance) + " 0\nBBX " +
               std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(g.xoff) + " " +
               std::to_string(g.yoff) + "\n";
        if (g.bitmap) out += "BITMAP\n";
        for (const std::string& row : g.bitmap ? g.rows : std::vector<std::string>{}) {
            std::vector<unsigned> bytes(static_cast<std::size_t>((w + 7) / 8), 0);
            for (int j = 0; j < w; ++j)
                if (row[static_cast<std::size_t>(j)] == '#') bytes[j / 8] |= 0x80u >> (j % 8);
            for (const unsigned b : bytes) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", b);
                out += hex;
            }
            out += "\n";
        }
        out += "ENDCHAR\n";
    }
    return out + "ENDFONT\n";
}

inline const std::vector<BdfGlyph> TINY_GLYPHS = {
    {'A', 6, 0, 0, {".#.", "#.#", "###", "#.#"}},
    {'j', 4, -1, -2, {"..#", "...", "..#", "..#", "#.#", ".#."}},  // reaches left and below
    {0xE9, 5, 1, 0, {"..#", ".#.", "###", "#..", "###"}},          // é, five rows tall
};

// The tiny BDF font: 'A', 'j' and 'é' at 10 pixels.
inline std::string TinyBdf() {
    return Bdf("ISO10646", 4, 2, TINY_GLYPHS);
}

// The same font with 'j' declared 3 by 6 pixels but given no bitmap.
inline std::string BdfWithoutBitmap() {
    std::vector<BdfGlyph> glyphs = TINY_GLYPHS;
    glyphs[1].bitmap = false;
    return Bdf("ISO10646", 4, 2, glyphs);
}

namespace detail {

inline void U16(std::string& out, unsigned v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
inline void U32(std::string& out, uint32_t v) {
    U16(out, v >> 16);
    U16(out, v & 0xFFFF);
}

}  // namespace detail

// A TrueType font of three glyphs (an empty .notdef, a 400 by 700 unit box for 'A' and a
// triangle three ems high for 'é'), named "Tiny", with `units_per_em` units to the em. Its
// metrics are made for 1000 units (ascender 800, descender 200): a small `units_per_em` scales
// them up as a damaged or hostile font would.
inline std::string TinyTrueType(unsigned units_per_em = 1000) {
    using detail::U16;
    using detail::U32;
    struct Table {
        const char* tag;
        std::string data;
    };
    std::string head;
    U32(head, 0x00010000);  // version
    U32(head, 0x00010000);  // font revision
    U32(head, 0);           // checksum adjustment
    U32(head, 0x5F0F3CF5);  // magic
    U16(head, 0x000B);      // flags: baseline and left side bearing at 0, integer scaling
    U16(head, units_per_em);
    head += std::string(16, '\0');  // created, modified
    for (const unsigned v : {0u, 0u, 600u, 3000u})
        U16(head, v);  // bounding box
    for (const unsigned v : {0u, 8u, 2u, 0u, 0u})
        U16(head, v);  // style, smallest size, direction hint, short offsets, glyph format

    std::string hhea;
    U32(hhea, 0x00010000);
    for (const unsigned v :
         {800u, 0x10000u - 200u, 90u, 700u, 0u, 0u, 600u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 3u})
        U16(hhea, v);  // ascender, descender, gap, ..., three horizontal metrics

    std::string maxp;
    U32(maxp, 0x00010000);
    for (const unsigned v : {3u, 4u, 1u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        U16(maxp, v);  // 3 glyphs, at most 4 points in 1 contour, 2 zones

    // Format 4: 'A' to glyph 1, 'é' to glyph 2, and the closing segment.
    std::string cmap;
    for (const unsigned v : {0u, 1u, 3u, 1u})
        U16(cmap, v);
    U32(cmap, 12);
    const unsigned ends[] = {0x41, 0xE9, 0xFFFF}, deltas[] = {1u - 0x41u, 2u - 0xE9u, 1u};
    U16(cmap, 4);
    U16(cmap, 16 + 8 * 3);
    U16(cmap, 0);
    for (const unsigned v : {6u, 4u, 1u, 2u})
        U16(cmap, v);  // segments × 2, search range, entry selector, range shift
    for (const unsigned e : ends)
        U16(cmap, e);
    U16(cmap, 0);
    for (const unsigned e : ends)
        U16(cmap, e);  // each segment is one code
    for (const unsigned d : deltas)
        U16(cmap, d & 0xFFFF);
    for (int i = 0; i < 3; ++i)
        U16(cmap, 0);

    // One contour of on-curve points given as 16-bit deltas.
    const auto outline = [](std::vector<std::pair<int, int>> points) {
        std::string g;
        int x_min = 1 << 16, y_min = 1 << 16, x_max = -x_min, y_max = -y_min;
        for (const auto& [x, y] : points) {
            x_min = std::min(x_min, x), x_max = std::max(x_max, x);
            y_min = std::min(y_min, y), y_max = std::max(y_max, y);
        }
        U16(g, 1);
        for (const int v : {x_min, y_min, x_max, y_max})
            U16(g, static_cast<unsigned>(v) & 0xFFFF);
        U16(g, static_cast<unsigned>(points.size() - 1));
        U16(g, 0);  // no instructions
        g += std::string(points.size(), '\x01');
        for (const bool xs : {true, false}) {
            int at = 0;
            for (const auto& [x, y] : points) {
                U16(g, static_cast<unsigned>((xs ? x : y) - at) & 0xFFFF);
                at = xs ? x : y;
            }
        }
        if (g.size() % 2) g += '\0';
        return g;
    };
    const std::string a = outline({{100, 0}, {100, 700}, {500, 700}, {500, 0}});
    const std::string e = outline({{50, 0}, {300, 3000}, {550, 0}});
    const std::string glyf = a + e;
    std::string loca;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{0}, a.size(), glyf.size()})
        U16(loca, static_cast<unsigned>(offset / 2));
    std::string hmtx;
    for (const unsigned v : {500u, 0u, 600u, 100u, 600u, 50u})
        U16(hmtx, v);

    std::string name;
    for (const unsigned v : {0u, 1u, 18u, 3u, 1u, 0x409u, 1u, 8u, 0u})
        U16(name, v);  // one record: the family name, UTF-16
    for (const char c : std::string("Tiny"))
        U16(name, static_cast<unsigned char>(c));

    const std::vector<Table> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head},
                                       {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
                                       {"maxp", maxp}, {"name", name}};
    std::string font;
    U32(font, 0x00010000);
    for (const unsigned v : {8u, 128u, 3u, 0u})
        U16(font, v);  // 8 tables, search range, entry selector, range shift
    std::size_t offset = 12 + 16 * tables.size();
    std::string body;
    for (const Table& t : tables) {
        std::string padded = t.data;
        padded.resize((padded.size() + 3) / 4 * 4, '\0');
        uint32_t sum = 0;
        for (std::size_t i = 0; i < padded.size(); i += 4) {
            sum += static_cast<uint32_t>(static_cast<unsigned char>(padded[i])) << 24 |
                   static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 1])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 2])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 3]));
        }
        font += t.tag;
        U32(font, sum);
        U32(font, static_cast<uint32_t>(offset));
        U32(font, static_cast<uint32_t>(t.data.size()));
        offset += padded.size();
        body += padded;
    }
    return font + body;
}

}  // namespace tocklet::fonttest
