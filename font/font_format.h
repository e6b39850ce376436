// The font file formats Tocklet writes, in one table: each has a name (for --format), the
// extension that chooses it, and one writer from the UnicodeFont model (font/unicode_font.h).
//
// A writer returns the main file's bytes and, for formats that keep their glyph pages apart
// (BMFont's), the page files, named from the main file's stem and meant to lie beside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/font/unicode_font.h"

namespace tocklet {

// A file written beside the main file: its name (no folder) and its bytes.
struct FontFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// What a writer produces.
struct FontFiles {
    std::vector<uint8_t> main;
    std::vector<FontFile> pages;  // empty for formats that hold their pages inside
};

struct FontFormat {
    // The name --format takes: "ift", "uft", ...
    const char* name;
    // The extension that chooses the format, with its dot (".ift"); nullptr for a format chosen
    // by name only.
    const char* extension;
    // What it is, for --help.
    const char* description;
    // True when the pages are files of their own beside the main file.
    bool separate_pages;
    // Writes `font` in the format; `stem` is the main file's name without folder and extension,
    // from which page files are named. Throws UnicodeFontWriteError for a font the format
    // cannot hold, saying why.
    FontFiles (*write)(const UnicodeFont& font, std::string_view stem);
};

// Every format, in the order --help lists them.
std::span<const FontFormat> FontFormats();

// The format called `name`; nullptr for none.
const FontFormat* FindFontFormat(std::string_view name);

// The format whose extension `path` ends in, in any case; nullptr for none.
const FontFormat* FontFormatForPath(std::string_view path);

// The stem of a path: its last component without the extension ("out/dv.fnt" gives "dv").
std::string PathStem(std::string_view path);

}  // namespace tocklet
