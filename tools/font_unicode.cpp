#include "tocklet/tools/font_unicode.h"

#include <iostream>

#include "tocklet/font/char_set.h"
#include "tocklet/font/unicode_import.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/cli.h"

namespace tocklet::font_tool {

namespace {

using cli::DataError;

// The largest font file import reads: collections of large CJK fonts reach about 120 MiB, while
// a mistaken argument such as /dev/zero is refused instead of read until memory runs out.
constexpr std::size_t MAX_FONT_BYTES = std::size_t{256} << 20;
// The largest --chars-file: far more text than there are characters, still a bound.
constexpr std::size_t MAX_CHARS_FILE = std::size_t{16} << 20;

std::string Label(const std::string& path, const char* stdio_name) {
    return cli::IsStdio(path) ? stdio_name : path;
}

void Warn(const std::string& message) {
    std::cerr << "tocklet-font: warning: " << cli::Escape(message) << "\n";
}

// The folder part of `path`, with its slash; "" for a bare name.
std::string Folder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The characters to import: every --chars set, and the characters of --chars-file.
std::set<char32_t> ChosenChars(const UnicodeImportSettings& u) {
    std::set<char32_t> chars = u.chars;
    if (u.chars_file) {
        const std::vector<uint8_t> bytes = cli::ReadInput(*u.chars_file, MAX_CHARS_FILE);
        const std::string label = Label(*u.chars_file, "standard input");
        std::set<char32_t> from_file;
        try {
            AddTextChars(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                from_file);
        } catch (const CharSetError& e) {
            throw DataError(label + ": " + e.what());
        }
        if (from_file.empty()) throw DataError(label + " holds no characters to import");
        chars.merge(from_file);
    } else if (chars.empty()) {
        AddCharSet("latin1", chars);
    }
    return chars;
}

void WriteFiles(const std::string& out_path, const FontFiles& files, const char* what) {
    if (cli::IsStdio(out_path)) {
        cli::WriteStdout(files.main, what);
        return;
    }
    try {
        FileWriter group;
        group.Add(out_path)->WriteExact(files.main.data(), files.main.size());
        const std::string folder = Folder(out_path);
        for (const FontFile& page : files.pages)
            group.Add(folder + page.name)->WriteExact(page.bytes.data(), page.bytes.size());
        group.Commit();
    } catch (const FileWriteError& e) {
        throw DataError(std::string("cannot write ") + e.what());
    }
}

}  // namespace

void ImportUnicode(const std::string& font_path, const std::string& out_path,
                   const ImportSettings& o) {
    const UnicodeImportSettings& u = o.unicode;
    const std::string label = Label(font_path, "standard input");
    // The size is refused before anything is read.
    if (o.size < 1 || o.size > MAX_IMPORT_SIZE) {
        throw DataError("the size must be from 1 to " + std::to_string(MAX_IMPORT_SIZE) +
                        " pixels, not " + std::to_string(o.size));
    }
    UnicodeImportOptions options;
    options.size = o.size;
    options.mono = o.mono;
    options.chars = ChosenChars(u);
    options.page_width = u.page_width;
    options.page_height = u.page_height;
    options.padding = u.padding;
    options.spacing = u.spacing;
    options.grid = u.grid;
    if (o.name) options.name = Utf8ToText(*o.name);
    if (o.author) options.author = Utf8ToText(*o.author);

    const std::vector<uint8_t> data = cli::ReadInput(font_path, MAX_FONT_BYTES);
    UnicodeImport imported;
    try {
        imported = ImportUnicodeFontData(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), label,
            options);
    } catch (const FontImportError& e) {
        throw DataError(e.what());
    }
    std::string missing;
    if (!imported.missing.empty()) {
        missing = label + " has no glyph for " + std::to_string(imported.missing.size()) +
                  " of the " + std::to_string(options.chars.size()) +
                  " chosen characters, left out (" + CodePointRuns(imported.missing) + ")";
        if (u.strict) throw DataError(missing);
    }
    FontFiles files;
    try {
        files = u.format->write(*imported.font, PathStem(out_path));
    } catch (const UnicodeFontWriteError& e) {
        throw DataError(label + ": " + e.what());
    }
    WriteFiles(out_path, files, "a font file");
    // After the write, so that a failed one is the only line.
    if (!missing.empty()) Warn(missing);
}

}  // namespace tocklet::font_tool
