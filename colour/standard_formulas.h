// The formulas of the sixteen standard blend modes of the W3C Compositing and Blending Level 1
// recommendation (the CSS mix-blend-mode keywords), computed in double from cb = d / 255 (the
// backdrop: the destination) and cs = s / 255 (the source), each result rounded to the nearest
// level. Internal to the colour library: blend_modes.cpp makes the modes of blend_mode_list.h out
// of them.
#pragma once

#include <cmath>

#include "tocklet/colour/mode_wrappers.h"

namespace tocklet::blend_detail {

// v in 0..1 as the nearest of the levels 0..255 (a hair outside 0..1 still lands on 0 or 255).
inline int NearestLevel(double v) {
    return Clamp255(static_cast<int>(std::floor(v * 255.0 + 0.5)));
}

// ---- The separable modes: B(cb, cs) on each channel alone.

template <double (*B)(double cb, double cs)>
int Separable(int s, int d) {
    return NearestLevel(B(d / 255.0, s / 255.0));
}

// cs
constexpr double w3c_normal(double, double cs) {
    return cs;
}
// cb cs
constexpr double w3c_multiply(double cb, double cs) {
    return cb * cs;
}
// cb + cs - cb cs
constexpr double w3c_screen(double cb, double cs) {
    return cb + cs - cb * cs;
}
// cs <= 0.5: multiply(cb, 2 cs); else screen(cb, 2 cs - 1)
constexpr double w3c_hard_light(double cb, double cs) {
    return cs <= 0.5 ? w3c_multiply(cb, 2 * cs) : w3c_screen(cb, 2 * cs - 1);
}
// hard-light with the roles of backdrop and source exchanged
constexpr double w3c_overlay(double cb, double cs) {
    return w3c_hard_light(cs, cb);
}
// min(cb, cs)
constexpr double w3c_darken(double cb, double cs) {
    return cs < cb ? cs : cb;
}
// max(cb, cs)
constexpr double w3c_lighten(double cb, double cs) {
    return cs > cb ? cs : cb;
}
// cb = 0: 0; cs = 1: 1; else min(1, cb / (1 - cs))
constexpr double w3c_color_dodge(double cb, double cs) {
    if (cb == 0) return 0;
    if (cs == 1) return 1;
    return MinD(1, cb / (1 - cs));
}
// cb = 1: 1; cs = 0: 0; else 1 - min(1, (1 - cb) / cs)
constexpr double w3c_color_burn(double cb, double cs) {
    if (cb == 1) return 1;
    if (cs == 0) return 0;
    return 1 - MinD(1, (1 - cb) / cs);
}
// cs <= 0.5: cb - (1 - 2 cs) cb (1 - cb); else cb + (2 cs - 1)(D(cb) - cb), where
// D(cb) = ((16 cb - 12) cb + 4) cb for cb <= 0.25, else sqrt(cb)
inline double w3c_soft_light(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}
// |cb - cs|
constexpr double w3c_difference(double cb, double cs) {
    return cb > cs ? cb - cs : cs - cb;
}
// cb + cs - 2 cb cs
constexpr double w3c_exclusion(double cb, double cs) {
    return cb + cs - 2 * cb * cs;
}

// ---- The non-separable modes, on whole colours (red, green, blue in 0..1).

struct Unit3 {
    double c[3];
};

// Lum(C) = 0.3 R + 0.59 G + 0.11 B
inline double Lum(const Unit3& c) {
    return 0.3 * c.c[0] + 0.59 * c.c[1] + 0.11 * c.c[2];
}
// ClipColor(C): pulls C towards its own luminosity until every channel lies in 0..1.
inline Unit3 ClipColor(Unit3 c) {
    const double l = Lum(c);
    const double n = std::fmin(c.c[0], std::fmin(c.c[1], c.c[2]));
    const double x = std::fmax(c.c[0], std::fmax(c.c[1], c.c[2]));
    if (n < 0) {
        for (double& v : c.c)
            v = l + (v - l) * l / (l - n);
    }
    if (x > 1) {
        for (double& v : c.c)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}
// SetLum(C, l): C shifted to luminosity l, then clipped.
inline Unit3 SetLum(Unit3 c, double l) {
    const double d = l - Lum(c);
    for (double& v : c.c)
        v += d;
    return ClipColor(c);
}
// Sat(C) = max(C) - min(C)
inline double Sat(const Unit3& c) {
    return std::fmax(c.c[0], std::fmax(c.c[1], c.c[2])) -
           std::fmin(c.c[0], std::fmin(c.c[1], c.c[2]));
}
// SetSat(C, s): Cmax = s, Cmid scaled in proportion, Cmin = 0; a grey C gives black.
inline Unit3 SetSat(Unit3 c, double s) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c.c[i] > c.c[mx]) mx = i;
        if (c.c[i] < c.c[mn]) mn = i;
    }
    if (mx == mn) mn = mx == 0 ? 1 : 0;  // all three equal
    const int mid = 3 - mx - mn;
    Unit3 out{};
    if (c.c[mx] > c.c[mn]) {
        out.c[mid] = (c.c[mid] - c.c[mn]) * s / (c.c[mx] - c.c[mn]);
        out.c[mx] = s;
    }
    return out;
}

// The colour-level wrapper: both colours into 0..1, B(Cb, Cs), each channel to its nearest level.
template <Unit3 (*B)(const Unit3& cb, const Unit3& cs)>
void NonSeparable(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    const Unit3 cs{{r1 / 255.0, g1 / 255.0, b1 / 255.0}};
    const Unit3 cb{{r2 / 255.0, g2 / 255.0, b2 / 255.0}};
    const Unit3 out = B(cb, cs);
    r = NearestLevel(out.c[0]);
    g = NearestLevel(out.c[1]);
    b = NearestLevel(out.c[2]);
}

// SetLum(SetSat(Cs, Sat(Cb)), Lum(Cb))
inline Unit3 w3c_hue(const Unit3& cb, const Unit3& cs) {
    return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
}
// SetLum(SetSat(Cb, Sat(Cs)), Lum(Cb))
inline Unit3 w3c_saturation(const Unit3& cb, const Unit3& cs) {
    return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
}
// SetLum(Cs, Lum(Cb))
inline Unit3 w3c_color(const Unit3& cb, const Unit3& cs) {
    return SetLum(cs, Lum(cb));
}
// SetLum(Cb, Lum(Cs))
inline Unit3 w3c_luminosity(const Unit3& cb, const Unit3& cs) {
    return SetLum(cb, Lum(cs));
}

}  // namespace tocklet::blend_detail
