// The formulas of the tangent-curve, scaled-product and bitwise blend modes, each per channel (s
// from the source, d from the destination). Internal to the colour library: blend_modes.cpp makes
// the modes of blend_mode_list.h out of them.
#pragma once

#include <cmath>
#include <cstdint>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/platform/numeric.h"

namespace tocklet::blend_detail {

// ---- Tangent curves, products and bits.

// trunc(min(255, max(0, tan(s * 0.703125 - 90 degrees) * gain + d)))
template <int Gain>
inline int tangent(int s, int d) {
    const double t = std::tan(StepRadians(s * 0.703125 - 90));
    return TruncToInt(MinD(255, MaxD(0, t * Gain + d)));
}
// p = (s d) >> 8, logical
constexpr int scaled_product(int s, int d) {
    return Shr(s * d, 8);
}
// min(255, d + p)
constexpr int plus_scaled_product(int s, int d) {
    return Min(255, d + scaled_product(s, d));
}
// max(0, d + p - 255)
constexpr int scaled_product_linear_burn(int s, int d) {
    return Max(0, d + scaled_product(s, d) - 255);
}
// max(0, d - p)
constexpr int minus_scaled_product(int s, int d) {
    return Max(0, d - scaled_product(s, d));
}
// (d >> n) << n, n = trunc(s * 0.0274509806), 7/255 as a float; n kept to a valid shift
inline int drop_low_bits(int s, int d) {
    const int n = Min(31, Max(0, TruncToInt(s * static_cast<double>(0.0274509806f))));
    return static_cast<int>((static_cast<uint32_t>(d) >> n) << n);
}
// s & d
constexpr int bit_and(int s, int d) {
    return s & d;
}
// s | d
constexpr int bit_or(int s, int d) {
    return s | d;
}
// s ^ d
constexpr int bit_xor(int s, int d) {
    return s ^ d;
}
// (s & d) ^ 255
constexpr int bit_nand(int s, int d) {
    return (s & d) ^ 255;
}
// (s | d) ^ 255
constexpr int bit_nor(int s, int d) {
    return (s | d) ^ 255;
}
// (s ^ d) ^ 255
constexpr int bit_xnor(int s, int d) {
    return (s ^ d) ^ 255;
}

}  // namespace tocklet::blend_detail
