#include "tocklet/font_data/builtin.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "tocklet/platform/stream.h"

extern const unsigned char tocklet_mentor_ift[];
extern const std::size_t tocklet_mentor_ift_size;

namespace tocklet {

void RegisterBuiltinFont() {
    RegisterResource("font_data/mentor.ift",
                     std::span<const uint8_t>(tocklet_mentor_ift, tocklet_mentor_ift_size));
}

}  // namespace tocklet
