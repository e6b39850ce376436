// Building blocks for blend modes: wrappers that turn a formula of one channel pair into a
// BlendFunction, and the small helpers the formulas share. Internal to the colour library.
#pragma once

#include <cstdint>
#include <numbers>

namespace tocklet::blend_detail {

constexpr int Min(int a, int b) {
    return a < b ? a : b;
}
constexpr int Max(int a, int b) {
    return a > b ? a : b;
}
constexpr int Abs(int a) {
    return a < 0 ? -a : a;
}
// x limited to 0..255.
constexpr int Clamp255(int x) {
    return Max(0, Min(255, x));
}
// A logical right shift of the 32-bit value.
constexpr int Shr(int x, int n) {
    return static_cast<int>(static_cast<uint32_t>(x) >> n);
}
// Maximum and minimum on doubles; a NaN compared with 0 gives 0.
constexpr double MaxD(double a, double b) {
    return b > a ? b : a;
}
constexpr double MinD(double a, double b) {
    return b < a ? b : a;
}
// An angle given in degrees, in radians (the callers pass s steps of 180/256 degrees).
inline double StepRadians(double degrees) {
    return degrees * (std::numbers::pi / 180.0);
}

// Each result channel from the same channel of source and destination alone.
template <int (*F)(int s, int d)>
inline void PerChannel(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    r = F(r1, r2);
    g = F(g1, g2);
    b = F(b1, b2);
}

// Each result channel from its own pair plus the channel sums T1 (source) and T2 (destination).
template <int (*F)(int s, int d, int t1, int t2)>
inline void WithSums(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    const int t1 = r1 + g1 + b1, t2 = r2 + g2 + b2;
    r = F(r1, r2, t1, t2);
    g = F(g1, g2, t1, t2);
    b = F(b1, b2, t1, t2);
}

// Each result channel from its own pair plus the weighted sums W = 3 r + 6 g + b of the source
// (W1) and the destination (W2).
template <int (*F)(int s, int d, int w1, int w2)>
inline void WithWeights(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    const int w1 = 3 * r1 + 6 * g1 + b1, w2 = 3 * r2 + 6 * g2 + b2;
    r = F(r1, r2, w1, w2);
    g = F(g1, g2, w1, w2);
    b = F(b1, b2, w1, w2);
}

// Each result channel from its own pair plus the other two source channels, in red, green, blue
// order.
template <int (*F)(int s, int d, int o1, int o2)>
inline void WithOtherSources(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b) {
    r = F(r1, r2, g1, b1);
    g = F(g1, g2, r1, b1);
    b = F(b1, b2, r1, g1);
}

// The formula F evaluated once for every (s, d) in 0..255 on first use and looked up after that;
// for formulas whose divisions, floating-point steps or transcendental calls would dominate a
// blend. Pairs outside 0..255 are evaluated directly, and so is every pair if F ever leaves
// 0..255 (so that such a fault stays visible), so the results are always the formula's.
template <int (*F)(int s, int d)>
struct FormulaTable {
    uint8_t value[256][256];
    bool usable = true;
    // Out of line, so that the lookup below stays small enough to inline.
    [[gnu::noinline]] FormulaTable() {
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                const int v = F(i, j);
                if (v < 0 || v > 255) usable = false;
                value[i][j] = static_cast<uint8_t>(v);
            }
        }
    }
};

template <int (*F)(int s, int d)>
inline int Tabulated(int s, int d) {
    static const FormulaTable<F> TABLE;
    if (TABLE.usable && static_cast<unsigned>(s) < 256u && static_cast<unsigned>(d) < 256u) {
        return TABLE.value[s][d];
    }
    return F(s, d);
}

}  // namespace tocklet::blend_detail
