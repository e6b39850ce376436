/*
 * Makes the font bytes linked into the executable available as a named resource, passing a view of
 * the external array rather than a copy.
 */
#include "tocklet/font_data/builtin.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tocklet/platform/stream.h"

extern const unsigned char tocklet_mentor_ift[];
extern const std::size_t tocklet_mentor_ift_size;

namespace tocklet {

void RegisterBuiltinFont() {
    RegisterResource(std::string(BUILTIN_FONT_RESOURCE),
                     std::span<const uint8_t>(tocklet_mentor_ift, tocklet_mentor_ift_size));
}

}  // namespace tocklet
