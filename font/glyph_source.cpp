/*
 * Turns a text drawing of a font into a Font, and on request into the bytes of its record. The
 * parser makes one forward pass over the text: settings fill a sheet description, each glyph block
 * adds one cell of pixels to it, and at the end the description goes to the sheet builder. The
 * cell size has to be known before the first glyph, and no setting may follow one, so all the
 * cells share one size. Any mistake throws at once with the current line number, and no partial
 * font is returned.
 */
#include "tocklet/font/glyph_source.h"

#include <charconv>
#include <optional>
#include <string>

#include "tocklet/font/sheet_builder.h"
#include "tocklet/platform/stream.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

constexpr uint32_t INK = 0xFFFFFFFFu;
// Keeps the two limits in step: raising the source limit past what a glyph cell may be stops the
// build here rather than failing on some fonts later.
static_assert(GLYPH_SOURCE_MAX_CELL <= MAX_GLYPH_CELL);

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped at the end only, which lets files with CRLF line ends parse
    // like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view& s) {
    // With nothing left this returns an empty word, which the callers' number and keyword checks
    // reject. The remainder is trimmed too, so an empty remainder means that nothing but blanks
    // followed.
    s = Trim(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string_view word = s.substr(0, end);
    s = Trim(s.substr(end));
    return word;
}

std::optional<int> ParseInt(std::string_view word) {
    int value = 0;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // std::from_chars does not take a leading plus sign, so it is skipped here.
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole word must be used up: "12" gives 12, while "12x", an empty word and a number too
    // large for int give no value.
    if (word.empty() || ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::string CharLabel(int code) {
    if (code > 32 && code < 127 && code != '\'') return "'" + std::string(1, char(code)) + "'";
    return std::to_string(code);
}

// Good for one run, since the read position and the description are not reset. It keeps only a
// view of the source, whose text must stay alive until Run returns.
class Parser {
  public:
    explicit Parser(std::string_view source) : source_(source) {}

    std::shared_ptr<Font> Run() {
        while (NextLine()) {
            std::string_view rest = Trim(line_);
            if (rest.empty() || rest.starts_with("//")) continue;
            const std::string_view key = NextWord(rest);
            if (key == "char") {
                ReadGlyph(rest);
            } else if (seen_glyph_) {
                Fail("unexpected line after the glyphs began: " + std::string(key));
            } else {
                ReadSetting(key, rest);
            }
        }
        // A cell width of 0 can only mean that no cell line was read, because Number refuses 0.
        if (description_.cell_width == 0) Fail("no 'cell WIDTH HEIGHT' line");
        return BuildFont(description_);
    }

  private:
    bool NextLine() {
        if (pos_ >= source_.size()) return false;
        const std::size_t end = source_.find('\n', pos_);
        const std::size_t stop = end == std::string_view::npos ? source_.size() : end;
        line_ = source_.substr(pos_, stop - pos_);
        // Steps over the newline, or one past the end after an unterminated last line, which the
        // >= test above allows for. Thus "a\n" and "a" both give one line.
        pos_ = stop + 1;
        ++line_number_;
        return true;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw GlyphSourceError("line " + std::to_string(line_number_) + ": " + what);
    }
    [[noreturn]] void FailGlyph(int code, const std::string& what) const {
        Fail("character " + CharLabel(code) + ": " + what);
    }

    int Number(std::string_view word, std::string_view what, int lo, int hi) const {
        const std::optional<int> v = ParseInt(word);
        if (!v || *v < lo || *v > hi) {
            Fail(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", not '" + std::string(word) + "'");
        }
        return *v;
    }

    std::u16string Label(std::string_view key, std::string_view text) const {
        for (const char ch : text) {
            // Bytes above 127 are refused whether char is signed or not: they are either negative,
            // so below 32, or above 126.
            if (ch < 32 || ch > 126) Fail(std::string(key) + " must be printable ASCII");
        }
        return BytesToText(text);
    }

    void ReadSetting(std::string_view key, std::string_view rest) {
        constexpr int BIG = GLYPH_SOURCE_MAX_METRIC;
        if (key == "name") {
            description_.name = Label(key, rest);
        } else if (key == "author") {
            description_.author = Label(key, rest);
        } else if (key == "cell") {
            // Read in two statements so that the width is surely taken from the line before the
            // height.
            description_.cell_width =
                Number(NextWord(rest), "cell width", 1, GLYPH_SOURCE_MAX_CELL);
            description_.cell_height =
                Number(NextWord(rest), "cell height", 1, GLYPH_SOURCE_MAX_CELL);
            if (!rest.empty()) Fail("'cell' takes a width and a height");
        } else if (key == "charh" || key == "maxw" || key == "base" || key == "top" ||
                   key == "hspacing" || key == "vspacing") {
            const int v = Number(NextWord(rest), key, -BIG, BIG);
            if (!rest.empty()) Fail("'" + std::string(key) + "' takes one number");
            if (key == "charh") description_.charh = v;
            if (key == "maxw") description_.maxw = v;
            if (key == "base") description_.base = v;
            if (key == "top") description_.top = v;
            if (key == "hspacing") description_.hspacing = v;
            if (key == "vspacing") description_.vspacing = v;
        } else {
            Fail("unknown setting '" + std::string(key) + "'");
        }
    }

    // `rest` is what follows "char": 'X' width N, or CODE width N.
    void ReadGlyph(std::string_view rest) {
        const int cell_w = description_.cell_width, cell_h = description_.cell_height;
        if (cell_w == 0) Fail("'cell WIDTH HEIGHT' must come before the first character");
        seen_glyph_ = true;
        int code = 0;
        // Matched by position, not by NextWord, which would split the quoted space ' ' at its
        // blank. It also accepts ''' as the quote character, code 39.
        if (rest.size() >= 3 && rest[0] == '\'' && rest[2] == '\'') {
            code = static_cast<unsigned char>(rest[1]);
            if (code < 32 || code > 126) Fail("a quoted character must be printable ASCII");
            rest = Trim(rest.substr(3));
        } else {
            code = Number(NextWord(rest), "a character code", 0, 255);
        }
        if (NextWord(rest) != "width") FailGlyph(code, "expected 'width N' after the character");
        // Uses ParseInt rather than Number so that the message can name the character.
        const std::optional<int> width = ParseInt(NextWord(rest));
        if (!width || *width < 0 || *width > 255) {
            FailGlyph(code, "width must be a whole number from 0 to 255");
        }
        if (!rest.empty()) FailGlyph(code, "unexpected text after the width");
        if (defined_[code]) FailGlyph(code, "defined twice");

        // The block's rows are the whole cell: '#' opaque white, '.' left transparent.
        auto pixels = PixelBuffer::Create(cell_w, cell_h, PixelFormat::RGBA32);
        // Rows are taken straight from NextLine, so the skipping of blank and comment lines in Run
        // does not apply inside a block: a blank line here is a row of 0 columns and fails.
        for (int k = 0; k < cell_h; ++k) {
            if (!NextLine()) {
                // Moves the number to the line where the missing row should have been, as NextLine
                // does not count when it finds the end.
                ++line_number_;
                FailGlyph(code, "the source ends after " + std::to_string(k) + " of " +
                                    std::to_string(cell_h) + " rows");
            }
            const std::string_view row = Trim(line_);
            if (static_cast<int>(row.size()) != cell_w) {
                FailGlyph(code, "row has " + std::to_string(row.size()) + " columns, expected " +
                                    std::to_string(cell_w));
            }
            for (int j = 0; j < cell_w; ++j) {
                const char ch = row[static_cast<std::size_t>(j)];
                if (ch != '#' && ch != '.') {
                    FailGlyph(code, std::string("row holds '") + ch + "'; use '#' and '.'");
                }
                if (ch == '#') pixels->SetPixel(j, k, INK);
            }
        }
        defined_[code] = true;
        description_.glyphs[code] = {std::move(pixels), 0, 0, *width};
    }

    std::string_view source_;
    std::size_t pos_ = 0;
    std::string_view line_;
    int line_number_ = 0;
    bool seen_glyph_ = false;
    SheetFont description_;
    // Indexed by code, which both ways of writing a character hold within 0 to 255.
    bool defined_[256] = {};
};

}  // namespace

std::shared_ptr<Font> ParseGlyphSource(std::string_view source) {
    return Parser(source).Run();
}

std::vector<uint8_t> BuildFontRecord(std::string_view source) {
    const std::shared_ptr<Font> font = ParseGlyphSource(source);
    auto stream = std::make_shared<MemoryStream>();
    font->Write(stream);
    return stream->data();
}

}  // namespace tocklet
