// tocklet-font import's options for the formats beyond the .ift record: which characters, how
// the pages are packed, which format. Parsed and checked apart from any file.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tocklet/font/font_format.h"

namespace tocklet::font_tool {

// import's settings for the Unicode importer, checked.
struct UnicodeImportSettings {
    // The format to write: from --format, else OUT's extension, else the .ift record.
    const FontFormat* format = nullptr;
    // --chars, every set joined; none given and no --chars-file means latin1.
    std::set<char32_t> chars;
    std::optional<std::string> chars_file;  // --chars-file FILE
    int32_t page_width = 512, page_height = 512;
    int32_t padding = 1, spacing = 1;
    bool grid = false;
    bool kerning = true;  // false with --no-kerning
    bool strict = false;  // a character the font lacks is an error
    // True when an option that only the Unicode importer knows was given.
    bool any_given = false;
};

// The option texts, before they are checked.
struct UnicodeImportTexts {
    std::vector<std::string> chars;
    std::string chars_file, page_size, padding, spacing, format;
    bool grid = false, strict = false, no_kerning = false;
};

// The format named by `format` (--format), else the one OUT's extension names, else
// `fallback` (nullptr: a usage error saying that --format is needed). Throws cli::UsageError for
// an unknown name, and for a format with its pages apart written to standard output.
const FontFormat* ChooseFormat(const std::string& format, const std::string& out,
                               const FontFormat* fallback);

// Adds the options to import's subcommand, filling `texts` when parsed.
void AddUnicodeImportOptions(CLI::App& import, UnicodeImportTexts& texts);

// Checks the texts and chooses the format for `out`. Throws cli::UsageError for a bad value,
// an unknown format, a format with its pages apart written to standard output, or options of
// the Unicode importer with the .ift record.
UnicodeImportSettings CheckUnicodeImport(const UnicodeImportTexts& texts, const std::string& out);

}  // namespace tocklet::font_tool
