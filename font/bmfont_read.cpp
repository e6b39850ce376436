/*
 * Turns a BMFont descriptor in text, XML or binary form, with its PNG pages, into a UnicodeFont.
 * Each of the three parsers reduces its form to the same stream of Element values handed to a
 * visitor, so the rules on what a font may hold stand once, in ReadBMFont. That function runs the
 * chosen parser twice, then fetches and decodes the pages through the caller's callback, and trims
 * padding last because that step looks at pixels. Numbers travel as text even from the binary
 * form, so Number checks them alike whatever the source. Faults found in the input leave through
 * Refuse as an exception, not as a half-filled font.
 */
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "tocklet/codec/png.h"
#include "tocklet/font/bmfont.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// Marked noreturn because callers go straight on to use what they have just checked, with no
// return or else after the call. It must keep throwing: were it to return, ParseBinary, for one,
// would read past the end of its data.
[[noreturn]] void Refuse(const std::string& why) {
    throw UnicodeFontReadError("not a usable BMFont descriptor: " + why);
}

// One element of the descriptor: its tag and those of its attributes the reader uses, as text.
// Attributes it does not use are passed over unstored, so that an element costs no more than the
// fields below, however many attributes its line holds.
struct Element {
    std::string tag;
    // Keyed by attribute name. The text and XML parsers assign through operator[], so when a line
    // repeats an attribute the last value stands.
    std::map<std::string, std::string> values;
};

// Whether the reader uses `key` of an element tagged `tag`.
bool Used(std::string_view tag, std::string_view key) {
    static constexpr std::string_view INFO[] = {"face", "size", "padding", "spacing"};
    static constexpr std::string_view COMMON[] = {"lineHeight", "base",    "scaleW",    "scaleH",
                                                  "pages",      "packed",  "alphaChnl", "redChnl",
                                                  "greenChnl",  "blueChnl"};
    static constexpr std::string_view PAGE[] = {"id", "file"};
    // A char's own chnl is left out on purpose of this list: the channel that holds the glyphs is
    // chosen once for the whole font, from the common element. An attribute that ReadBMFont is to
    // use must be added here first, or the text and XML parsers will drop it and Number will
    // quietly give the fallback.
    static constexpr std::string_view CHAR[] = {"id",      "x",       "y",        "width", "height",
                                                "xoffset", "yoffset", "xadvance", "page"};
    static constexpr std::string_view KERNING[] = {"first", "second", "amount"};
    // Generic and by reference, because the lists are arrays of different lengths and std::end
    // needs the array type itself, not a pointer to it.
    const auto in = [&](const auto& keys) {
        return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
    };
    if (tag == "info") return in(INFO);
    if (tag == "common") return in(COMMON);
    if (tag == "page") return in(PAGE);
    if (tag == "char") return in(CHAR);
    if (tag == "kerning") return in(KERNING);
    // Elements with other tags, such as chars or kernings, still reach the visitor, but with no
    // values; the visitors pass them over by tag.
    return false;
}

using Visit = std::function<void(const Element&)>;

// The number an attribute holds; `fallback` when it is absent. Refuses one that is not a whole
// number within 32 bits.
int64_t Number(const Element& e, const char* key, int64_t fallback) {
    const auto it = e.values.find(key);
    // Only an absent attribute takes the fallback. One that is present but empty goes on to
    // from_chars, which finds no digits, and is refused.
    if (it == e.values.end()) return fallback;
    const std::string& text = it->second;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Three ways to fail: no digits or more than 64 bits (ec), something left after the digits, as
    // in "12px" (end stops short), and a value outside 32 bits. The range test is what lets
    // ReadBMFont cast results to int32_t without loss. It also turns away a binary code point over
    // 2147483647 before the Unicode check sees it.
    if (ec != std::errc() || end != text.data() + text.size() || v < INT32_MIN || v > INT32_MAX) {
        Refuse(e.tag + " " + key + "=" + text + " is not a whole number");
    }
    return v;
}

// Tests for presence first, because Number alone cannot tell an absent attribute from one that
// equals the fallback. The 0 passed on is therefore never the answer for a missing key.
int64_t Required(const Element& e, const char* key) {
    if (!e.values.count(key)) Refuse(e.tag + " has no " + key);
    return Number(e, key, 0);
}

// The first number of a comma list ("1,1,1,1"), for padding and spacing.
int64_t First(const Element& e, const char* key) {
    const auto it = e.values.find(key);
    if (it == e.values.end()) return 0;
    // The piece before the comma is wrapped in an Element with the same tag, so that Number
    // applies its usual checks and its message still names the right element. "4,3,2,1" gives 4;
    // with no comma, find returns npos and substr keeps the whole value, which is the shape
    // ParseBinary supplies. The other numbers are not looked at, since the font holds one padding
    // and one spacing.
    Element one{e.tag, {{key, it->second.substr(0, it->second.find(','))}}};
    return Number(one, key, 0);
}

// The text form: one element per line, `tag key=value key="quoted value" ...`.
void ParseText(std::string_view text, const Visit& visit) {
    std::size_t line_no = 0;
    while (!text.empty()) {
        ++line_no;
        const std::size_t end = text.find('\n');
        // With no line end left, end is npos and substr takes all the rest, so a last line without
        // a newline is read like the others. The line after then empties text, which ends the
        // loop.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Files with CRLF line ends leave a carriage return here, which would otherwise become
        // part of the last value and make a number unreadable.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t i = 0;
        const auto skip = [&] {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
        };
        skip();
        // Blank lines are not visited, but they have been counted, so the line numbers in messages
        // match the file.
        if (i == line.size()) continue;
        Element e;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            e.tag += line[i++];
        while (true) {
            skip();
            if (i == line.size()) break;
            std::string key;
            while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
                key += line[i++];
            // The key must touch its equals sign: in "x = 5" the scan stops at the blank after x
            // and the line is refused. The same happens to a bare word with no value.
            if (i == line.size() || line[i] != '=') {
                Refuse("line " + std::to_string(line_no) + ": '" + key + "' has no value");
            }
            ++i;
            std::string value;
            if (i < line.size() && line[i] == '"') {
                // The form has no escapes, so the next quote closes the value, whatever comes
                // before it. Blanks and equals signs inside the quotes are kept.
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) {
                    Refuse("line " + std::to_string(line_no) + ": a quote is not closed");
                }
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                // An unquoted value may be empty: "charset= unicode=1" gives charset no
                // characters, and the next round starts at unicode.
                while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                    value += line[i++];
            }
            // The filter comes after the value has been scanned, because i has to move past unused
            // attributes as well.
            if (Used(e.tag, key)) e.values[key] = std::move(value);
        }
        visit(e);
    }
}

// XML text with its five entities and numeric references decoded.
std::string XmlText(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        // The search runs to the end of the value, so a bare ampersand takes everything up to the
        // next semicolon as its name and is refused as unknown, or as not closed when there is no
        // semicolon.
        const std::size_t semi = s.find(';', i);
        if (semi == std::string_view::npos) Refuse("an XML entity is not closed");
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            // "&#65;" and "&#x41;" both give the letter A: one character is cut off before decimal
            // digits, two before hexadecimal ones. A reference with no digits, "&#x;", fails in
            // from_chars and is refused.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t c = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
            if (ec != std::errc() || end != digits.data() + digits.size() || c > UNICODE_MAX) {
                Refuse("the XML reference &" + std::string(name) + "; is not a character");
            }
            std::u16string unit;
            // TextToUtf8 is given UTF-16, so a character above U+FFFF must be split into two
            // surrogates. For U+1F600, taking off 0x10000 leaves 0xF600; its upper bits, 0x3D,
            // give 0xD83D and its low ten bits, 0x200, give 0xDE00.
            if (c > 0xFFFF) {
                unit += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                unit += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit += static_cast<char16_t>(c);
            }
            out += TextToUtf8(unit);
        } else {
            Refuse("unknown XML entity &" + std::string(name) + ";");
        }
        // Left on the semicolon; the loop's own increment steps past it.
        i = semi;
    }
    return out;
}

// The XML form: every element with its attributes, in order; text between elements, comments
// and declarations are skipped.
void ParseXml(std::string_view xml, const Visit& visit) {
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        // Comments are tested before the general case for "!", which stops at the first ">". A
        // comment may hold that character, or whole tags that must not be read as elements.
        if (xml.substr(i, 4) == "<!--") {
            const std::size_t end = xml.find("-->", i);
            if (end == std::string_view::npos) Refuse("an XML comment is not closed");
            i = end + 3;
            continue;
        }
        // Closing tags, the XML declaration and other declarations carry nothing the reader needs.
        // i is left on the ">", and the next search for "<" goes on from there.
        if (i + 1 < xml.size() && (xml[i + 1] == '?' || xml[i + 1] == '/' || xml[i + 1] == '!')) {
            i = xml.find('>', i);
            if (i == std::string_view::npos) Refuse("an XML tag is not closed");
            continue;
        }
        ++i;
        Element e;
        // Stops at "/" too, so that "<page/>" gives the tag page.
        while (i < xml.size() && !std::isspace(static_cast<unsigned char>(xml[i])) &&
               xml[i] != '>' && xml[i] != '/') {
            e.tag += xml[i++];
        }
        while (true) {
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i])))
                ++i;
            if (i >= xml.size()) Refuse("the XML element <" + e.tag + "> is not closed");
            // Either character ends the attributes. What follows a "/" is not checked: i stays
            // here and the outer loop looks for the next "<".
            if (xml[i] == '>' || xml[i] == '/') break;
            std::string key;
            while (i < xml.size() && xml[i] != '=' &&
                   !std::isspace(static_cast<unsigned char>(xml[i])) && xml[i] != '>') {
                key += xml[i++];
            }
            // Unlike the text form, XML allows white space on both sides of the equals sign.
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i])))
                ++i;
            if (i >= xml.size() || xml[i] != '=')
                Refuse("<" + e.tag + "> " + key + " has no value");
            ++i;
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i])))
                ++i;
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) {
                Refuse("<" + e.tag + "> " + key + " is not quoted");
            }
            const char quote = xml[i];
            // Only the kind of quote that opened the value closes it, so a value in double quotes
            // may hold an apostrophe and the other way round.
            const std::size_t close = xml.find(quote, i + 1);
            if (close == std::string_view::npos)
                Refuse("<" + e.tag + "> " + key + " is not closed");
            // Entities are decoded only in attributes the reader uses, so an unknown entity in any
            // other attribute does not refuse the font.
            if (Used(e.tag, key)) e.values[key] = XmlText(xml.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        // Called as soon as the opening tag is read. Nesting is not tracked: a pages element is
        // visited before the page elements in it, and each is known by its tag alone.
        visit(e);
    }
}

// Little-endian fields of the binary form.
class Bytes {
  public:
    // Narrows the view to one block, so that no read can run on into the next. It holds only views
    // and pointers: the descriptor must outlive it, and so must block, for which ParseBinary
    // passes literals. ParseBinary has already checked that the block fits in the data.
    Bytes(std::string_view data, std::size_t at, std::size_t size, const char* block)
        : data_(data.substr(at, size)), block_(block) {}
    // Takes n bytes, at most eight, lowest first: 2C 01 gives 0x012C, which is 300. The length is
    // checked before any byte is read, and pos_ moves only on success.
    uint64_t U(int n) {
        if (pos_ + static_cast<std::size_t>(n) > data_.size()) {
            Refuse(std::string("the ") + block_ + " block is cut short");
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t{static_cast<unsigned char>(data_[pos_ + i])} << (8 * i);
        pos_ += static_cast<std::size_t>(n);
        return v;
    }
    // Goes through uint16_t so that the top bit becomes the sign: FE FF reads as 65534 and comes
    // out as -2. Offsets, advances, kerning amounts and the font size need this.
    int64_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U(2))); }
    // Reads up to a NUL, which must lie within this block, and moves past it. Even an empty name
    // moves pos_ by one, so a loop over names until Done comes to an end.
    std::string Text() {
        const std::size_t end = data_.find('\0', pos_);
        if (end == std::string_view::npos)
            Refuse(std::string("a name in the ") + block_ + " block is not ended");
        std::string s(data_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return s;
    }
    bool Done() const { return pos_ >= data_.size(); }

  private:
    std::string_view data_;
    const char* block_;
    std::size_t pos_ = 0;
};

// Expects data to begin with the three letters that ReadBMFont has already matched, so only the
// version byte after them is checked here. Each block is turned into the elements the text form
// would give for it, with numbers written out as decimal text.
void ParseBinary(std::string_view data, const Visit& visit) {
    if (data.size() < 4 || static_cast<unsigned char>(data[3]) != 3) {
        Refuse("binary version " +
               std::to_string(data.size() < 4 ? 0 : static_cast<unsigned char>(data[3])) +
               "; this reader knows version 3");
    }
    std::size_t at = 4;
    const auto n = [](int64_t v) { return std::to_string(v); };
    while (at < data.size()) {
        // A block header is one byte of type and four of size, the size not counting the header
        // itself.
        if (data.size() - at < 5) Refuse("a block header is cut short");
        const int type = static_cast<unsigned char>(data[at]);
        uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= uint64_t{static_cast<unsigned char>(data[at + 1 + i])} << (8 * i);
        at += 5;
        // Compared with what remains rather than by adding size to at, so a huge size cannot wrap
        // round and pass.
        if (size > data.size() - at) Refuse("block " + n(type) + " is cut short");
        if (type == 1) {
            Bytes b(data, at, size, "info");
            Element e{"info", {}};
            // From here the order of reads is the layout of the block. A field that is not wanted
            // must still be read, or everything after it would shift.
            e.values["size"] = n(b.I16());
            b.U(1);  // bit field
            b.U(1);  // charset
            b.U(2);  // stretchH
            b.U(1);  // aa
            e.values["padding"] = n(static_cast<int64_t>(b.U(1)));
            // The other three sides of the padding; as in First, only the first number counts.
            b.U(3);
            e.values["spacing"] = n(static_cast<int64_t>(b.U(1)));
            b.U(1);
            b.U(1);  // outline
            e.values["face"] = b.Text();
            visit(e);
        } else if (type == 2) {
            Bytes b(data, at, size, "common");
            Element e{"common", {}};
            for (const char* key : {"lineHeight", "base", "scaleW", "scaleH", "pages"})
                e.values[key] = n(static_cast<int64_t>(b.U(2)));
            e.values["packed"] = n(static_cast<int64_t>(b.U(1) & 1));
            for (const char* key : {"alphaChnl", "redChnl", "greenChnl", "blueChnl"})
                if (!b.Done()) e.values[key] = n(static_cast<int64_t>(b.U(1)));
            visit(e);
        } else if (type == 3) {
            Bytes b(data, at, size, "pages");
            // The binary form stores no page ids: a page's place in the list is its id.
            for (int id = 0; !b.Done(); ++id)
                visit({"page", {{"id", n(id)}, {"file", b.Text()}}});
        } else if (type == 4) {
            // A char takes 20 bytes: 4 for the id, 8 for the rectangle, 6 for offsets and advance,
            // and 1 each for page and channel. With this check, Done turns true exactly at the end
            // of a char and never in the middle of one.
            if (size % 20 != 0) Refuse("the chars block is not a whole number of chars");
            Bytes b(data, at, size, "chars");
            while (!b.Done()) {
                Element e{"char", {}};
                e.values["id"] = n(static_cast<int64_t>(b.U(4)));
                for (const char* key : {"x", "y", "width", "height"})
                    e.values[key] = n(static_cast<int64_t>(b.U(2)));
                for (const char* key : {"xoffset", "yoffset", "xadvance"})
                    e.values[key] = n(b.I16());
                e.values["page"] = n(static_cast<int64_t>(b.U(1)));
                b.U(1);  // chnl
                visit(e);
            }
        } else if (type == 5) {
            // A pair takes 10 bytes: two code points of 4 and a signed amount of 2.
            if (size % 10 != 0) Refuse("the kerning block is not a whole number of pairs");
            Bytes b(data, at, size, "kerning");
            while (!b.Done()) {
                Element e{"kerning", {}};
                e.values["first"] = n(static_cast<int64_t>(b.U(4)));
                e.values["second"] = n(static_cast<int64_t>(b.U(4)));
                e.values["amount"] = n(b.I16());
                visit(e);
            }
        } else {
            // The size would allow a block of unknown type to be skipped, but it is refused, so a
            // new type needs a branch here.
            Refuse("unknown block type " + n(type));
        }
        // Moves by the size in the header, not by what was read, so extra bytes at the end of an
        // info or common block are passed over.
        at += size;
    }
}

}  // namespace

// A generous size for the PNG file of one page, handed to read_page. It counts a filter byte per
// row and 8 bytes per pixel, the widest a PNG pixel gets, then adds a 32nd and 1 MiB for what the
// format wraps around them. For 256 by 256 that is 524544 + 16392 + 1048576 = 1589512 bytes.
// Negative sides count as 0.
uint64_t BMFontPageBytes(int64_t width, int64_t height) {
    const uint64_t raw = static_cast<uint64_t>(std::max<int64_t>(height, 0)) *
                         (1 + 8 * static_cast<uint64_t>(std::max<int64_t>(width, 0)));
    return raw + raw / 32 + (uint64_t{1} << 20);
}

// A guess from the first bytes only; nothing is parsed, and ReadBMFont does not call it. It is
// narrower than the reader, which takes as text whatever is neither binary nor starts with "<".
bool LooksLikeBMFont(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // These two forms must start at the very first byte after a byte order mark; only XML may have
    // white space before it. The blank after info keeps out longer words that begin the same way.
    if (bytes.starts_with("BMF") || bytes.starts_with("info ")) return true;
    while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front())))
        bytes.remove_prefix(1);
    if (bytes.starts_with("<?xml")) {
        const std::size_t end = bytes.find("?>");
        if (end == std::string_view::npos) return false;
        bytes.remove_prefix(end + 2);
        while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front())))
            bytes.remove_prefix(1);
    }
    // The character after the name is tested too, so that a root element such as fontconfig does
    // not match. A comment between the declaration and the root also gives false.
    return bytes.starts_with("<font>") || bytes.starts_with("<font ");
}

// Returns a complete font or throws. read_page gets the file name just as the descriptor spells it
// and a size from BMFontPageBytes; it is called once per page in id order, and only after the
// whole descriptor has been accepted. A max_pixels of 0 means the built-in limit, and any other
// value can only lower that limit.
std::shared_ptr<UnicodeFont> ReadBMFont(
    std::string_view descriptor,
    const std::function<std::vector<uint8_t>(const std::string&, uint64_t)>& read_page,
    uint64_t max_pixels) {
    std::string_view body = descriptor;
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    // Used to recognise and parse XML alone. The text parser gets body instead, so that leading
    // blank lines still count in its line numbers.
    std::string_view trimmed = body;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
        trimmed.remove_prefix(1);
    if (descriptor.size() > BMFONT_MAX_DESCRIPTOR_BYTES) {
        Refuse("it is over the limit of " + std::to_string(BMFONT_MAX_DESCRIPTOR_BYTES) + " bytes");
    }
    // The descriptor is parsed twice, each element handed on as it is read: once for the blocks
    // every char depends on, wherever they stand, then for the chars and kerning pairs. Nothing
    // of it is held but what the font keeps.
    const auto parse = [&](const Visit& visit) {
        if (body.starts_with("BMF")) {
            ParseBinary(body, visit);
        } else if (trimmed.starts_with("<")) {
            ParseXml(trimmed, visit);
        } else {
            ParseText(body, visit);
        }
    };
    std::optional<Element> info, common;
    std::map<int64_t, std::string> page_files;
    parse([&](const Element& e) {
        // The first info and the first common element win and later ones are ignored, whereas a
        // page id given twice keeps the last file.
        if (e.tag == "info" && !info) info = e;
        if (e.tag == "common" && !common) common = e;
        if (e.tag == "page") {
            const int64_t id = Required(e, "id");
            if (id < 0 || id >= UNICODE_FONT_MAX_PAGES) {
                Refuse("page " + std::to_string(id) + " is not 0 to " +
                       std::to_string(UNICODE_FONT_MAX_PAGES - 1));
            }
            if (!e.values.count("file")) Refuse("page " + std::to_string(id) + " has no file");
            page_files[id] = e.values.at("file");
        }
    });
    if (!common) Refuse("it has no common block");
    if (Number(*common, "packed", 0) != 0) {
        Refuse("its glyphs are packed into colour channels, which this reader does not take apart");
    }
    const int64_t w = Required(*common, "scaleW"), h = Required(*common, "scaleH");
    // When the count is absent, the number of distinct ids seen stands in for it.
    const int64_t count = Number(*common, "pages", static_cast<int64_t>(page_files.size()));
    if (w < 1 || h < 1 || w > UNICODE_FONT_MAX_PAGE || h > UNICODE_FONT_MAX_PAGE) {
        Refuse("pages of " + std::to_string(w) + " by " + std::to_string(h) + " pixels, not 1 to " +
               std::to_string(UNICODE_FONT_MAX_PAGE) + " each way");
    }
    if (count < 1 || count > UNICODE_FONT_MAX_PAGES) {
        Refuse(std::to_string(count) + " pages, not 1 to " +
               std::to_string(UNICODE_FONT_MAX_PAGES));
    }
    const uint64_t bound =
        max_pixels ? std::min(max_pixels, UNICODE_FONT_MAX_PIXELS) : UNICODE_FONT_MAX_PIXELS;
    // Comes after the checks on each factor, which keep the product small, and before any page is
    // fetched, so an oversized font is refused at no cost in pixels. The limit is on all pages
    // together: 4 pages of 1024 by 1024 count as 4194304.
    if (static_cast<uint64_t>(count * w * h) > bound) {
        Refuse(std::to_string(count) + " pages of " + std::to_string(w) + " by " +
               std::to_string(h) + " pixels, over the limit of " + std::to_string(bound) +
               " pixels");
    }
    // The ids must run from 0 without a gap, since they become indexes into font->pages. Two pages
    // with ids 0 and 2 are refused for lacking page 1. Ids at or above count are not loaded.
    for (int64_t id = 0; id < count; ++id) {
        if (!page_files.count(id)) Refuse("page " + std::to_string(id) + " is not named");
    }

    auto font = std::make_shared<UnicodeFont>();
    // The info element is optional; without it these four fields keep the defaults of UnicodeFont.
    if (info) {
        font->name = Utf8ToText(info->values.count("face") ? info->values.at("face") : "unnamed");
        // A descriptor may give the size as a negative number; -32 is kept as 32.
        font->size = static_cast<int32_t>(std::abs(Number(*info, "size", 0)));
        font->padding = static_cast<int32_t>(First(*info, "padding"));
        font->spacing = static_cast<int32_t>(First(*info, "spacing"));
    }
    font->line_height = static_cast<int32_t>(Required(*common, "lineHeight"));
    font->base = static_cast<int32_t>(Required(*common, "base"));
    // The part of the line below the baseline: a line height of 40 with a base of 32 gives 8. A
    // base below the line's end gives 0, not a negative depth.
    font->descender = std::max(0, font->line_height - font->base);
    std::vector<char32_t> glyph_pages;  // the chars with pixels, whose padding is looked at below
    std::size_t chars = 0, kernings = 0;
    parse([&](const Element& e) {
        if (e.tag == "char") {
            // Counted before anything is stored, and repeated ids count as well, so the limit
            // bounds the work and not just the size of the map.
            if (++chars > BMFONT_MAX_CHARS) {
                Refuse("it holds more than " + std::to_string(BMFONT_MAX_CHARS) + " chars");
            }
            const int64_t id = Required(e, "id");
            const std::string which = "char " + std::to_string(id);
            if (id < 0 || id > UNICODE_MAX) Refuse(which + " is not a Unicode character");
            UnicodeGlyph g;
            g.x = static_cast<int32_t>(Number(e, "x", 0));
            g.y = static_cast<int32_t>(Number(e, "y", 0));
            g.width = static_cast<int32_t>(Number(e, "width", 0));
            g.height = static_cast<int32_t>(Number(e, "height", 0));
            g.left = static_cast<int32_t>(Number(e, "xoffset", 0));
            // BMFont measures yoffset down from the top of the line, the font measures top up from
            // the baseline. With a base of 32, a yoffset of 5 gives 27. This is why base must be
            // known from the first pass, wherever the common element stands.
            g.top = static_cast<int32_t>(int64_t{font->base} - Number(e, "yoffset", 0));
            g.advance = static_cast<int32_t>(Number(e, "xadvance", 0));
            g.page = static_cast<int32_t>(Number(e, "page", 0));
            // A char with no pixels, such as a space, keeps its offsets and advance. Its position
            // and page are cleared before the checks below, so that leftover values there do not
            // refuse the font.
            if (g.width == 0 || g.height == 0) {
                g.x = g.y = g.width = g.height = g.page = 0;
            } else if (g.page < 0 || g.page >= count) {
                Refuse(which + " is on page " + std::to_string(g.page) + " of " +
                       std::to_string(count));
            } else if (g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 ||
                       g.x + int64_t{g.width} > w || g.y + int64_t{g.height} > h) {
                Refuse(which + " lies outside its " + std::to_string(w) + " by " +
                       std::to_string(h) + " page");
            }
            glyph_pages.push_back(static_cast<char32_t>(id));
            font->glyphs[static_cast<char32_t>(id)] = g;
        } else if (e.tag == "kerning") {
            if (++kernings > BMFONT_MAX_KERNINGS) {
                Refuse("it holds more than " + std::to_string(BMFONT_MAX_KERNINGS) +
                       " kerning pairs");
            }
            const int64_t first = Required(e, "first"), second = Required(e, "second");
            if (first < 0 || first > UNICODE_MAX || second < 0 || second > UNICODE_MAX) {
                Refuse("a kerning pair holds a code point over U+10FFFF");
            }
            const int64_t amount = Required(e, "amount");
            // A pair of zero changes nothing in the layout, so it takes no room in the map. It has
            // still been counted and checked.
            if (amount != 0) {
                font->kerning[{static_cast<char32_t>(first), static_cast<char32_t>(second)}] =
                    static_cast<int32_t>(amount);
            }
        }
    });
    // Which channel of the pages holds the glyphs: 0 (glyph) or 2 (glyph and outline) says it
    // does; 1 (outline), 3 (zero) and 4 (one) that it does not. Alpha is taken as it stands, with
    // the pages' colours, when it holds them and the pages have it; otherwise the first colour
    // channel that holds them gives the coverage, in white.
    const auto holds_glyphs = [&](const char* key) {
        // A missing key reads as 0, so a descriptor that says nothing about channels is taken to
        // hold its glyphs in all of them.
        const int64_t v = Number(*common, key, 0);
        return v == 0 || v == 2;
    };
    const bool alpha_glyphs = holds_glyphs("alphaChnl");
    int colour_shift = -1;  // of the colour channel in an ARGB pixel; -1 for none
    if (holds_glyphs("redChnl")) {
        colour_shift = 16;
    } else if (holds_glyphs("greenChnl")) {
        colour_shift = 8;
    } else if (holds_glyphs("blueChnl")) {
        colour_shift = 0;
    }
    if (!alpha_glyphs && colour_shift < 0) {
        Refuse("no channel of its pages holds glyph data (alphaChnl=" +
               std::to_string(Number(*common, "alphaChnl", 0)) +
               " redChnl=" + std::to_string(Number(*common, "redChnl", 0)) +
               " greenChnl=" + std::to_string(Number(*common, "greenChnl", 0)) +
               " blueChnl=" + std::to_string(Number(*common, "blueChnl", 0)) + ")");
    }
    const PNGLimits limits{static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0};
    for (int64_t id = 0; id < count; ++id) {
        const std::string& file = page_files[id];
        std::vector<uint8_t> bytes;
        try {
            bytes = read_page(file, BMFontPageBytes(w, h));
        } catch (const std::exception& e) {
            Refuse("page " + std::to_string(id) + " (" + file + "): " + e.what());
        }
        CodecError error;
        std::shared_ptr<PixelBuffer> page;
        try {
            page = ReadPNG(std::make_shared<MemoryStream>(std::move(bytes)), limits, &error);
        } catch (const StreamReadError& e) {
            Refuse("page " + std::to_string(id) + " (" + file + ") is cut short");
        }
        if (!page) Refuse("page " + std::to_string(id) + " (" + file + "): " + error.what());
        // Must match exactly: the glyph rectangles were checked against scaleW and scaleH, and the
        // loops below read pixels on the strength of that.
        if (page->width() != w || page->height() != h) {
            Refuse("page " + std::to_string(id) + " (" + file + ") is " +
                   std::to_string(page->width()) + " by " + std::to_string(page->height()) +
                   " pixels, not scaleW by scaleH, " + std::to_string(w) + " by " +
                   std::to_string(h));
        }
        // Decided page by page. When alpha is said to hold glyphs but this page has none, a colour
        // channel is used if one qualifies; colour_shift below 0 here means that alpha was the
        // only one named.
        if (!(alpha_glyphs && HasAlpha(page->format()))) {
            if (colour_shift < 0) {
                Refuse("page " + std::to_string(id) + " (" + file +
                       ") has no alpha channel, the only one said to hold glyph data");
            }
            auto coverage = PixelBuffer::Create(page->width(), page->height(), PixelFormat::RGBA32);
            for (int y = 0; y < page->height(); ++y) {
                for (int x = 0; x < page->width(); ++x) {
                    // With red chosen the shift is 16: a pixel of 0xFF804020 gives 0x80, stored as
                    // 0x80FFFFFF, white at half coverage. The page's old alpha is dropped.
                    const uint32_t v = (page->GetPixel(x, y) >> colour_shift) & 0xFFu;
                    coverage->SetPixel(x, y, (v << 24) | 0xFFFFFFu);
                }
            }
            page = std::move(coverage);
        }
        // Pages go in by rising id, which is what makes g.page a valid index into the vector.
        font->pages.push_back(std::move(page));
    }
    // A char's image holds the padding around its glyph. Where that ring is wholly transparent
    // it is taken off, so the glyph is the rectangle its pixels fill, as an import makes it;
    // where it holds pixels (an effect painted into the padding), the image is kept whole.
    const int pad = std::max(0, font->padding);
    for (const char32_t code : glyph_pages) {
        UnicodeGlyph& g = font->glyphs[code];
        // A glyph no larger than the padding on both sides would have nothing left inside the
        // ring, so it stays as it is. Chars without pixels drop out here too.
        if (pad == 0 || g.width <= 2 * pad || g.height <= 2 * pad) continue;
        const PixelBuffer& page = *font->pages[static_cast<std::size_t>(g.page)];
        bool clear = true;
        // The break below leaves only the inner loop; the test of clear in this condition ends the
        // outer one.
        for (int k = 0; k < g.height && clear; ++k) {
            for (int j = 0; j < g.width; ++j) {
                // For a 10 by 12 image with a pad of 2, the ring is columns 0, 1, 8 and 9 and rows
                // 0, 1, 10 and 11, around a 6 by 8 inside.
                const bool ring = k < pad || j < pad || k >= g.height - pad || j >= g.width - pad;
                if (ring && (page.GetPixel(g.x + j, g.y + k) >> 24) != 0) {
                    clear = false;
                    break;
                }
            }
        }
        if (!clear) continue;
        // The six changes belong together and keep each pixel at its place relative to the pen.
        // With a pad of 2, x 8, width 12, left -1 and top 29 become x 10, width 8, left 1 and top
        // 27; top falls because it is measured upwards. The advance does not change.
        g.x += pad;
        g.y += pad;
        g.width -= 2 * pad;
        g.height -= 2 * pad;
        g.left += pad;
        g.top -= pad;
    }
    return font;
}

}  // namespace tocklet
