// The font built into the executable: the record font_data/mentor.ift, compiled in as data.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "tocklet/platform/stream.h"

namespace tocklet {

// The resource name the built-in record is registered under.
inline constexpr std::string_view BUILTIN_FONT_RESOURCE = "font_data/mentor.ift";

namespace builtin_detail {
// RESOURCE_SCHEME followed by BUILTIN_FONT_RESOURCE, spelt out once at compile time.
inline constexpr auto URL_CHARS = [] {
    std::array<char, RESOURCE_SCHEME.size() + BUILTIN_FONT_RESOURCE.size()> url{};
    std::copy(BUILTIN_FONT_RESOURCE.begin(), BUILTIN_FONT_RESOURCE.end(),
              std::copy(RESOURCE_SCHEME.begin(), RESOURCE_SCHEME.end(), url.begin()));
    return url;
}();
}  // namespace builtin_detail

// The URL under which the built-in font can be opened once registered: "res:" and the
// resource name.
inline constexpr std::string_view BUILTIN_FONT_URL(builtin_detail::URL_CHARS.data(),
                                                   builtin_detail::URL_CHARS.size());

// Registers the built-in record as the resource BUILTIN_FONT_RESOURCE. Registering again is
// harmless.
void RegisterBuiltinFont();

}  // namespace tocklet
