// Internal to the colour library: included by blend_modes.cpp only, which builds the
// colour-space modes of blend_mode_list.h from these pieces. Each such mode is a space (a policy)
// times a recipe, run by one template.
//
// In the spaces whose inverse conversion can leave the RGB cube (HCY, XYZ, L*a*b*, YIQ, YUV) the
// result is clamped to it first; HSL, HSV and CMYK stay inside it on their own.
#pragma once

#include <algorithm>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/colour.h"
#include "tocklet/colour/fast_convert.h"
#include "tocklet/platform/numeric.h"

namespace tocklet::blend_detail {

// ---------------------------------------------------------------------------------------------
// The shared steps. Each mode is a space (a policy) times a recipe that builds M from S and D.
//
//   1. S and D: the space's forward conversion of source / 255 and destination / 255, each
//      quotient a single-precision division.
//   2. M: the recipe's components; taken-over ones copied, combined ones worked out in double
//      and stored as float.
//   3. R: the space's inverse conversion of M, clamped to 0..1 where the space asks for it.
//   4. Each output channel: trunc(R * 255), no rounding.
//
// A policy supplies Forward (both colours from their 8-bit channels), Inverse, CLAMP and
// COMPONENTS (3, or 4 for CMYK). Everything lives in ColourValue's fixed array, so a call
// never allocates.
// ---------------------------------------------------------------------------------------------

template <class Space, ColourValue (*Recipe)(const ColourValue& s, const ColourValue& d)>
inline void ComponentMix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    ColourValue s, d;
    Space::Forward(r1, g1, b1, r2, g2, b2, s, d);
    ColourValue m = Recipe(s, d);
    m.channels = Space::COMPONENTS;
    if constexpr (requires { Space::InverseBytes(m, r, g, b); }) {
        // Steps 3 and 4 in one, where the space has a route straight to the bytes.
        Space::InverseBytes(m, r, g, b);
    } else {
        ColourValue rgb = Space::Inverse(m);
        if constexpr (Space::CLAMP) ClampColour(rgb);
        r = TruncToInt(255.0 * rgb[0]);
        g = TruncToInt(255.0 * rgb[1]);
        b = TruncToInt(255.0 * rgb[2]);
    }
}

// Both colours through the plain forward conversion F.
template <ColourValue (*F)(const ColourValue&)>
struct Through {
    static void Forward(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                        ColourValue& d) {
        s = F(UnitColour(r1, g1, b1));
        d = F(UnitColour(r2, g2, b2));
    }
};

// ---------------------------------------------------------------------------------------------
// The spaces.
// ---------------------------------------------------------------------------------------------

struct HSL : Through<RGBToHSL> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = false;
    static ColourValue Inverse(const ColourValue& m) { return HSLToRGB(m); }
};

struct HSV : Through<RGBToHSV> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = false;
    static ColourValue Inverse(const ColourValue& m) { return HSVToRGB(m); }
};

// Chroma and luma of two colours can describe a colour outside the cube.
struct HCY : Through<RGBToHCY> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static ColourValue Inverse(const ColourValue& m) { return HCYToRGB(m); }
};

// Every CMYK recipe keeps all four components within 0..1, and the inverse then stays in the
// cube, so no clamp.
struct CMYK : Through<RGBToCMYK> {
    static constexpr int COMPONENTS = 4;
    static constexpr bool CLAMP = false;
    static ColourValue Inverse(const ColourValue& m) { return CMYKToRGB(m); }
};

// XYZ and Lab go through the faster routes of fast_convert.h, which return the same bits as
// RGBToXYZ, RGBToLab, XYZToRGB and LabToRGB, and the same bytes as steps 3 and 4.
struct XYZ {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static void Forward(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                        ColourValue& d) {
        FastRGBToXYZPair(r1, g1, b1, r2, g2, b2, s, d);
    }
    static ColourValue Inverse(const ColourValue& m) { return FastXYZToRGB(m); }
    static void InverseBytes(const ColourValue& m, int& r, int& g, int& b) {
        FastXYZToBytes(m, r, g, b);
    }
};

struct Lab {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static void Forward(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                        ColourValue& d) {
        FastRGBToLabPair(r1, g1, b1, r2, g2, b2, s, d);
    }
    static ColourValue Inverse(const ColourValue& m) { return FastLabToRGB(m); }
    static void InverseBytes(const ColourValue& m, int& r, int& g, int& b) {
        FastLabToBytes(m, r, g, b);
    }
};

struct YIQ : Through<RGBToYIQ> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static ColourValue Inverse(const ColourValue& m) { return YIQToRGB(m); }
};

struct YUV : Through<RGBToYUV> {
    static constexpr int COMPONENTS = 3;
    static constexpr bool CLAMP = true;
    static ColourValue Inverse(const ColourValue& m) { return YUVToRGB(m); }
};

// ---------------------------------------------------------------------------------------------
// One component of M from the same component of S and D. A taken-over component is copied
// bit for bit; a combined one is worked out in double from the two floats and stored as float.
// ---------------------------------------------------------------------------------------------

using Part = float (*)(float s, float d);

// s
inline float FromS(float s, float) {
    return s;
}
// d
inline float FromD(float, float d) {
    return d;
}
// s + d
inline float Sum(float s, float d) {
    return static_cast<float>(static_cast<double>(d) + s);
}
// d - s
inline float Difference(float s, float d) {
    return static_cast<float>(static_cast<double>(d) - s);
}
// s * d
inline float Product(float s, float d) {
    return static_cast<float>(static_cast<double>(s) * d);
}
// (d + s) / 2
inline float Average(float s, float d) {
    return static_cast<float>((static_cast<double>(d) + s) / 2.0);
}
// d - (1 - s), evaluated as written
inline float LinearBurn(float s, float d) {
    return static_cast<float>(static_cast<double>(d) - (1.0 - static_cast<double>(s)));
}
// min(1, d + s)
inline float SumAtMostOne(float s, float d) {
    return static_cast<float>(std::min(1.0, static_cast<double>(d) + s));
}
// max(0, d - s)
inline float DifferenceAtLeastZero(float s, float d) {
    return static_cast<float>(std::max(0.0, static_cast<double>(d) - s));
}
// max(0, d - (1 - s)): the burn as written, then floored
inline float LinearBurnAtLeastZero(float s, float d) {
    return static_cast<float>(
        std::max(0.0, static_cast<double>(d) - (1.0 - static_cast<double>(s))));
}
// min(d, s)
inline float Darker(float s, float d) {
    return static_cast<float>(std::min<double>(d, s));
}
// max(d, s)
inline float Lighter(float s, float d) {
    return static_cast<float>(std::max<double>(d, s));
}

// M = (P0(S0, D0), P1(S1, D1), P2(S2, D2), P3(S3, D3)); the fourth part matters only in CMYK.
template <Part P0, Part P1, Part P2, Part P3 = FromD>
inline ColourValue Mix(const ColourValue& s, const ColourValue& d) {
    ColourValue m;
    m[0] = P0(s[0], d[0]);
    m[1] = P1(s[1], d[1]);
    m[2] = P2(s[2], d[2]);
    m[3] = P3(s[3], d[3]);
    return m;
}

// M = (D0, D2 + S1, D1 + S2): the destination's two colour-difference components change
// places before the source's are added.
inline ColourValue SwapAdd(const ColourValue& s, const ColourValue& d) {
    ColourValue m;
    m[0] = d[0];
    m[1] = Sum(s[1], d[2]);
    m[2] = Sum(s[2], d[1]);
    return m;
}

// The source multiplied, channel by channel, with what BlendYIQQ makes of the two colours.
inline void yiq_q_multiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int tr = 0, tg = 0, tb = 0;
    BlendYIQQ(r1, g1, b1, r2, g2, b2, tr, tg, tb);
    BlendMultiply(r1, g1, b1, tr, tg, tb, r, g, b);
}

}  // namespace tocklet::blend_detail
