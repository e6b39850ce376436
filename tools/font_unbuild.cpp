#include "tocklet/tools/font_actions.h"

#include "tocklet/font/char_set.h"
#include "tocklet/font/glyph_source.h"
#include "tocklet/font/unicode_font.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_unicode.h"

namespace tocklet::font_tool {

namespace {

using cli::DataError;

// The Unicode font at `path` as a font of 256 codes.
std::shared_ptr<Font> UnicodeFontAsFont(const std::string& path, uint64_t max_pixels) {
    const std::shared_ptr<UnicodeFont> font = ReadUnicodeFontFile(path, max_pixels);
    const std::string label = cli::IsStdio(path) ? "standard input" : path;
    std::set<char32_t> above;
    for (auto it = font->glyphs.upper_bound(0xFF); it != font->glyphs.end(); ++it)
        above.insert(it->first);
    if (!above.empty()) {
        throw DataError(label + " covers characters beyond the 256 codes a glyph source holds: " +
                        std::to_string(above.size()) + " above U+00FF (" + CodePointRuns(above) +
                        ")");
    }
    try {
        return ToFont(*font);
    } catch (const UnicodeFontWriteError& e) {
        throw DataError(label + ": " + e.what());
    }
}

}  // namespace

// Writes the glyph source of FONT (a .ift record, or a Unicode font record or BMFont descriptor
// whose characters all lie in U+0000..U+00FF) to OUT, whole or not at all. A font the source
// cannot hold is a cli::DataError saying why.
void Unbuild(const Args& args) {
    const std::shared_ptr<Font> font = IsUnicodeFontFile(args.font)
                                           ? UnicodeFontAsFont(args.font, args.max_pixels)
                                           : LoadFont(args.font, args.max_pixels);
    std::string source;
    try {
        source = WriteGlyphSource(*font);
    } catch (const FontWriteError& e) {
        throw DataError((cli::IsStdio(args.font) ? "standard input" : args.font) + ": " + e.what());
    }
    const std::vector<uint8_t> bytes(source.begin(), source.end());
    if (cli::IsStdio(args.out)) {
        cli::WriteStdout(bytes, "a glyph source");
        return;
    }
    try {
        WriteFileWhole(cli::FileUrl(args.out), bytes);
    } catch (const FileWriteError& e) {
        throw cli::FileError("write", args.out, e.error_number());
    }
}

}  // namespace tocklet::font_tool
