// Integer conversions shared by every library. Integers are 32-bit and signed; where a sum may
// pass the limits it wraps around, computed in unsigned arithmetic so that it is never
// undefined, and float-to-int conversions truncate toward zero and saturate at the limits.
#pragma once

#include <cmath>
#include <cstdint>

namespace tocklet {

// The value truncated toward zero. Values beyond the int range saturate and a NaN gives 0, so
// that no input can make the conversion undefined.
inline int32_t TruncToInt(double v) {
    if (v >= -2147483648.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    if (std::isnan(v)) return 0;
    return v < 0 ? INT32_MIN : INT32_MAX;
}

// a + b with 32-bit wrap-around.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// a - b with 32-bit wrap-around.
constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace tocklet
