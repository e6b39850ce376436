// tocklet-font's actions, one for each row of its subcommand table (font_args.h), each taking
// the parsed arguments. Each throws cli::DataError for a file or data error and cli::UsageError
// for usage that only the files show to be wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/font/font.h"
#include "tocklet/tools/font_args.h"

namespace tocklet::font_tool {

void Info(const Args& args);
void Measure(const Args& args);
void Render(const Args& args);
void Export(const Args& args);
void Build(const Args& args);
void Import(const Args& args);
void Sheet(const Args& args);
void Convert(const Args& args);  // font_unicode.cpp
void Unbuild(const Args& args);  // font_unbuild.cpp

// Reads FONT as a .ift record (a path, "builtin" or "-" for standard input), refusing a glyph
// sheet over `max_pixels` before it is decoded. Throws cli::DataError, saying why a record was
// refused after the font reader's own message.
std::shared_ptr<Font> LoadFont(const std::string& which, uint64_t max_pixels);

}  // namespace tocklet::font_tool
