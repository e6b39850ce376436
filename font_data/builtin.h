// The font built into the executable: the record font_data/mentor.ift, compiled in as data.
#pragma once

#include <string_view>

namespace tocklet {

// The URL under which the built-in font can be opened once registered.
inline constexpr std::string_view BUILTIN_FONT_URL = "res:font_data/mentor.ift";

// Registers the built-in record as the resource "font_data/mentor.ift". Registering again is
// harmless.
void RegisterBuiltinFont();

}  // namespace tocklet
