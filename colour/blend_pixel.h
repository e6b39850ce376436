// The blend of one pixel on its four channels: the arithmetic that BlendARGB, BlendPixel and the
// row functions all share, so that a row blended at once gives the same bytes as its pixels
// blended one by one. Internal to the colour library.
#pragma once

#include <cstdint>

#include "tocklet/colour/blend.h"

namespace tocklet::blend_detail {

// One pixel as four channels 0..255.
struct Channels {
    int a, r, g, b;
};

constexpr Channels Unpack(uint32_t argb) {
    return {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 255u),
            static_cast<int>((argb >> 8) & 255u), static_cast<int>(argb & 255u)};
}

// The channels packed as ARGB by a plain or of the shifted channels: results out of range are
// not masked.
constexpr uint32_t Pack(const Channels& c) {
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

// x / 255 for x in 0..65534 (every product of two bytes), by shifts and adds.
constexpr int Div255(int x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// (result * a + dest * (255 - a)) / 255. A result outside 0..255 breaks the blend function's
// contract; it is still mixed without overflow (in 64 bits), and then spills into the
// neighbouring channels of the packed result, which are joined by a plain or.
inline int Mix(int result, int dest, int a) {
    if (static_cast<unsigned>(result) <= 255u) return Div255(result * a + dest * (255 - a));
    return static_cast<int>((int64_t{result} * a + dest * (255 - a)) / 255);
}

// The effective alpha of the source for this strength, or 0 when nothing is to be blended.
inline int EffectiveAlpha(int source_alpha, int strength) {
    if (strength <= 0) return 0;  // a negative strength means nothing: treated as 0
    if (strength == 255) return source_alpha;
    // 64 bits hold any strength; only strengths above 255 can exceed 255.
    const int64_t scaled = int64_t{strength} * source_alpha / 255;
    return scaled > 255 ? 255 : static_cast<int>(scaled);
}

// The blend of one pixel on its channels with the given flags (not -1) and the effective alpha
// `a` already worked out; false when the destination stays as it is. `Mode` is the blend function
// itself when known at compile time (so that its formula is inlined) and a function pointer
// otherwise; both give the same result.
// The mix of all four channels by the effective alpha `a`: what the blend of one pixel does with
// all flags set once it knows there is something to blend.
template <typename Mode>
inline void MixAll(const Channels& source, Channels& dest, int a, Mode mode) {
    dest.a = 255 - Div255((255 - a) * (255 - dest.a));
    int br = 0, bg = 0, bb = 0;
    mode(source.r, source.g, source.b, dest.r, dest.g, dest.b, br, bg, bb);
    dest.r = Mix(br, dest.r, a);
    dest.g = Mix(bg, dest.g, a);
    dest.b = Mix(bb, dest.b, a);
}

template <typename Mode>
inline bool BlendAlpha(const Channels& source, Channels& dest, int a, int flags, Mode mode) {
    if (a == 0 || flags == 0) return false;
    if (flags == BLEND_ALL) {
        MixAll(source, dest, a, mode);
        return true;
    }
    if (flags & BLEND_ALPHA) dest.a = 255 - Div255((255 - a) * (255 - dest.a));
    if (flags & (BLEND_RED | BLEND_GREEN | BLEND_BLUE)) {
        int br = 0, bg = 0, bb = 0;
        mode(source.r, source.g, source.b, dest.r, dest.g, dest.b, br, bg, bb);
        if (flags & BLEND_RED) dest.r = Mix(br, dest.r, a);
        if (flags & BLEND_GREEN) dest.g = Mix(bg, dest.g, a);
        if (flags & BLEND_BLUE) dest.b = Mix(bb, dest.b, a);
    }
    return true;
}

// The same with the alpha taken from the source and the strength.
template <typename Mode>
inline bool Blend(const Channels& source, Channels& dest, int strength, int flags, Mode mode) {
    return BlendAlpha(source, dest, EffectiveAlpha(source.a, strength), flags, mode);
}

// BlendNormal's result, for the paths that know the mode is the normal one.
inline void NormalMode(int r1, int g1, int b1, int, int, int, int& r, int& g, int& b) {
    r = r1;
    g = g1;
    b = b1;
}

// The process-wide settings that the functions without a BlendState use.
const BlendState& ProcessBlendState();

}  // namespace tocklet::blend_detail
