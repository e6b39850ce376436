// Integer helpers shared by the font code (internal). Font metrics are public fields that any
// record may set to any 32-bit value, so sums wrap around in unsigned arithmetic the way the
// record format's 32-bit ints do, and float-to-int conversions saturate instead of being
// undefined when a scaled position leaves the int range.
#pragma once

#include <cmath>
#include <cstdint>

namespace tocklet::font_detail {

// a + b with 32-bit wrap-around.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// a - b with 32-bit wrap-around.
constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Truncation toward zero to a 32-bit int; values beyond the range saturate, NaN gives 0.
inline int32_t Trunc(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace tocklet::font_detail
