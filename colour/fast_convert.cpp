#include "tocklet/colour/fast_convert.h"
#include "tocklet/colour/fast_convert_routes.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tocklet/colour/fixed_pow.h"
#include "tocklet/colour/srgb_constants.h"
#include "tocklet/platform/numeric.h"

// The routes to bytes also come compiled for AVX2, chosen at run time, on x86-64 with GCC or
// clang.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOCKLET_BYTES_AVX2 1
#else
#define TOCKLET_BYTES_AVX2 0
#endif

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

// A float constant as the double it widens to.
constexpr double D(float v) {
    return v;
}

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
    static const LinearTable TABLE;
    return TABLE;
}
[[gnu::always_inline]] inline const FixedPow& CubeRoot() {
    static const FixedPow POWER(LAB_EXPONENT);
    return POWER;
}
[[gnu::always_inline]] inline const FixedPow& Gamma() {
    static const FixedPow POWER(INVERSE_GAMMA);
    return POWER;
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
// Straight to the modes' bytes. The byte of a linear channel v, trunc(255 clamp(float(
// Compand(v)))), rises with v in 255 steps, so it is the number of step points at or below v. The
// table holds those points, each found once with std::pow itself, and answers in a few
// comparisons without any power.
//
// Why the answer is the std::pow route's: the real companding curve rises with v, by at least
// 0.41 of v's relative change, and the std::pow route's value lies within 2^-50 of it. So the
// route's byte can differ from the real curve's only where the curve lies within 2^-50 of a
// float rounding boundary, that is for v within 2^-40 (relative) of the point where the curve
// crosses it; everywhere else both give the same byte, and the route's byte rises with v. The
// search for a step point ends between two neighbouring doubles whose bytes differ, which lie in
// that zone, so every stored point is within 2^-40 of its real crossing. A v within 2^-26 of a
// stored point, far wider than the zone, takes the std::pow route; any other v is on the same
// side of the stored point as of the zone, and the count of points below it is the route's byte.
// (That 2^-26 also leaves room for a linear channel worked out in other steps, within 2^-44 of
// XYZToRGB's: the first point lies above 2^-12, so 2^-26 of it is at least 2^-38.)
// ---------------------------------------------------------------------------------------------

namespace {

// The byte the modes make of one channel c of an inverse conversion: c clamped as ClampColour
// clamps it, times 255, truncated.
int ChannelByte(float c) {
    ColourValue v;
    v[0] = c;
    ClampColour(v);
    return TruncToInt(255.0 * v[0]);
}

// The byte of linear channel v by the std::pow route.
int ExactByte(double v) {
    return ChannelByte(static_cast<float>(srgb::Compand(v)));
}

#if TOCKLET_BYTES_AVX2
// Four doubles side by side, for the routes to bytes compiled for AVX2: lanes 0, 1 and 2 hold
// the three components, lane 3 a copy that is ignored. Every operation on them is the scalar
// route's, lane by lane, so each lane holds its bits. These wide values never cross a function
// boundary out of this file, so the calling convention GCC warns about does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
using Double4 = double __attribute__((vector_size(32)));
using Long4 = int64_t __attribute__((vector_size(32)));
using Bits4 = uint64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// The helpers of the AVX2 routes, inlined into them and compiled for AVX2 with them.
#define TOCKLET_AVX2_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

TOCKLET_AVX2_INLINE Double4 Splat4(double v) {
    return Double4{v, v, v, v};
}
TOCKLET_AVX2_INLINE Double4 Abs4(Double4 v) {
    return reinterpret_cast<Double4>(reinterpret_cast<Bits4>(v) & 0x7fffffffffffffffull);
}
TOCKLET_AVX2_INLINE Double4 Widen(Float4 v) {
    return __builtin_convertvector(v, Double4);
}
TOCKLET_AVX2_INLINE Float4 Narrow(Double4 v) {
    return __builtin_convertvector(v, Float4);
}
#endif

class ByteTable {
  public:
    ByteTable() {
        // steps[k]: the least positive double whose byte is at least k, by bisection over the
        // ordered bit patterns of the doubles between 0 (byte 0) and 2 (byte 255).
        double steps[256];
        for (int k = 1; k < 256; ++k) {
            uint64_t below = 0, at = std::bit_cast<uint64_t>(2.0);
            while (at - below > 1) {
                const uint64_t mid = below + (at - below) / 2;
                (ExactByte(std::bit_cast<double>(mid)) >= k ? at : below) = mid;
            }
            steps[k] = std::bit_cast<double>(at);
        }
        for (int i = 0; i < CELLS; ++i) {
            const double start = std::bit_cast<double>(LOW + (static_cast<uint64_t>(i) << SHIFT));
            const double end = std::bit_cast<double>(LOW + (static_cast<uint64_t>(i + 1) << SHIFT));
            int count = 0;  // points at or below the cell's start
            while (count < 255 && steps[count + 1] <= start)
                ++count;
            base_[i] = static_cast<uint8_t>(count);
            cells_[i].below = count > 0 ? steps[count] : -INFINITY;
            cells_[i].above = count < 255 ? steps[count + 1] : INFINITY;
            // A cell is narrower than the gap between two points (2^-7 of v against 2^-6.8 at
            // the top), so none holds two, nor one and the zone of the next; were one to, all
            // its values would take std::pow.
            if (count < 254 && steps[count + 2] * (1 - 2 * BAND) < end) cells_[i].below = INFINITY;
        }
        // Below the first cell every byte is 0 and from the last cell's end every byte is 255.
        usable_ = steps[1] * (1 - 2 * BAND) > std::bit_cast<double>(LOW) &&
                  steps[255] * (1 + 2 * BAND) < 2.0;
    }

    // The byte of linear channel v, bit for bit the std::pow route's.
    [[gnu::always_inline]] int operator()(double v) const {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        if (bits < LOW) return 0;  // 0 and positive values below the table
        if (bits < HIGH) [[likely]] {
            const std::size_t i = (bits - LOW) >> SHIFT;
            const Cell& cell = cells_[i];
            const bool near =
                v - cell.below < cell.below * BAND || std::fabs(v - cell.above) < cell.above * BAND;
            if (!near && usable_) [[likely]]
                return base_[i] + (v >= cell.above ? 1 : 0);
            return ExactByte(v);
        }
        if (bits < INFINITE) return 255;  // 2 and above
        if (bits >= NEGATIVE && bits <= NEGATIVE_INFINITE) return 0;
        return ExactByte(v);  // infinite or not a number
    }

#if TOCKLET_BYTES_AVX2
    // operator() on lanes 0, 1 and 2 of v side by side, into r, g, b; false (the bytes
    // unspecified) where a lane takes the std::pow route. The lanes must be finite. Values
    // outside the table are held at its ends, where the byte is 0 below and 255 above, so no
    // branch depends on v.
    TOCKLET_AVX2_INLINE bool Settled3(Double4 v, int& r, int& g, int& b) const {
        const Double4 low = Splat4(std::bit_cast<double>(LOW));
        const Double4 top = Splat4(std::bit_cast<double>(HIGH - 1));  // the last double below 2
        Double4 held = v > low ? v : low;
        held = held < top ? held : top;
        const Bits4 index = (reinterpret_cast<Bits4>(held) - LOW) >> SHIFT;
        const Cell& c0 = cells_[index[0]];
        const Cell& c1 = cells_[index[1]];
        const Cell& c2 = cells_[index[2]];
        const Double4 below = {c0.below, c1.below, c2.below, c2.below};
        const Double4 above = {c0.above, c1.above, c2.above, c2.above};
        const Long4 up = held >= above;  // -1 or 0
        r = base_[index[0]] - static_cast<int>(up[0]);
        g = base_[index[1]] - static_cast<int>(up[1]);
        b = base_[index[2]] - static_cast<int>(up[2]);
        const Long4 near =
            (held - below < below * Splat4(BAND)) | (Abs4(held - above) < above * Splat4(BAND));
        return (near[0] | near[1] | near[2]) == 0 && usable_;
    }
#endif

  private:
    // The cells: 128 per binade of v from 2^-13 up to 2, by the exponent and the top 7 bits of
    // the fraction.
    static constexpr int SHIFT = 52 - 7;
    static constexpr uint64_t LOW = 0x3f20000000000000ull;   // 2^-13
    static constexpr uint64_t HIGH = 0x4000000000000000ull;  // 2
    static constexpr uint64_t INFINITE = 0x7ff0000000000000ull;
    static constexpr uint64_t NEGATIVE = 0x8000000000000000ull;
    static constexpr uint64_t NEGATIVE_INFINITE = 0xfff0000000000000ull;
    static constexpr int CELLS = static_cast<int>((HIGH - LOW) >> SHIFT);
    static constexpr double BAND = 0x1p-26;

    struct Cell {
        double below;  // the last point at or below the cell's start (-inf if none)
        double above;  // the first point above it (+inf if none)
    };
    Cell cells_[CELLS];
    uint8_t base_[CELLS];  // the byte at the cell's start
    bool usable_;
};

[[gnu::always_inline]] inline const ByteTable& Bytes() {
    static const ByteTable TABLE;
    return TABLE;
}

// The three linear channels of XYZToRGB, by its own operations.
[[gnu::always_inline]] inline void LinearRGB(const ColourValue& xyz, double (&v)[3]) {
    const double x = static_cast<double>(xyz[0]) * WHITE[0] / 100.0f;
    const double y = xyz[1];  // y * 100 / 100, as in XYZToRGBSettled
    const double z = static_cast<double>(xyz[2]) * WHITE[2] / 100.0f;
    for (int i = 0; i < 3; ++i)
        v[i] = Row(TO_RGB[i], x, y, z);
}

// The plain route to the bytes: the conversion's floats clamped, times 255, truncated.
void ClampedBytes(ColourValue rgb, int& r, int& g, int& b) {
    ClampColour(rgb);
    r = TruncToInt(255.0 * rgb[0]);
    g = TruncToInt(255.0 * rgb[1]);
    b = TruncToInt(255.0 * rgb[2]);
}

}  // namespace

namespace bytes_detail {

void XYZToBytesPortable(const ColourValue& xyz, int& r, int& g, int& b) {
    double v[3];
    LinearRGB(xyz, v);
    const ByteTable& bytes = Bytes();
    r = bytes(v[0]);
    g = bytes(v[1]);
    b = bytes(v[2]);
}

void LabToBytesPortable(const ColourValue& lab, int& r, int& g, int& b) {
    ColourValue xyz;
    if (LabToXYZSettled(lab, xyz)) return XYZToBytesPortable(xyz, r, g, b);
    ClampedBytes(LabToRGB(lab), r, g, b);
}

#if TOCKLET_BYTES_AVX2

namespace {

TOCKLET_AVX2_INLINE Double4 Load(const ColourValue& v) {
    return Widen(Float4{v[0], v[1], v[2], v[2]});
}

// Settle on every lane: out holds each lane's float, the result each lane's verdict (-1 settled,
// 0 not).
TOCKLET_AVX2_INLINE Int4 Settle4(Double4 v, Double4 err, Float4& out) {
    out = Narrow(v);
    return reinterpret_cast<Int4>(Narrow(v - err)) == reinterpret_cast<Int4>(Narrow(v + err));
}

TOCKLET_AVX2_INLINE bool AllSettled(Int4 settled) {
    return (settled[0] & settled[1] & settled[2]) != 0;
}

// The bytes of XYZToRGB(xyz) into r, g, b; false when not settled. The products with the
// reciprocal of XYZToRGB's divisor 100 are within 2^-51 of its quotients, so with components
// below 8 each linear channel lies within 2^-44 of XYZToRGB's, which the table allows for.
TOCKLET_AVX2_INLINE bool XYZToBytesSettled4(Double4 xyz, int& r, int& g, int& b) {
    const Long4 small = Abs4(xyz) < Splat4(8.0);  // false for a value that is not a number
    // x * WHITE[0] / 100, y (XYZToRGB's y * 100 / 100, the float times 100 being exact) and
    // z * WHITE[2] / 100.
    const Double4 white = {D(WHITE[0]), 1.0, D(WHITE[2]), 1.0};
    const Double4 per_cent = {1.0 / D(100.0f), 1.0, 1.0 / D(100.0f), 1.0};
    const Double4 scaled = xyz * white * per_cent;
    // Row(TO_RGB[i], x, y, z) in lane i.
    const Double4 column[3] = {
        {D(TO_RGB[0][0]), D(TO_RGB[1][0]), D(TO_RGB[2][0]), 0.0},
        {D(TO_RGB[0][1]), D(TO_RGB[1][1]), D(TO_RGB[2][1]), 0.0},
        {D(TO_RGB[0][2]), D(TO_RGB[1][2]), D(TO_RGB[2][2]), 0.0},
    };
    const Double4 linear = column[0] * Splat4(scaled[0]) + column[1] * Splat4(scaled[1]) +
                           column[2] * Splat4(scaled[2]);
    const bool settled = Bytes().Settled3(linear, r, g, b);
    return (small[0] & small[1] & small[2]) != 0 && settled;
}

// LabToXYZ into xyz; false when not settled. Its three quotients are formed as products with
// the reciprocals, within 2^-51 of each quotient, so each sum lies within 2^-50 of the sum of its
// terms' sizes of LabToXYZ's, and each is settled as FastXYZToLab's are; the linear piece of the
// inverse f likewise. No branch depends on the components.
TOCKLET_AVX2_INLINE bool LabToXYZSettled4(const ColourValue& lab, Double4& xyz) {
    // (L + 16) / 116, a / 500, b / 200; adding -0 leaves a and b as they are, zeros included.
    const Double4 shift = {16.0, -0.0, -0.0, -0.0};
    const Double4 per = {1.0 / D(116.0f), 1.0 / D(500.0f), 1.0 / D(200.0f), 1.0};
    const Double4 q = (Load(lab) + shift) * per;
    Float4 fy_float;
    const Int4 fy_settled = Settle4(Splat4(q[0]), Abs4(Splat4(q[0])) * Splat4(SLACK), fy_float);
    // fx = a / 500 + fy, fy, fz = fy - b / 200 (as fy + -(b / 200), the same operation).
    const Double4 fy = Splat4(fy_float[0]);
    const Double4 term = {q[1], -0.0, -q[2], -0.0};
    const Double4 sum = fy + term;
    Float4 f_float;
    const Int4 f_settled = Settle4(sum, (Abs4(term) + Abs4(sum)) * Splat4(SLACK), f_float);
    // The inverse f of LabToXYZ: the cube above the threshold, else the linear piece. The cube is
    // rounded once (f * f is exact).
    const Double4 f = Widen(f_float);
    const Double4 cube = f * f * f;
    const Double4 cube_err = Abs4(cube) * Splat4(SLACK);
    const Double4 line = (f - Splat4(D(LAB_OFFSET))) * Splat4(1.0 / D(LAB_SLOPE));
    Float4 cube_float, line_float;
    const Int4 cube_settled = Settle4(cube, cube_err, cube_float);
    const Int4 line_settled = Settle4(line, Abs4(line) * Splat4(SLACK), line_float);
    const auto above = __builtin_convertvector(cube - cube_err > Splat4(D(LAB_EPSILON)), Int4);
    // Neither above nor below for a value that is not a number.
    const auto below = __builtin_convertvector(cube + cube_err < Splat4(D(LAB_EPSILON)), Int4);
    xyz = Widen(above ? cube_float : line_float);
    return fy_settled[0] != 0 && AllSettled(f_settled) &&
           AllSettled((above & cube_settled) | (below & line_settled));
}

}  // namespace

bool HaveAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

[[gnu::target("avx2")]] void XYZToBytesAvx2(const ColourValue& xyz, int& r, int& g, int& b) {
    if (!XYZToBytesSettled4(Load(xyz), r, g, b)) [[unlikely]]
        ClampedBytes(XYZToRGB(xyz), r, g, b);
}

[[gnu::target("avx2")]] void LabToBytesAvx2(const ColourValue& lab, int& r, int& g, int& b) {
    Double4 xyz;
    if (!LabToXYZSettled4(lab, xyz) || !XYZToBytesSettled4(xyz, r, g, b)) [[unlikely]]
        ClampedBytes(LabToRGB(lab), r, g, b);
}

#else

bool HaveAvx2() {
    return false;
}
void XYZToBytesAvx2(const ColourValue& xyz, int& r, int& g, int& b) {
    XYZToBytesPortable(xyz, r, g, b);
}
void LabToBytesAvx2(const ColourValue& lab, int& r, int& g, int& b) {
    LabToBytesPortable(lab, r, g, b);
}

#endif

}  // namespace bytes_detail

namespace {

// The widest route this CPU runs, chosen once.
using BytesRoute = void (*)(const ColourValue&, int&, int&, int&);
struct BytesRoutes {
    BytesRoute xyz, lab;
};
const BytesRoutes& Routes() {
    static const BytesRoutes ROUTES =
        bytes_detail::HaveAvx2()
            ? BytesRoutes{bytes_detail::XYZToBytesAvx2, bytes_detail::LabToBytesAvx2}
            : BytesRoutes{bytes_detail::XYZToBytesPortable, bytes_detail::LabToBytesPortable};
    return ROUTES;
}

}  // namespace

void FastXYZToBytes(const ColourValue& xyz, int& r, int& g, int& b) {
    Routes().xyz(xyz, r, g, b);
}

void FastLabToBytes(const ColourValue& lab, int& r, int& g, int& b) {
    Routes().lab(lab, r, g, b);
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
    static constexpr Double2 ROW_X[] = {Splat(D(TO_XYZ[0][0])), Splat(D(TO_XYZ[0][1])),
                                        Splat(D(TO_XYZ[0][2])), Splat(D(WHITE[0]))};
    static constexpr Double2 ROW_Y[] = {Splat(D(TO_XYZ[1][0])), Splat(D(TO_XYZ[1][1])),
                                        Splat(D(TO_XYZ[1][2])), Splat(D(WHITE[1]))};
    static constexpr Double2 ROW_Z[] = {Splat(D(TO_XYZ[2][0])), Splat(D(TO_XYZ[2][1])),
                                        Splat(D(TO_XYZ[2][2])), Splat(D(WHITE[2]))};
    return {ToFloat((ROW_X[0] * r + ROW_X[1] * g + ROW_X[2] * b) * (Splat(1.0) / ROW_X[3])),
            ToFloat((ROW_Y[0] * r + ROW_Y[1] * g + ROW_Y[2] * b) * (Splat(1.0) / ROW_Y[3])),
            ToFloat((ROW_Z[0] * r + ROW_Z[1] * g + ROW_Z[2] * b) * (Splat(1.0) / ROW_Z[3]))};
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
