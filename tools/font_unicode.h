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

}  // namespace tocklet::font_tool
