// tocklet-font's actions on Unicode fonts: import into any format but the .ift record.
#pragma once

#include <string>

#include "tocklet/tools/font_args.h"

namespace tocklet::font_tool {

// Imports FONTFILE (or standard input for "-") into OUT in the format `o.unicode.format`,
// writing OUT and any page files beside it as one group: all or nothing. Characters the font
// lacks are one warning after the write, or with --strict an error before it. Throws
// cli::DataError.
void ImportUnicode(const std::string& font_path, const std::string& out_path,
                   const ImportSettings& o);

// True when FONT is a file (not "builtin", not "-") whose first bytes are those of a Unicode
// font record.
bool IsUnicodeFontFile(const std::string& font);

// Runs info, measure, render, export or sheet with the Unicode font FONT. measure and render
// draw every character the font has, with kerning, and a character it lacks as a replacement box
// named in one warning (an error with --strict); --box wraps .ift text only and is refused.
// Throws cli::DataError and cli::UsageError.
void RunWithUnicodeFont(const Args& args);

}  // namespace tocklet::font_tool
