#include "tocklet/colour/fast_convert.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "tocklet/colour/fixed_pow.h"
#include "tocklet/colour/srgb_constants.h"

namespace tocklet {

namespace {

// The constants of colour.cpp's conversions, from their one home.
using namespace srgb;

// How far a value computed here may lie from the one the std::pow route computes before both
// are rounded to float. A power from FixedPow is within 2^-48 of the exact power and std::pow
// within one unit in the last place (2^-52), so the two powers differ by less than 2^-47 of
// their size; each of the two routes then rounds at most two more operations (2^-53 each) on
// values no larger than the sum of the magnitudes of the terms. 2^-44 of that sum bounds it
// all with room to spare, and is still 2^20 times finer than a float's step.
constexpr double SLACK = 0x1p-44;

// Stores v as a float when every value within err of v rounds to the same float (the same bits,
// so a zero keeps its sign); false when the rounding is not settled. The stored float is v's own
// rounding (equal to both ends' when settled), which keeps the check off the data path.
[[gnu::always_inline]] inline bool Settle(double v, double err, float& out) {
    const auto lo = static_cast<float>(v - err);
    const auto hi = static_cast<float>(v + err);
    out = static_cast<float>(v);
    return std::bit_cast<uint32_t>(lo) == std::bit_cast<uint32_t>(hi);
}

// The linear value of each 8-bit channel, the expression of RGBToXYZ evaluated once per byte.
// scaled holds it times 100 as RGBToXYZ forms that product, in double.
struct LinearTable {
    float value[256];
    double scaled[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i) {
            value[i] = Linearise(static_cast<float>(i) / 255.0f);
            scaled[i] = static_cast<double>(value[i]) * 100.0f;
        }
    }
};

[[gnu::always_inline]] inline const LinearTable& Linear() {
    static const LinearTable table;
    return table;
}
[[gnu::always_inline]] inline const FixedPow& CubeRoot() {
    static const FixedPow power(LAB_EXPONENT);
    return power;
}
[[gnu::always_inline]] inline const FixedPow& Gamma() {
    static const FixedPow power(INVERSE_GAMMA);
    return power;
}

bool IsByte(int v) {
    return static_cast<unsigned>(v) < 256u;
}

// f of XYZToLab. A float above the threshold is a positive normal value, inside FixedPow's
// table range.
[[gnu::always_inline]] inline double LabF(const FixedPow& cube_root, float t) {
    return t > LAB_EPSILON ? cube_root.InRange(t) : LAB_SLOPE * static_cast<double>(t) + LAB_OFFSET;
}

// The inverse f of LabToXYZ into out; false when it is not settled. f * f is exact in double,
// so the cube is rounded once.
[[gnu::always_inline]] inline bool LabFInverse(float f, float& out) {
    const double fd = f;
    const double cube = fd * fd * fd;
    const double err = std::fabs(cube) * SLACK;
    if (cube - err > LAB_EPSILON) return Settle(cube, err, out);
    if (cube + err < LAB_EPSILON) {
        out = static_cast<float>((fd - LAB_OFFSET) / LAB_SLOPE);
        return true;
    }
    return false;  // too near the threshold (or not finite)
}

// The companding of XYZToRGB into out; false when it is not settled.
[[gnu::always_inline]] inline bool Compand(const FixedPow& gamma, double v, float& out) {
    if (v > COMPAND_THRESHOLD) {
        const double g = gamma(v);
        return Settle(SCALE * g - OFFSET, (SCALE * std::fabs(g) + OFFSET) * SLACK, out);
    }
    out = static_cast<float>(LINEAR_SLOPE * v);
    return true;
}

}  // namespace

ColourValue UnitColour(int r, int g, int b) {
    ColourValue v;
    v[0] = static_cast<float>(r) / 255.0f;
    v[1] = static_cast<float>(g) / 255.0f;
    v[2] = static_cast<float>(b) / 255.0f;
    return v;
}

ColourValue FastRGBToXYZ(int r, int g, int b) {
    if (!IsByte(r) || !IsByte(g) || !IsByte(b)) return RGBToXYZ(UnitColour(r, g, b));
    const LinearTable& linear = Linear();
    const double rl = linear.scaled[r], gl = linear.scaled[g], bl = linear.scaled[b];
    ColourValue v;
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(Row(TO_XYZ[i], rl, gl, bl) / WHITE[i]);
    return v;
}

ColourValue FastXYZToLab(const ColourValue& xyz) {
    const FixedPow& cube_root = CubeRoot();
    const double fx = LabF(cube_root, xyz[0]);
    const double fy = LabF(cube_root, xyz[1]);
    const double fz = LabF(cube_root, xyz[2]);
    // Each f is within SLACK of its std::pow twin (or equal to it), so a result k (f1 - f2)
    // moves by less than 2 |k| (|f1| + |f2|) SLACK, rounding included.
    const double ay = std::fabs(fy);
    ColourValue v;
    const bool settled =
        Settle(116.0f * fy - 16.0f, (232.0 * ay + 16.0) * SLACK, v.c[0]) &&
        Settle(500.0f * (fx - fy), 1000.0 * (std::fabs(fx) + ay) * SLACK, v.c[1]) &&
        Settle(200.0f * (fy - fz), 400.0 * (ay + std::fabs(fz)) * SLACK, v.c[2]);
    return settled ? v : XYZToLab(xyz);
}

ColourValue FastRGBToLab(int r, int g, int b) {
    return FastXYZToLab(FastRGBToXYZ(r, g, b));
}

namespace {

// FastLabToXYZ into v; false when not settled.
[[gnu::always_inline]] inline bool LabToXYZSettled(const ColourValue& lab, ColourValue& v) {
    const double l = lab[0], a = lab[1], b = lab[2];
    const auto fy = static_cast<float>((l + 16.0f) / 116.0f);
    const auto fx = static_cast<float>(a / 500.0f + fy);
    const auto fz = static_cast<float>(fy - b / 200.0f);
    return LabFInverse(fx, v.c[0]) && LabFInverse(fy, v.c[1]) && LabFInverse(fz, v.c[2]);
}

// FastXYZToRGB into v; false when not settled.
[[gnu::always_inline]] inline bool XYZToRGBSettled(const ColourValue& xyz, ColourValue& v) {
    const double x = static_cast<double>(xyz[0]) * WHITE[0] / 100.0f;
    // The float times 100 is exact in double, so XYZToRGB's y * 100 / 100 is y itself.
    const double y = xyz[1];
    const double z = static_cast<double>(xyz[2]) * WHITE[2] / 100.0f;
    const FixedPow& gamma = Gamma();
    return Compand(gamma, Row(TO_RGB[0], x, y, z), v.c[0]) &&
           Compand(gamma, Row(TO_RGB[1], x, y, z), v.c[1]) &&
           Compand(gamma, Row(TO_RGB[2], x, y, z), v.c[2]);
}

}  // namespace

ColourValue FastLabToXYZ(const ColourValue& lab) {
    ColourValue v;
    return LabToXYZSettled(lab, v) ? v : LabToXYZ(lab);
}

ColourValue FastXYZToRGB(const ColourValue& xyz) {
    ColourValue v;
    return XYZToRGBSettled(xyz, v) ? v : XYZToRGB(xyz);
}

ColourValue FastLabToRGB(const ColourValue& lab) {
    ColourValue xyz, rgb;
    if (!LabToXYZSettled(lab, xyz)) return LabToRGB(lab);
    return XYZToRGBSettled(xyz, rgb) ? rgb : XYZToRGB(xyz);
}

// ---------------------------------------------------------------------------------------------
// Two colours at once: lane 0 is the first colour, lane 1 the second. Every operation below is
// the scalar route's operation applied lane by lane (vector IEEE arithmetic rounds each lane as
// the scalar instruction does), so each lane holds the scalar route's bits.
// ---------------------------------------------------------------------------------------------

namespace {

using Double2 = FixedPow::Double2;
using Float2 = float __attribute__((vector_size(8)));
using Bits2 = uint64_t __attribute__((vector_size(16)));

constexpr double D(float v) {
    return v;
}
// v in both lanes, so that constants load as one vector.
constexpr Double2 Splat(double v) {
    return Double2{v, v};
}

Double2 ToDouble(Float2 v) {
    return __builtin_convertvector(v, Double2);
}
Float2 ToFloat(Double2 v) {
    return __builtin_convertvector(v, Float2);
}
Double2 Abs(Double2 v) {
    return reinterpret_cast<Double2>(reinterpret_cast<Bits2>(v) & 0x7fffffffffffffffull);
}

// Settle on both lanes; true only when both are settled.
[[gnu::always_inline]] inline bool SettlePair(Double2 v, Double2 err, Float2& out) {
    const Float2 lo = ToFloat(v - err), hi = ToFloat(v + err);
    out = ToFloat(v);
    return std::bit_cast<uint64_t>(lo) == std::bit_cast<uint64_t>(hi);
}

struct XYZPair {
    Float2 x, y, z;
};

// FastRGBToXYZ's arithmetic on two byte colours, except that each quotient is formed as the
// product with the divisor's rounded reciprocal: a division takes several times a product's
// latency, and this one lies on the longest chain of a pixel. The product can differ from the
// quotient in the last bit of the double, but the float it rounds to is the same for every one
// of the 2^24 byte colours, as the tests check exhaustively; the inputs here are bytes only.
[[gnu::always_inline]] inline XYZPair RGBToXYZPair(int r1, int g1, int b1, int r2, int g2, int b2) {
    const LinearTable& linear = Linear();
    const Double2 r = {linear.scaled[r1], linear.scaled[r2]};
    const Double2 g = {linear.scaled[g1], linear.scaled[g2]};
    const Double2 b = {linear.scaled[b1], linear.scaled[b2]};
    // Each row of the matrix with its white-point divisor.
    static constexpr Double2 kX[] = {Splat(D(TO_XYZ[0][0])), Splat(D(TO_XYZ[0][1])),
                                     Splat(D(TO_XYZ[0][2])), Splat(D(WHITE[0]))};
    static constexpr Double2 kY[] = {Splat(D(TO_XYZ[1][0])), Splat(D(TO_XYZ[1][1])),
                                     Splat(D(TO_XYZ[1][2])), Splat(D(WHITE[1]))};
    static constexpr Double2 kZ[] = {Splat(D(TO_XYZ[2][0])), Splat(D(TO_XYZ[2][1])),
                                     Splat(D(TO_XYZ[2][2])), Splat(D(WHITE[2]))};
    return {ToFloat((kX[0] * r + kX[1] * g + kX[2] * b) * (Splat(1.0) / kX[3])),
            ToFloat((kY[0] * r + kY[1] * g + kY[2] * b) * (Splat(1.0) / kY[3])),
            ToFloat((kZ[0] * r + kZ[1] * g + kZ[2] * b) * (Splat(1.0) / kZ[3]))};
}

// LabF on two lanes: lanes at or below the threshold take the linear piece (their power lane is
// fed 1, a harmless in-range value, and discarded).
[[gnu::always_inline]] inline Double2 LabFPair(const FixedPow& cube_root, Float2 t_float) {
    const Double2 t = ToDouble(t_float);
    const auto above = t > Splat(D(LAB_EPSILON));
    const Double2 power = cube_root.InRangePair(above ? t : Splat(1.0));
    const Double2 linear = Splat(D(LAB_SLOPE)) * t + Splat(D(LAB_OFFSET));
    return above ? power : linear;
}

[[gnu::always_inline]] inline void Store(ColourValue& s, ColourValue& d, Float2 c0, Float2 c1,
                                         Float2 c2) {
    s = ColourValue();
    d = ColourValue();
    s[0] = c0[0], s[1] = c1[0], s[2] = c2[0];
    d[0] = c0[1], d[1] = c1[1], d[2] = c2[1];
}

}  // namespace

void FastRGBToXYZPair(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                      ColourValue& d) {
    if (!IsByte(r1) || !IsByte(g1) || !IsByte(b1) || !IsByte(r2) || !IsByte(g2) || !IsByte(b2)) {
        s = FastRGBToXYZ(r1, g1, b1);
        d = FastRGBToXYZ(r2, g2, b2);
        return;
    }
    const XYZPair xyz = RGBToXYZPair(r1, g1, b1, r2, g2, b2);
    Store(s, d, xyz.x, xyz.y, xyz.z);
}

void FastRGBToLabPair(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                      ColourValue& d) {
    if (!IsByte(r1) || !IsByte(g1) || !IsByte(b1) || !IsByte(r2) || !IsByte(g2) || !IsByte(b2)) {
        s = FastRGBToLab(r1, g1, b1);
        d = FastRGBToLab(r2, g2, b2);
        return;
    }
    const FixedPow& cube_root = CubeRoot();
    const XYZPair xyz = RGBToXYZPair(r1, g1, b1, r2, g2, b2);
    const Double2 fx = LabFPair(cube_root, xyz.x);
    const Double2 fy = LabFPair(cube_root, xyz.y);
    const Double2 fz = LabFPair(cube_root, xyz.z);
    // The bounds of FastXYZToLab.
    const Double2 ay = Abs(fy);
    Float2 l, a, b;
    const bool settled =
        SettlePair(Splat(116.0) * fy - Splat(16.0), (Splat(232.0) * ay + Splat(16.0)) * SLACK, l) &&
        SettlePair(Splat(500.0) * (fx - fy), Splat(1000.0 * SLACK) * (Abs(fx) + ay), a) &&
        SettlePair(Splat(200.0) * (fy - fz), Splat(400.0 * SLACK) * (ay + Abs(fz)), b);
    if (!settled) {
        s = FastRGBToLab(r1, g1, b1);
        d = FastRGBToLab(r2, g2, b2);
        return;
    }
    Store(s, d, l, a, b);
}

}  // namespace tocklet
