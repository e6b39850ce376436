// The formulas of the cross-channel blend modes, where a result channel also depends on other
// channels of a colour: T1, T2 are the channel sums of source and destination, W1, W2 the
// weighted sums 3 r + 6 g + b. Internal to the colour library: blend_modes.cpp makes the modes of
// blend_mode_list.h out of them.
#pragma once

#include <cmath>
#include <cstdint>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/platform/numeric.h"

namespace tocklet::blend_detail {

// ---- Cross-channel.

// (s W1 + d W2) / 5100
constexpr int luma_mix(int s, int d, int w1, int w2) {
    return (s * w1 + d * w2) / 5100;
}
// (s W2 + d W1) / 5100
constexpr int luma_cross_mix(int s, int d, int w1, int w2) {
    return (s * w2 + d * w1) / 5100;
}
// (d + T2)(s + T1) / 4080
constexpr int sum_product(int s, int d, int t1, int t2) {
    return (d + t2) * (s + t1) / 4080;
}
// T1 (s + d) / 2040
constexpr int source_sum_scaled(int s, int d, int t1, int) {
    return t1 * (s + d) / 2040;
}
// T2 (s + d) / 2040
constexpr int dest_sum_scaled(int s, int d, int, int t2) {
    return t2 * (s + d) / 2040;
}
// min(255, d + ((T1 + s) >> 2)), logical
constexpr int sum_brighten(int s, int d, int t1, int) {
    return Min(255, d + Shr(t1 + s, 2));
}
// clamp(d + 2 s - o1 - o2), o1 and o2 the other source channels
constexpr int channel_contrast(int s, int d, int o1, int o2) {
    return Clamp255(d + 2 * s - o1 - o2);
}
// clamp(d + s - (o1 + o2) / 2)
constexpr int channel_contrast_half(int s, int d, int o1, int o2) {
    return Clamp255(d + s - (o1 + o2) / 2);
}

// ---- Composites: the first step fills a whole intermediate colour, then the second runs on it.

// (LumaMix + LumaCrossMix) / 2 per channel
inline void luma_mix_average(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b) {
    int tr = 0, tg = 0, tb = 0;
    BlendLumaCrossMix(r1, g1, b1, r2, g2, b2, tr, tg, tb);
    BlendLumaMix(r1, g1, b1, r2, g2, b2, r, g, b);
    r = (r + tr) / 2;
    g = (g + tg) / 2;
    b = (b + tb) / 2;
}
// LumaCrossMix(source, Overlay(source, dest))
inline void overlay_luma_cross_mix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                   int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendOverlay(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendLumaCrossMix(r1, g1, b1, ur, ug, ub, r, g, b);
}

}  // namespace tocklet::blend_detail
