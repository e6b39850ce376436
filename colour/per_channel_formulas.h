// The formulas of the per-channel blend modes: each a small function of one channel pair, s from
// the source and d from the destination, with its maths in the comment above it, plus the
// per-channel composites, which chain two modes. Internal to the colour library: blend_modes.cpp
// makes the modes of blend_mode_list.h out of them.
#pragma once

#include <cmath>
#include <cstdint>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/platform/numeric.h"

namespace tocklet::blend_detail {

// ---- Selection and plain arithmetic.

// s
constexpr int normal(int s, int) {
    return s;
}
// max(s, d)
constexpr int lighten(int s, int d) {
    return Max(s, d);
}
// min(s, d)
constexpr int darken(int s, int d) {
    return Min(s, d);
}
// |s - d|
constexpr int difference(int s, int d) {
    return Abs(s - d);
}
// (s + d) >> 1, logical
constexpr int average(int s, int d) {
    return Shr(s + d, 1);
}
// min(255, s + d)
constexpr int add(int s, int d) {
    return Min(255, s + d);
}
// max(0, d - s)
constexpr int subtract(int s, int d) {
    return Max(0, d - s);
}
// min(255, d + (255 - s))
constexpr int add_inverse(int s, int d) {
    return Min(255, d + (255 - s));
}
// max(0, d - (255 - s))
constexpr int linear_burn(int s, int d) {
    return Max(0, d - (255 - s));
}
// clamp(d + 2 s - 255)
constexpr int linear_light(int s, int d) {
    return Clamp255(d + 2 * s - 255);
}
// clamp(s + d - 127)
constexpr int offset_add(int s, int d) {
    return Clamp255(s + d - 127);
}
// d > 127: clamp(d + s - 127); else clamp(d - s + 127)
constexpr int offset_add_subtract(int s, int d) {
    // The source's offset from 127 is added or subtracted by a sign, not by a branch that random
    // pixels would mispredict.
    const int sign = 2 * static_cast<int>(d > 127) - 1;
    return Clamp255(d + sign * (s - 127));
}
// min(255, d + max(0, s + d - 255))
constexpr int plus_linear_burn(int s, int d) {
    return Min(255, d + Max(0, s + d - 255));
}
// max(0, d - max(0, d - s))
constexpr int minus_subtract(int s, int d) {
    return Max(0, d - Max(0, d - s));
}
// min(255, d + min(s, d))
constexpr int plus_darken(int s, int d) {
    return Min(255, d + Min(s, d));
}
// max(0, d - min(255 - s, d))
constexpr int minus_inverse_darken(int s, int d) {
    return Max(0, d - Min(255 - s, d));
}
// max(0, d - |d - s|)
constexpr int minus_difference(int s, int d) {
    return Max(0, d - Abs(d - s));
}
// min(255, s * d)
constexpr int product_clamp(int s, int d) {
    return Min(255, s * d);
}
// d mod (s + 1)
constexpr int modulo(int s, int d) {
    return d % (s + 1);
}

// ---- Products and scaled products.

// s * d / 255
constexpr int multiply(int s, int d) {
    return s * d / 255;
}
// s + d - s * d / 255
constexpr int screen(int s, int d) {
    return s + d - s * d / 255;
}
// (s * s + s * d) / 510
constexpr int source_times_average(int s, int d) {
    return (s * s + s * d) / 510;
}
// (d * d + s * d) / 510
constexpr int dest_times_average(int s, int d) {
    return (d * d + s * d) / 510;
}
// d * (s + d) / 510
constexpr int dest_times_mean(int s, int d) {
    return d * (s + d) / 510;
}
// (d * (255 - s) + s * s) / 255
constexpr int source_as_alpha(int s, int d) {
    return (d * (255 - s) + s * s) / 255;
}
// d * |255 - s - d| / 255
constexpr int dest_times_complement_distance(int s, int d) {
    return d * Abs(255 - s - d) / 255;
}
// d * s^3 / 255^3, the product in 64 bits
constexpr int dest_times_source_cubed(int s, int d) {
    return static_cast<int>(int64_t{d} * s * s * s / 16581375);
}
// min(255, d + s * s * d / 65025)
constexpr int plus_squared_product(int s, int d) {
    return Min(255, d + s * s * d / 65025);
}
// max(0, d - (255 - s)^2 * (255 - d) / 65025)
constexpr int minus_squared_inverse_product(int s, int d) {
    return Max(0, d - (255 - s) * (255 - s) * (255 - d) / 65025);
}
// min(255, (d * |s - 127|) >> 7), logical
constexpr int mid_distance_scale(int s, int d) {
    return Min(255, Shr(d * Abs(s - 127), 7));
}

// ---- Light, dodge and burn.

// 2 s d / 255 in the lower half, the screen of the doubled complements in the upper; `low` picks.
constexpr int multiply_or_screen(bool low, int s, int d) {
    return low ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
}
// d < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
constexpr int overlay(int s, int d) {
    return multiply_or_screen(d < 128, s, d);
}
// s < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
constexpr int hard_light(int s, int d) {
    return multiply_or_screen(s < 128, s, d);
}
// s < 128: min(2 s, d); else max(2 (s - 128), d)
constexpr int pin_light(int s, int d) {
    return s < 128 ? Min(2 * s, d) : Max(2 * (s - 128), d);
}
// s = 255: 255; else min(255, d * 256 / (255 - s))
constexpr int colour_dodge(int s, int d) {
    return s == 255 ? 255 : Min(255, d * 256 / (255 - s));
}
// s = 0: 0; else max(0, 255 - (255 - d) * 256 / s)
constexpr int colour_burn(int s, int d) {
    return s == 0 ? 0 : Max(0, 255 - (255 - d) * 256 / s);
}
// s = 0: 0; s = 255: 255; s < 128: colour burn; else colour dodge
constexpr int burn_dodge(int s, int d) {
    if (s == 0) return 0;
    if (s == 255) return 255;
    return s < 128 ? Max(0, 255 - (255 - d) * 256 / s) : Min(255, d * 256 / (255 - s));
}
// d = 255: 255; else min(255, s * s / (255 - d))
constexpr int reflect(int s, int d) {
    return d == 255 ? 255 : Min(255, s * s / (255 - d));
}
// s = 255: 255; else min(255, d * d / (255 - s))
constexpr int glow(int s, int d) {
    return s == 255 ? 255 : Min(255, d * d / (255 - s));
}
// d = 0: 0; else max(0, 255 - (255 - s)^2 / d)
constexpr int freeze(int s, int d) {
    return d == 0 ? 0 : Max(0, 255 - (255 - s) * (255 - s) / d);
}
// s = 0: 0; else max(0, 255 - (255 - d)^2 / s)
constexpr int heat(int s, int d) {
    return s == 0 ? 0 : Max(0, 255 - (255 - d) * (255 - d) / s);
}

// ---- Floating point: double precision, the final value truncated toward zero.

// (s + d) - s d / 127.5
inline int exclusion(int s, int d) {
    return TruncToInt((static_cast<double>(s) + d) - (static_cast<double>(s) * d) / 127.5);
}
// Soft light, every step rounded to single precision:
//   s > 127.5: d + (255 - d)((s - 127.5) / 127.5) * (0.5 - |s - 127.5| / 255)
//   else:      d - d ((127.5 - s) / 127.5) * (0.5 - |d - 127.5| / 255)
inline int soft_light(int s, int d) {
    const auto sf = static_cast<float>(s), df = static_cast<float>(d);
    if (sf > 127.5f) {
        const float k = static_cast<float>(255 - d) * ((sf - 127.5f) / 127.5f);
        const float w = 0.5f - std::fabs(sf - 127.5f) / 255.0f;
        const float p = k * w;
        const float sum = df + p;
        return TruncToInt(sum);
    }
    const float k = df * ((127.5f - sf) / 127.5f);
    const float w = 0.5f - std::fabs(df - 127.5f) / 255.0f;
    const float p = k * w;
    const float difference = df - p;
    return TruncToInt(difference);
}
// pow(d, s / 255)
inline int power(int s, int d) {
    return TruncToInt(std::pow(static_cast<double>(d), s / 255.0));
}
// max(0, ln(s) * d / 5.5412635803222656): ln 255 as a float, so slightly larger than ln 255
inline int logarithm(int s, int d) {
    return TruncToInt(MaxD(0, std::log(static_cast<double>(s)) * d / 5.5412635803222656));
}
// min(255, d (s / 127.5))
inline int double_multiply(int s, int d) {
    return TruncToInt(MinD(255, d * (s / 127.5)));
}
// max(0, min(255, d + s (s / 127.5 - 1)))
inline int quadratic(int s, int d) {
    return TruncToInt(MaxD(0, MinD(255, d + s * (s / 127.5 - 1))));
}
// with i = 255 - s: max(0, min(255, d - i (i / 127.5 - 1)))
inline int inverse_quadratic(int s, int d) {
    const int i = 255 - s;
    return TruncToInt(MaxD(0, MinD(255, d - i * (i / 127.5 - 1))));
}
// |sin(s * 0.703125 degrees)| * d
inline int sine_scale(int s, int d) {
    return TruncToInt(std::fabs(std::sin(StepRadians(s * 0.703125))) * d);
}
// |cos(s * 0.703125 degrees)| * d
inline int cosine_scale(int s, int d) {
    return TruncToInt(std::fabs(std::cos(StepRadians(s * 0.703125))) * d);
}

// ---- Composites: the first step fills a whole intermediate colour, then the second runs on it.

// BurnDodge, then each channel 255 if it is 128 or more, else 0
inline void burn_dodge_threshold(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                 int& b) {
    BlendBurnDodge(r1, g1, b1, r2, g2, b2, r, g, b);
    r = r >= 128 ? 255 : 0;
    g = g >= 128 ? 255 : 0;
    b = b >= 128 ? 255 : 0;
}
// Quadratic(InverseQuadratic(source, dest), dest)
inline void quadratic_pair(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendInverseQuadratic(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendQuadratic(ur, ug, ub, r2, g2, b2, r, g, b);
}
// max(HardLight, DoubleMultiply) per channel
inline void max_hard_light_double_multiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r,
                                           int& g, int& b) {
    int tr = 0, tg = 0, tb = 0;
    BlendDoubleMultiply(r1, g1, b1, r2, g2, b2, tr, tg, tb);
    BlendHardLight(r1, g1, b1, r2, g2, b2, r, g, b);
    r = Max(r, tr);
    g = Max(g, tg);
    b = Max(b, tb);
}
// Screen(source, SoftLight(source, dest))
inline void screen_soft_light(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendSoftLight(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendScreen(r1, g1, b1, ur, ug, ub, r, g, b);
}
// Add(source, Multiply(source, dest)): min(255, s + s * d / 255)
inline void add_multiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendMultiply(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendAdd(r1, g1, b1, ur, ug, ub, r, g, b);
}
// SoftLight(Overlay(source, dest), dest)
inline void overlay_soft_light(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b) {
    BlendOverlay(r1, g1, b1, r2, g2, b2, r, g, b);
    BlendSoftLight(r, g, b, r2, g2, b2, r, g, b);
}

}  // namespace tocklet::blend_detail
