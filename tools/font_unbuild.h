// tocklet-font unbuild: a font back to the glyph source that build reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/font/font.h"
#include "tocklet/tools/font_args.h"

namespace tocklet::font_tool {

// Reads a .ift record, the built-in font or standard input, refusing a sheet over `max_pixels`;
// throws cli::DataError.
using FontLoader = std::shared_ptr<Font> (*)(const std::string& font, uint64_t max_pixels);

// Writes the glyph source of FONT (a .ift record through `load`, or a Unicode font record or
// BMFont descriptor whose characters all lie in U+0000..U+00FF) to OUT, whole or not at all. Throws cli::DataError for a
// font the source cannot hold, saying why.
void Unbuild(const Args& args, FontLoader load);

}  // namespace tocklet::font_tool
