// tocklet-font's actions on Unicode fonts: .uft records and BMFont descriptors read, fonts
// imported into or converted to any format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/font/font.h"
#include "tocklet/font/unicode_font.h"

#include "tocklet/tools/font_args.h"

namespace tocklet::font_tool {

// import into any format but the .ift record: FONTFILE (or standard input for "-") into OUT in
// the format `args.import.format`, writing OUT and any page files beside it as one group: all or
// nothing. Characters the font lacks are one warning after the write, or with --strict an error
// before it. Throws cli::DataError.
void ImportUnicode(const Args& args);

// FONT opened for reading. Standard input ("-") and what else can be read only once (a pipe) are
// opened once and shared with IsUnicodeFontFile, which looks at their first bytes, so that the
// reader still gets those; a regular file is opened afresh. Throws what cli::OpenInput throws.
std::shared_ptr<Stream> OpenFontInput(const std::string& font);

// True when FONT is a file or standard input (not "builtin") whose first bytes are those of a
// Unicode font record, a BMFont descriptor (read from standard input, its pages are looked for in
// the current folder) or the BMFont JSON that convert and import write, which the actions refuse
// with a message saying so.
bool IsUnicodeFontFile(const std::string& font);

// info, measure, render, export and sheet with the Unicode font FONT. measure and render draw
// every character the font has, with kerning, and a character it lacks as a replacement box
// named in one warning (an error with --strict); --box, and render's --tight, apply to .ift
// fonts only and are refused once the font is read. Throw cli::DataError and cli::UsageError.
void InfoUnicode(const Args& args);
void MeasureUnicode(const Args& args);
void RenderUnicode(const Args& args);
void ExportUnicode(const Args& args);
void SheetUnicode(const Args& args);

// Reads the Unicode font FONT (a file IsUnicodeFontFile accepts: a .uft record, or a BMFont
// descriptor with its pages beside it), its pages within `max_pixels`. Throws cli::DataError.
std::shared_ptr<UnicodeFont> ReadUnicodeFontFile(const std::string& path, uint64_t max_pixels);

}  // namespace tocklet::font_tool
