/*
 * Turns a format name or an output path into a row of one constant table, whose function pointer
 * writes a UnicodeFont as file bytes. A caller finds a row by name or by extension, then calls its
 * write with the font and a stem such as PathStem returns. The two Tocklet records are written
 * here through a MemoryStream and ignore the stem.
 */
#include "tocklet/font/font_format.h"

#include "tocklet/font/bmfont.h"
#include "tocklet/font/one_bit_font.h"

#include <algorithm>
#include <cctype>

namespace tocklet {

namespace {

std::vector<uint8_t> Bytes(const std::shared_ptr<MemoryStream>& stream) {
    return stream->data();
}

// The .ift record: the font as a Font of 256 codes.
FontFiles WriteIft(const UnicodeFont& font, std::string_view) {
    const std::shared_ptr<Font> converted = ToFont(font);
    auto stream = std::make_shared<MemoryStream>();
    try {
        converted->Write(stream);
    } catch (const FontWriteError& e) {
        // FontFormat::write promises UnicodeFontWriteError, so the record's own error is rethrown
        // as that type with its text kept.
        throw UnicodeFontWriteError(e.what());
    }
    return {Bytes(stream), {}};
}

FontFiles WriteUft(const UnicodeFont& font, std::string_view) {
    auto stream = std::make_shared<MemoryStream>();
    WriteUnicodeFont(font, stream);
    return {Bytes(stream), {}};
}

// Both lookups return the first match, so a name or extension used twice would hide the later row.
const FontFormat FORMATS[] = {
    {"ift", ".ift", "Tocklet's font record of 256 codes (U+0000..U+00FF only)", false, WriteIft},
    {"uft", ".uft", "Tocklet's Unicode font record, pages and kerning inside", false, WriteUft},
    {"fnt-text", ".fnt", "BMFont text descriptor, pages as STEM_N.png", true, WriteBMFontText},
    {"fnt-xml", ".xml", "BMFont XML descriptor, pages as STEM_N.png", true, WriteBMFontXml},
    {"fnt-binary", nullptr, "BMFont binary descriptor (version 3), pages as STEM_N.png", true,
     WriteBMFontBinary},
    {"json", ".json", "BMFont fields in JSON, pages as STEM_N.png", true, WriteBMFontJson},
    {"gfx", ".h", "Adafruit GFX font header, one bit a pixel (U+0000..U+FFFF)", false,
     WriteGfxFont},
    {"bdf", ".bdf", "BDF 2.1, one bit a pixel", false, WriteBdfFont},
};

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    // Without this check, the iterator below would start before the beginning of a shorter text.
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(),
                      text.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
                          // tolower is undefined for negative values, which a plain char above 127
                          // may have.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

std::span<const FontFormat> FontFormats() {
    return FORMATS;
}

const FontFormat* FindFontFormat(std::string_view name) {
    for (const FontFormat& f : FORMATS) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

const FontFormat* FontFormatForPath(std::string_view path) {
    for (const FontFormat& f : FORMATS) {
        // The null test comes first because a string_view cannot be built from nullptr.
        if (f.extension && EndsWithIgnoringCase(path, f.extension)) return &f;
    }
    return nullptr;
}

std::string PathStem(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const std::size_t dot = path.find_last_of('.');
    // The folder is already gone, so "v1.2/dv" gives "dv"; "a.b.fnt" gives "a.b", and ".fnt" stays
    // whole because its dot is at 0.
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

}  // namespace tocklet
