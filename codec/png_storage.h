// How the PNG writers store a pixel buffer of each format: the PNG colour type, the bytes of one
// pixel in the file, whether red and blue change places on the way (the BGR orders), and whether
// the rows go through RGBA 32 first (alpha 8, which has no PNG colour type of its own and is
// written as white with that alpha, as it reads).
#pragma once

#include <png.h>

#include "tocklet/platform/pixel_format.h"

namespace tocklet {

struct PNGStorage {
    int colour_type;
    int file_bytes_per_pixel;
    bool swap_red_blue;
    bool through_rgba32;
};

// Throws std::invalid_argument for a value that is no pixel format.
constexpr PNGStorage PNGStorageOf(PixelFormat format) {
    return VisitFormat(format, [](auto tag) -> PNGStorage {
        using T = decltype(tag);
        if constexpr (!T::HAS_COLOUR && T::HAS_ALPHA) {
            return {PNG_COLOR_TYPE_RGB_ALPHA, 4, false, true};
        } else if constexpr (!T::HAS_COLOUR) {
            return {PNG_COLOR_TYPE_GRAY, 1, false, false};
        } else {
            return {T::HAS_ALPHA ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                    T::BYTES_PER_PIXEL, T::BLUE < T::RED, false};
        }
    });
}

}  // namespace tocklet
