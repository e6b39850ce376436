// The Unicode font record; docs/unicode-font-record.md describes it field by field.
#include <algorithm>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {

namespace {

// Spells "ufnt" from the low byte up: 0x75 is u, 0x66 f, 0x6E n, 0x74 t.
constexpr uint32_t MAGIC = 0x746E6675;  // "ufnt"
constexpr uint16_t VERSION = 1;
// Kerning pairs a record holds at most: far more than any font has (a pair per two characters
// of a 1,000-character set), few enough that a header cannot promise a runaway read.
constexpr uint32_t MAX_KERNING = 1u << 20;

// Ends the read by throwing, so code after a failed check may rely on that check having held.
[[noreturn]] void Refuse(const std::string& why) {
    throw UnicodeFontReadError("not a usable Unicode font record: " + why);
}

[[noreturn]] void Cannot(const std::string& why) {
    throw UnicodeFontWriteError("cannot write the Unicode font record: " + why);
}

// Stores a 16-bit count, then the text's UTF-16 code units. A character outside the BMP counts as
// two units, so a four-letter name takes 2 + 8 = 10 bytes.
void WriteText(Stream& out, const std::u16string& text, const char* field) {
    if (text.size() > 0xFFFF) Cannot(std::string("the ") + field + " is over 65535 code units");
    out.WriteU16(static_cast<uint16_t>(text.size()));
    for (const char16_t c : text)
        out.WriteU16(c);
}

// Mirrors WriteText. The index cannot wrap round, since the count is at most 65535 and the loop
// stops on reaching it.
std::u16string ReadText(Stream& in) {
    const uint16_t length = in.ReadU16();
    std::u16string text;
    for (uint16_t i = 0; i < length; ++i)
        text += static_cast<char16_t>(in.ReadU16());
    return text;
}

// True when the glyph's rectangle lies on a page of `count` pages of w by h pixels.
bool OnPage(const UnicodeGlyph& g, std::size_t count, int64_t w, int64_t h) {
    // The sums are widened to 64 bits because a caller's glyph may hold any int32_t: x 2147483647
    // plus width 1 would overflow an int. The far edge is exclusive, so on a 256-pixel page x 250
    // with width 6 fits and width 7 does not, while an empty glyph may sit at x 256.
    return g.page >= 0 && static_cast<std::size_t>(g.page) < count && g.x >= 0 && g.y >= 0 &&
           g.width >= 0 && g.height >= 0 && g.x + int64_t{g.width} <= w &&
           g.y + int64_t{g.height} <= h;
}

}  // namespace

// The order of the writes below is the format: ReadUnicodeFont takes the fields back in the same
// order, so a change to one side needs the same change to the other and a new VERSION.
void WriteUnicodeFont(const UnicodeFont& font, const std::shared_ptr<Stream>& stream) {
    // Everything is checked, and the record assembled in memory, before the first byte reaches
    // the stream: a refusal never leaves part of a record.
    const std::size_t count = font.pages.size();
    if (count == 0) Cannot("the font has no glyph pages");
    if (count > UNICODE_FONT_MAX_PAGES) {
        Cannot("the font has " + std::to_string(count) + " pages, over the limit of " +
               std::to_string(UNICODE_FONT_MAX_PAGES));
    }
    // Must come before the size checks, which dereference the pages.
    for (const auto& page : font.pages) {
        if (!page) Cannot("a glyph page is missing");
    }
    // The header has room for one width and height, so the first page sets the size and the others
    // must match it.
    const int w = font.pages[0]->width(), h = font.pages[0]->height();
    for (const auto& page : font.pages) {
        if (page->width() != w || page->height() != h) {
            Cannot("the glyph pages are not all " + std::to_string(w) + " by " + std::to_string(h) +
                   " pixels");
        }
    }
    if (w < 1 || h < 1 || w > UNICODE_FONT_MAX_PAGE || h > UNICODE_FONT_MAX_PAGE) {
        Cannot("the glyph pages are " + std::to_string(w) + " by " + std::to_string(h) +
               " pixels, over the limit of " + std::to_string(UNICODE_FONT_MAX_PAGE));
    }
    if (font.kerning.size() > MAX_KERNING) Cannot("the font has too many kerning pairs");
    // These checks also keep the 16-bit casts below from losing bits: page, position and size are
    // neither negative nor beyond the page limits.
    for (const auto& [code, g] : font.glyphs) {
        if (code > UNICODE_MAX) Cannot(CodePointName(code) + " is not a Unicode character");
        if (!OnPage(g, count, w, h)) Cannot("glyph " + CodePointName(code) + " is not on a page");
    }
    for (const auto& [pair, amount] : font.kerning) {
        if (pair.first > UNICODE_MAX || pair.second > UNICODE_MAX) {
            Cannot("a kerning pair holds a code point over U+10FFFF");
        }
    }

    auto record = std::make_shared<MemoryStream>();
    record->WriteU32(MAGIC);
    record->WriteU16(VERSION);
    record->WriteU16(static_cast<uint16_t>(count));
    record->WriteU16(static_cast<uint16_t>(w));
    record->WriteU16(static_cast<uint16_t>(h));
    record->WriteU32(static_cast<uint32_t>(font.glyphs.size()));
    record->WriteU32(static_cast<uint32_t>(font.kerning.size()));
    // Seven signed values with no range check, in the order of the reader's pointer list.
    for (const int32_t v : {font.size, font.line_height, font.base, font.top, font.descender,
                            font.padding, font.spacing}) {
        record->WriteI32(v);
    }
    WriteText(*record, font.name, "name");
    WriteText(*record, font.author, "author");
    // Each glyph takes 4 + 5 * 2 + 3 * 4 = 26 bytes. They go out in the container's own order,
    // which has to be strictly ascending by code, as the reader refuses anything else.
    for (const auto& [code, g] : font.glyphs) {
        record->WriteU32(static_cast<uint32_t>(code));
        for (const int32_t v : {g.page, g.x, g.y, g.width, g.height})
            record->WriteU16(static_cast<uint16_t>(v));
        // Offsets and advance are not bounded by the page and may be negative, hence the full
        // signed 32 bits.
        record->WriteI32(g.left);
        record->WriteI32(g.top);
        record->WriteI32(g.advance);
    }
    for (const auto& [pair, amount] : font.kerning) {
        record->WriteU32(static_cast<uint32_t>(pair.first));
        record->WriteU32(static_cast<uint32_t>(pair.second));
        record->WriteI32(amount);
    }
    // The PNGs follow one another with no length between them; the reader depends on each decode
    // stopping exactly where its image ends.
    for (const auto& page : font.pages) {
        CodecError error;
        if (!WritePNG(record, page, 9, &error)) {
            Cannot(std::string("a glyph page cannot be encoded (") + error.what() + ")");
        }
    }
    stream->WriteExact(record->data().data(), record->data().size());
}

// Checks the header before allocating anything, and returns a font only once the last page has
// been read. A max_pixels of 0 means the built-in limit alone.
std::shared_ptr<UnicodeFont> ReadUnicodeFont(const std::shared_ptr<Stream>& stream,
                                             uint64_t max_pixels) {
    if (stream->ReadU32() != MAGIC) throw UnicodeFontReadError("not a Unicode font record");
    const uint16_t version = stream->ReadU16();
    if (version != VERSION) {
        Refuse("its version is " + std::to_string(version) + "; this reader knows version " +
               std::to_string(VERSION));
    }
    const uint32_t count = stream->ReadU16();
    // Declarators are evaluated left to right, so the width is read before the height.
    const int w = stream->ReadU16(), h = stream->ReadU16();
    const uint32_t glyph_count = stream->ReadU32();
    const uint32_t kerning_count = stream->ReadU32();
    if (count < 1 || count > UNICODE_FONT_MAX_PAGES) {
        Refuse(std::to_string(count) + " glyph pages, not 1 to " +
               std::to_string(UNICODE_FONT_MAX_PAGES));
    }
    if (w < 1 || h < 1 || w > UNICODE_FONT_MAX_PAGE || h > UNICODE_FONT_MAX_PAGE) {
        Refuse("glyph pages of " + std::to_string(w) + " by " + std::to_string(h) +
               " pixels, not 1 to " + std::to_string(UNICODE_FONT_MAX_PAGE) + " each way");
    }
    // A caller can tighten the limit but not raise it.
    const uint64_t bound =
        max_pixels ? std::min(max_pixels, UNICODE_FONT_MAX_PIXELS) : UNICODE_FONT_MAX_PIXELS;
    // All three factors come from 16-bit fields, so the 64-bit product stays under 2^48 and cannot
    // wrap. Two pages of 1024 by 1024 make 2,097,152 pixels.
    const uint64_t pixels = uint64_t{count} * static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    if (pixels > bound) {
        Refuse(std::to_string(count) + " pages of " + std::to_string(w) + " by " +
               std::to_string(h) + " pixels, over the limit of " + std::to_string(bound) +
               " pixels");
    }
    // Codes must rise strictly, so there can be at most one glyph for each value from 0 to
    // UNICODE_MAX.
    if (glyph_count > UNICODE_MAX + 1) Refuse(std::to_string(glyph_count) + " glyphs");
    if (kerning_count > MAX_KERNING) Refuse(std::to_string(kerning_count) + " kerning pairs");

    auto font = std::make_shared<UnicodeFont>();
    for (int32_t* v : {&font->size, &font->line_height, &font->base, &font->top, &font->descender,
                       &font->padding, &font->spacing}) {
        *v = stream->ReadI32();
    }
    font->name = ReadText(*stream);
    font->author = ReadText(*stream);
    // Glyphs and pairs are read one at a time, so memory grows with the bytes actually there.
    int64_t previous = -1;
    for (uint32_t i = 0; i < glyph_count; ++i) {
        const uint32_t code = stream->ReadU32();
        if (code > UNICODE_MAX) Refuse(CodePointName(code) + " is not a Unicode character");
        // Starting from -1 in a signed type lets code 0 come first. Equality is refused too, so
        // after 65 a second 65 fails like a 64 would.
        if (int64_t{code} <= previous) Refuse("glyph " + CodePointName(code) + " is out of order");
        previous = code;
        UnicodeGlyph g;
        for (int32_t* v : {&g.page, &g.x, &g.y, &g.width, &g.height})
            *v = stream->ReadU16();
        g.left = stream->ReadI32();
        g.top = stream->ReadI32();
        g.advance = stream->ReadI32();
        // OnPage would catch this as well; testing it first gives a message that names the page.
        if (g.page >= static_cast<int32_t>(count)) {
            Refuse("glyph " + CodePointName(code) + " is on page " + std::to_string(g.page) +
                   " of " + std::to_string(count));
        }
        if (!OnPage(g, count, w, h)) {
            Refuse("glyph " + CodePointName(code) + " lies outside its " + std::to_string(w) +
                   " by " + std::to_string(h) + " page");
        }
        // Ascending codes make the end the right hint.
        font->glyphs.emplace_hint(font->glyphs.end(), static_cast<char32_t>(code), g);
    }
    // A flag is needed because even U+0000 with U+0000 is a valid first pair, leaving no lower
    // value to start from.
    bool first_pair = true;
    KerningPair previous_pair;
    for (uint32_t i = 0; i < kerning_count; ++i) {
        const char32_t first = stream->ReadU32(), second = stream->ReadU32();
        const int32_t amount = stream->ReadI32();
        if (first > UNICODE_MAX || second > UNICODE_MAX) {
            Refuse("a kerning pair holds a code point over U+10FFFF");
        }
        const KerningPair pair{first, second};
        if (!first_pair && pair <= previous_pair) {
            Refuse("kerning pair " + CodePointName(first) + " " + CodePointName(second) +
                   " is out of order");
        }
        first_pair = false;
        previous_pair = pair;
        font->kerning.emplace_hint(font->kerning.end(), pair, amount);
    }
    // Holds each decode to the size declared in the header, which the pixel total was checked
    // against.
    const PNGLimits limits{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0};
    for (uint32_t i = 0; i < count; ++i) {
        CodecError error;
        std::shared_ptr<PixelBuffer> page = ReadPNG(stream, limits, &error);
        if (!page) Refuse("glyph page " + std::to_string(i) + ": " + error.what());
        // The limits only cap the size, so a smaller page could still arrive here. Glyph
        // rectangles were checked against w by h: one ending at x 256 would run off a page 200
        // wide.
        if (page->width() != w || page->height() != h) {
            Refuse("glyph page " + std::to_string(i) + " is " + std::to_string(page->width()) +
                   " by " + std::to_string(page->height()) + " pixels, not " + std::to_string(w) +
                   " by " + std::to_string(h));
        }
        // Pages are kept in stream order, since a glyph's page number is an index into this list.
        font->pages.push_back(std::move(page));
    }
    return font;
}

}  // namespace tocklet
