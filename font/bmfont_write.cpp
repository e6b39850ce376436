/*
 * Turns a UnicodeFont into a BMFont descriptor, as text, XML, JSON or binary, together with its
 * pages as PNG files. Describe does the work the four forms share: it checks the pages, converts
 * glyph positions to BMFont's terms, grows the rectangles by the padding and encodes the images.
 * Each public writer then only lays out the resulting Fields. The first three forms build on
 * shared attribute lists, while the binary one writes fields in a fixed order with range checks. A
 * font that cannot be written raises UnicodeFontWriteError.
 */
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/font/bmfont.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// The fields every BMFont form holds, worked out once from the font.
struct Fields {
    std::string face;  // UTF-8
    int size = 0, padding = 0, spacing = 0;
    int line_height = 0, base = 0, scale_w = 0, scale_h = 0;
    // Channels: 0 holds the glyph, 4 is one. White glyphs keep their coverage in alpha alone;
    // pages in colour keep the glyph in every channel.
    int alpha_chnl = 0, colour_chnl = 4;
    // Whether any glyph pixel is partly covered: one-bit glyphs are written smooth=0.
    bool smooth = false;
    // Names as the descriptor lists them. The index is the page id, and page_files below holds the
    // encoded images in the same order under the same names.
    std::vector<std::string> pages;
    struct Char {
        char32_t id;
        // In BMFont's terms: the rectangle includes the padding, and yoffset runs down from the
        // top of the line.
        int x, y, width, height, xoffset, yoffset, xadvance, page;
    };
    std::vector<Char> chars;
    struct Kerning {
        char32_t first, second;
        int amount;
    };
    std::vector<Kerning> kernings;
    std::vector<FontFile> page_files;
};

// Called first by each writer. stem is the start of the page file names. The result shares nothing
// with the font, so the writers may move page_files out of it at the end.
Fields Describe(const UnicodeFont& font, std::string_view stem) {
    // The first page gives scaleW and scaleH below, so at least one must exist, even for a font
    // whose glyphs are all empty.
    if (font.pages.empty()) throw UnicodeFontWriteError("the font has no glyph pages");
    Fields f;
    f.face = TextToUtf8(font.name);
    f.size = font.size;
    f.padding = font.padding;
    f.spacing = font.spacing;
    f.line_height = font.line_height;
    f.base = font.base;
    f.scale_w = font.pages[0]->width();
    f.scale_h = font.pages[0]->height();
    bool white = true;
    for (const auto& page : font.pages) {
        // The descriptor has room for a single scaleW and scaleH, so pages of different sizes
        // cannot be described.
        if (page->width() != f.scale_w || page->height() != f.scale_h) {
            throw UnicodeFontWriteError("the glyph pages are not all of one size");
        }
        // True only if every page is Alpha8; one page in another format makes the whole font count
        // as coloured, because the channel fields stand once for all pages.
        white = white && page->format() == PixelFormat::Alpha8;
        // One partly covered pixel settles the matter, so the scan stops there and later pages are
        // not scanned at all. Alpha of only 0 and 255 leaves smooth false.
        for (int y = 0; y < page->height() && !f.smooth; ++y) {
            for (int x = 0; x < page->width(); ++x) {
                const uint32_t a = page->GetPixel(x, y) >> 24;
                if (a != 0 && a != 255) {
                    f.smooth = true;
                    break;
                }
            }
        }
    }
    if (!white) f.colour_chnl = 0;
    f.pages = BMFontPageNames(stem, font.pages.size());
    // A BMFont char's image holds its padding, as the format's readers expect (some take the
    // padding back off to find the glyph): the rectangle grows by the padding on every side,
    // within the page, and the offsets move by as much, so that every pixel stays in place.
    for (const auto& [code, g] : font.glyphs) {
        // Rectangle and page start at 0 and stay so for a glyph without pixels, which gets no
        // padding. yoffset is the reader's sum turned round: a base of 32 and a top of 27 give 5.
        Fields::Char c{code,
                       0,
                       0,
                       0,
                       0,
                       g.left,
                       static_cast<int>(static_cast<int64_t>(font.base) - g.top),
                       g.advance,
                       0};
        if (g.width > 0 && g.height > 0) {
            // With x 10, width 8 and padding 2, the image runs from 8 to 20, so x is 8 and width
            // 12. At the page's edge it is cut: a glyph at x 1 can only grow by one pixel to the
            // left.
            const int64_t x0 = std::max<int64_t>(0, int64_t{g.x} - f.padding);
            const int64_t y0 = std::max<int64_t>(0, int64_t{g.y} - f.padding);
            const int64_t x1 = std::min<int64_t>(f.scale_w, int64_t{g.x} + g.width + f.padding);
            const int64_t y1 = std::min<int64_t>(f.scale_h, int64_t{g.y} + g.height + f.padding);
            c.x = static_cast<int>(x0);
            c.y = static_cast<int>(y0);
            c.width = static_cast<int>(x1 - x0);
            c.height = static_cast<int>(y1 - y0);
            // Moves by the padding really added on the left, g.x - x0, not by the nominal one, so
            // a rectangle cut at the edge still lands in the right place: left 1 becomes -1 for a
            // full padding of 2, but 0 when only one pixel fitted.
            c.xoffset = static_cast<int>(g.left - (g.x - x0));
            c.yoffset = static_cast<int>(c.yoffset - (g.y - y0));
            c.page = g.page;
        }
        f.chars.push_back(c);
    }
    for (const auto& [pair, amount] : font.kerning)
        f.kernings.push_back({pair.first, pair.second, amount});
    for (std::size_t i = 0; i < font.pages.size(); ++i) {
        auto png = std::make_shared<MemoryStream>();
        CodecError error;
        // Level 6: a third of level 9's time on glyph pages, for a few per cent in size.
        if (!WritePNG(png, font.pages[i], 6, &error)) {
            throw UnicodeFontWriteError("glyph page " + std::to_string(i) + " cannot be encoded (" +
                                        error.what() + ")");
        }
        // The name is the one the descriptor will carry, so the files can be found under it.
        f.page_files.push_back({f.pages[i], png->data()});
    }
    return f;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Takes 64 bits so that code points, plain ints and counts all go through one function.
std::string N(int64_t v) {
    return std::to_string(v);
}

// The text form keeps strings in double quotes with no escapes: a quote becomes an apostrophe,
// and a line end (which would end the line) a space.
std::string TextQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s)
        out += c == '"' ? '\'' : (c == '\n' || c == '\r') ? ' ' : c;
    return out + "\"";
}

// Line ends and tabs become numeric references because an XML parser turns raw ones in an
// attribute into spaces. An apostrophe may stand as it is, since the value is always in double
// quotes. Working character by character means that the ampersands added here are not escaped
// again.
std::string XmlQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string JsonQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Compared as unsigned, because bytes of UTF-8 above 0x7F may be negative as plain char
        // and would then look like control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One element as `name key=value ...` (text) or `<name key="value" .../>` (XML); values are
// already quoted where they are strings.
using Attributes = std::vector<std::pair<const char*, std::string>>;

// Used for text and XML, which differ in how strings are quoted; the JSON writer has its own list.
// The padding goes out four times, once per side, as the font holds a single value.
Attributes InfoAttributes(const Fields& f, bool xml) {
    const std::string pad = N(f.padding), sp = N(f.spacing);
    const auto quote = [&](const std::string& s) { return xml ? XmlQuoted(s) : TextQuoted(s); };
    return {{"face", quote(f.face)},
            {"size", N(f.size)},
            {"bold", "0"},
            {"italic", "0"},
            {"charset", quote("")},
            {"unicode", "1"},
            {"stretchH", "100"},
            {"smooth", f.smooth ? "1" : "0"},
            {"aa", "1"},
            {"padding",
             (xml ? "\"" : "") + pad + "," + pad + "," + pad + "," + pad + (xml ? "\"" : "")},
            {"spacing", (xml ? "\"" : "") + sp + "," + sp + (xml ? "\"" : "")},
            {"outline", "0"}};
}

// Holds bare numbers only, which is why one list serves text, XML and JSON alike.
Attributes CommonAttributes(const Fields& f) {
    return {{"lineHeight", N(f.line_height)},
            {"base", N(f.base)},
            {"scaleW", N(f.scale_w)},
            {"scaleH", N(f.scale_h)},
            {"pages", N(static_cast<int64_t>(f.pages.size()))},
            {"packed", "0"},
            {"alphaChnl", N(f.alpha_chnl)},
            {"redChnl", N(f.colour_chnl)},
            {"greenChnl", N(f.colour_chnl)},
            {"blueChnl", N(f.colour_chnl)}};
}

Attributes CharAttributes(const Fields::Char& c) {
    return {{"id", N(c.id)},
            {"x", N(c.x)},
            {"y", N(c.y)},
            {"width", N(c.width)},
            {"height", N(c.height)},
            {"xoffset", N(c.xoffset)},
            {"yoffset", N(c.yoffset)},
            {"xadvance", N(c.xadvance)},
            {"page", N(c.page)},
            {"chnl", "15"}};
}

Attributes KerningAttributes(const Fields::Kerning& k) {
    return {{"first", N(k.first)}, {"second", N(k.second)}, {"amount", N(k.amount)}};
}

// Writes values as they are given, so a string must already have been through TextQuoted; a raw
// blank would split it in two for a reader.
std::string TextLine(const char* tag, const Attributes& attributes) {
    std::string line = tag;
    for (const auto& [key, value] : attributes)
        line += std::string(" ") + key + "=" + value;
    return line + "\n";
}

std::string XmlElement(const char* indent, const char* tag, const Attributes& attributes) {
    std::string out = std::string(indent) + "<" + tag;
    for (const auto& [key, value] : attributes) {
        // A leading quote marks a value that XmlQuoted or the caller has already wrapped; anything
        // else is wrapped here. XmlQuoted escapes quotes inside the string, so the test cannot be
        // misled by its content.
        const bool quoted = !value.empty() && value.front() == '"';
        out += std::string(" ") + key + "=" + (quoted ? value : "\"" + value + "\"");
    }
    return out + "/>\n";
}

// Keys are quoted here, but values go in untouched and must already be JSON: a number, an array or
// the result of JsonQuoted.
std::string JsonObject(const Attributes& attributes) {
    std::string out = "{";
    for (const auto& [key, value] : attributes) {
        // More than the opening brace means that a member is already there, so a comma is due.
        if (out.size() > 1) out += ",";
        out += JsonQuoted(key) + ":" + value;
    }
    return out + "}";
}

// A little-endian binary block writer with range checks.
class Binary {
  public:
    // For this and the methods below, what names the value in the error message. Callers pass an
    // empty one for constants that are sure to fit.
    void U8(int64_t v, const std::string& what) { Put(v, 0, 255, 1, what); }
    void U16(int64_t v, const std::string& what) { Put(v, 0, 65535, 2, what); }
    void I16(int64_t v, const std::string& what) { Put(v, -32768, 32767, 2, what); }
    void U32(int64_t v) { Put(v, 0, std::numeric_limits<uint32_t>::max(), 4, "a code point"); }
    void Text(const std::string& s) {
        for (const char c : s) {
            // The form ends names with a NUL, so one inside a name would cut it short and push
            // every later field out of place.
            if (c == 0) throw UnicodeFontWriteError("a name holds a NUL character");
            bytes.push_back(static_cast<uint8_t>(c));
        }
        bytes.push_back(0);
    }
    // Starts a block of `type`; its size is filled in by End.
    void Begin(uint8_t type) {
        // Leaves four zero bytes for the size and remembers where they are. There is one start_,
        // so each Begin needs its End before the next Begin; blocks cannot be nested.
        bytes.push_back(type);
        start_ = bytes.size();
        bytes.insert(bytes.end(), 4, 0);
    }
    void End() {
        // Counts only what follows the size field, as ParseBinary expects. Three kerning pairs of
        // 10 bytes give 30, stored as 1E 00 00 00.
        const uint32_t size = static_cast<uint32_t>(bytes.size() - start_ - 4);
        for (int i = 0; i < 4; ++i)
            bytes[start_ + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    // Every file starts with this signature and version byte, ahead of the first block.
    std::vector<uint8_t> bytes = {'B', 'M', 'F', 3};

  private:
    void Put(int64_t v, int64_t low, int64_t high, int n, const std::string& what) {
        // Checked before any byte is added. Without it a value too large would be cut to its low
        // bytes and read back as another number.
        if (v < low || v > high) {
            throw UnicodeFontWriteError("binary BMFont cannot hold " + what + " of " + N(v) +
                                        " (it keeps " + N(low) + " to " + N(high) + ")");
        }
        // The conversion keeps the two's complement bits, so -2 in two bytes comes out as FE FF,
        // which the reader's I16 turns back into -2.
        const auto u = static_cast<uint64_t>(v);
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // An offset and not a pointer, since the vector may move its bytes as it grows.
    std::size_t start_ = 0;
};

}  // namespace

std::vector<std::string> BMFontPageNames(std::string_view stem, std::size_t count) {
    // As many digits as the last index needs: 10 pages run from _0 to _9, 12 pages from _00 to
    // _11. The zeros in front give all names of a font the same length, which the binary form's
    // page block is built on. A count of 0 gives an empty list.
    const int digits = static_cast<int>(std::to_string(count > 0 ? count - 1 : 0).size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*zu", digits, i);
        names.push_back(std::string(stem) + "_" + number + ".png");
    }
    return names;
}

FontFiles WriteBMFontText(const UnicodeFont& font, std::string_view stem) {
    Fields f = Describe(font, stem);
    std::string out = TextLine("info", InfoAttributes(f, false));
    out += TextLine("common", CommonAttributes(f));
    for (std::size_t i = 0; i < f.pages.size(); ++i)
        out += TextLine("page",
                        {{"id", N(static_cast<int64_t>(i))}, {"file", TextQuoted(f.pages[i])}});
    // The count is that of the char lines that follow and must be written before them.
    out += TextLine("chars", {{"count", N(static_cast<int64_t>(f.chars.size()))}});
    for (const auto& c : f.chars)
        out += TextLine("char", CharAttributes(c));
    // A font without kerning leaves out the whole section, here and in the XML and binary forms.
    if (!f.kernings.empty()) {
        out += TextLine("kernings", {{"count", N(static_cast<int64_t>(f.kernings.size()))}});
        for (const auto& k : f.kernings)
            out += TextLine("kerning", KerningAttributes(k));
    }
    // The images are moved out, so this has to be the last use of f.
    return {Bytes(out), std::move(f.page_files)};
}

FontFiles WriteBMFontXml(const UnicodeFont& font, std::string_view stem) {
    Fields f = Describe(font, stem);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n";
    out += XmlElement("  ", "info", InfoAttributes(f, true));
    out += XmlElement("  ", "common", CommonAttributes(f));
    // XmlElement closes each element at once, so the ones that hold others are written by hand,
    // here and below.
    out += "  <pages>\n";
    for (std::size_t i = 0; i < f.pages.size(); ++i) {
        out += XmlElement("    ", "page",
                          {{"id", N(static_cast<int64_t>(i))}, {"file", XmlQuoted(f.pages[i])}});
    }
    out += "  </pages>\n  <chars count=\"" + N(static_cast<int64_t>(f.chars.size())) + "\">\n";
    for (const auto& c : f.chars)
        out += XmlElement("    ", "char", CharAttributes(c));
    out += "  </chars>\n";
    if (!f.kernings.empty()) {
        out += "  <kernings count=\"" + N(static_cast<int64_t>(f.kernings.size())) + "\">\n";
        for (const auto& k : f.kernings)
            out += XmlElement("    ", "kerning", KerningAttributes(k));
        out += "  </kernings>\n";
    }
    out += "</font>\n";
    return {Bytes(out), std::move(f.page_files)};
}

// Differs from the other forms in its structure: pages are a plain array whose index is the page
// id, and the lists need no counts. ReadBMFont has no parser for this form.
FontFiles WriteBMFontJson(const UnicodeFont& font, std::string_view stem) {
    Fields f = Describe(font, stem);
    std::string out = "{\"pages\":[";
    for (std::size_t i = 0; i < f.pages.size(); ++i)
        out += (i ? "," : "") + JsonQuoted(f.pages[i]);
    out += "],\n\"chars\":[";
    for (std::size_t i = 0; i < f.chars.size(); ++i)
        out += std::string(i ? ",\n" : "\n") + JsonObject(CharAttributes(f.chars[i]));
    const std::string pad = N(f.padding), sp = N(f.spacing);
    // Built here and not by InfoAttributes, because padding and spacing must be arrays and the
    // face needs JSON's escapes.
    out += "],\n\"info\":" +
           JsonObject({{"face", JsonQuoted(f.face)},
                       {"size", N(f.size)},
                       {"bold", "0"},
                       {"italic", "0"},
                       {"charset", "\"\""},
                       {"unicode", "1"},
                       {"stretchH", "100"},
                       {"smooth", f.smooth ? "1" : "0"},
                       {"aa", "1"},
                       {"padding", "[" + pad + "," + pad + "," + pad + "," + pad + "]"},
                       {"spacing", "[" + sp + "," + sp + "]"},
                       {"outline", "0"}});
    out += ",\n\"common\":" + JsonObject(CommonAttributes(f));
    // Written even when there are no pairs, as an empty array, so that the key is always there.
    out += ",\n\"kernings\":[";
    for (std::size_t i = 0; i < f.kernings.size(); ++i)
        out += std::string(i ? ",\n" : "\n") + JsonObject(KerningAttributes(f.kernings[i]));
    out += "]}\n";
    return {Bytes(out), std::move(f.page_files)};
}

FontFiles WriteBMFontBinary(const UnicodeFont& font, std::string_view stem) {
    Fields f = Describe(font, stem);
    // The order of the calls below is the file layout that ParseBinary reads back, so neither the
    // order nor a field's width can change alone. Values that the text forms would write at any
    // size can be refused here, such as a font size over 32767.
    Binary b;
    b.Begin(1);
    b.I16(f.size, "a size");
    b.U8(f.smooth ? 0xC0 : 0x40, "");  // smooth and unicode: the two high bits, from the top
    b.U8(0, "");                       // charset
    b.U16(100, "");                    // stretchH
    b.U8(1, "");                       // aa
    for (int i = 0; i < 4; ++i)
        b.U8(f.padding, "a padding");
    b.U8(f.spacing, "a spacing");
    b.U8(f.spacing, "a spacing");
    b.U8(0, "");  // outline
    b.Text(f.face);
    b.End();
    b.Begin(2);
    b.U16(f.line_height, "a line height");
    b.U16(f.base, "a base");
    b.U16(f.scale_w, "a page width");
    b.U16(f.scale_h, "a page height");
    b.U16(static_cast<int64_t>(f.pages.size()), "a page count");
    b.U8(0, "");  // not packed
    b.U8(f.alpha_chnl, "");
    for (int i = 0; i < 3; ++i)
        b.U8(f.colour_chnl, "");
    b.End();
    b.Begin(3);
    // No ids are stored; the order of the names is what ties a char's page number to its file.
    for (const std::string& name : f.pages)
        b.Text(name);
    b.End();
    b.Begin(4);
    for (const auto& c : f.chars) {
        // Starts the message for each field, so that an error names the glyph as well as the value
        // that does not fit.
        const std::string which = "glyph " + CodePointName(c.id) + "'s ";
        // The fields from here to the channel byte make up 20 bytes a char, with nothing between
        // chars; the reader finds their number by dividing the block size.
        b.U32(c.id);
        b.U16(c.x, which + "x");
        b.U16(c.y, which + "y");
        b.U16(c.width, which + "width");
        b.U16(c.height, which + "height");
        b.I16(c.xoffset, which + "xoffset");
        b.I16(c.yoffset, which + "yoffset");
        b.I16(c.xadvance, which + "xadvance");
        // One byte, so a glyph on a page above 255 cannot be written in this form.
        b.U8(c.page, which + "page");
        b.U8(15, "");
    }
    b.End();
    if (!f.kernings.empty()) {
        b.Begin(5);
        for (const auto& k : f.kernings) {
            // Each pair takes 10 bytes: the two code points in 4 each, then the signed amount in
            // 2.
            b.U32(k.first);
            b.U32(k.second);
            b.I16(k.amount, "a kerning amount");
        }
        b.End();
    }
    return {std::move(b.bytes), std::move(f.page_files)};
}

}  // namespace tocklet
