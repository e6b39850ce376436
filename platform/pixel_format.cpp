/*
 * Builds the error for a value outside the six formats, shown as a number since it has no name.
 */
#include "tocklet/platform/pixel_format.h"

#include <stdexcept>
#include <string>

namespace tocklet {

void RefuseUnknownPixelFormat(PixelFormat format) {
    throw std::invalid_argument("unknown pixel format " +
                                std::to_string(static_cast<unsigned>(format)) +
                                " (the formats are 0 to 5)");
}

}  // namespace tocklet
