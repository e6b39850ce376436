// Conversions from floating point to int shared by the colour code.
#pragma once

#include <cmath>

namespace tocklet {

// The value truncated toward zero. Values beyond the int range saturate and a NaN gives 0, so
// that no input can make the conversion undefined.
inline int TruncToInt(double v) {
    if (v >= -2147483648.0 && v < 2147483648.0) return static_cast<int>(v);
    if (std::isnan(v)) return 0;
    return v < 0 ? -2147483647 - 1 : 2147483647;
}

}  // namespace tocklet
