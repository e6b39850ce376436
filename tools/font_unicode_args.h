// tocklet-font import's settings, and its options for the formats beyond the .ift record: which
// characters, how the pages are packed, which format. Parsed and checked apart from any file.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tocklet/font/font_format.h"
#include "tocklet/font/unicode_import.h"

namespace tocklet::font_tool {

// import's settings, checked.
struct ImportSettings {
    // What the importer is given, parsed straight into its own options; the .ift record's
    // importer takes their FontImportOptions part. `chars` holds the --chars sets: the
    // characters of --chars-file, and latin1 when neither is given, are added when the import
    // runs, since that reads a file.
    UnicodeImportOptions options;
    // The format to write: from --format, else OUT's extension, else the .ift record.
    const FontFormat* format = nullptr;
    std::optional<std::string> chars_file;  // --chars-file FILE
    bool strict = false;                    // a character the font lacks is an error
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

// Checks the texts, chooses the format for `out` and sets them in `settings` (its format,
// chars_file and strict, and the page, character and kerning settings of its options; mono too
// for the one-bit formats, which always take one-bit glyphs). Throws
// cli::UsageError for a bad value, an unknown format, a format with its pages apart written to
// standard output, or options of the Unicode importer with the .ift record.
void CheckUnicodeImport(const UnicodeImportTexts& texts, const std::string& out,
                        ImportSettings& settings);

}  // namespace tocklet::font_tool
