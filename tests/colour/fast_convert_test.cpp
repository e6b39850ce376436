// The faster XYZ and L*a*b* routes must return exactly the bits of the plain conversions: every
// 8-bit colour for the forward ones, and mixes, wide values and values at the branch thresholds
// for the inverse ones and for the routes straight to the modes' bytes.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tocklet/colour/colour.h"
#include "tocklet/colour/fast_convert.h"
#include "tocklet/colour/fast_convert_routes.h"
#include "tocklet/colour/fixed_pow.h"
#include "tocklet/platform/numeric.h"

namespace tocklet {
namespace {

bool SameBits(const ColourValue& a, const ColourValue& b) {
    return std::memcmp(a.c, b.c, sizeof a.c) == 0 && a.channels == b.channels;
}

std::string Text(const ColourValue& v) {
    std::string s;
    for (float c : v.c)
        s += std::to_string(c) + "[" + std::to_string(std::bit_cast<uint32_t>(c)) + "] ";
    return s;
}

ColourValue Value(float a, float b, float c) {
    ColourValue v;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    return v;
}

// Optimised builds check every 8-bit colour; unoptimised (sanitizer) builds, whose job here is
// memory and undefined behaviour, check one pair in 61.
#ifdef NDEBUG
constexpr int PAIR_STEP = 2;
#else
constexpr int PAIR_STEP = 2 * 61;
#endif

// Every 8-bit colour, alone and in both lanes of the two-colour routes (paired with its
// neighbour).
TEST(FastConvertTest, ForwardMatchesForEveryByteColour) {
    int mismatches = 0;
    auto expect = [&](int colour, const char* route, const ColourValue& fast,
                      const ColourValue& plain) {
        if (SameBits(fast, plain) || ++mismatches > 5) return;
        ADD_FAILURE() << route << " of " << (colour >> 16) << "," << ((colour >> 8) & 255) << ","
                      << (colour & 255) << ": " << Text(fast) << "vs " << Text(plain);
    };
    for (int colour = 0; colour < (1 << 24); colour += PAIR_STEP) {
        ColourValue xyz[2], lab[2];
        int rgb[2][3];
        for (int k = 0; k < 2; ++k) {
            const int c = colour + k;
            rgb[k][0] = c >> 16, rgb[k][1] = (c >> 8) & 255, rgb[k][2] = c & 255;
            xyz[k] = RGBToXYZ(ColourFromRGB(rgb[k][0], rgb[k][1], rgb[k][2]));
            lab[k] = XYZToLab(xyz[k]);
            expect(c, "FastRGBToXYZ", FastRGBToXYZ(rgb[k][0], rgb[k][1], rgb[k][2]), xyz[k]);
            expect(c, "FastXYZToLab", FastXYZToLab(xyz[k]), lab[k]);
        }
        for (int first = 0; first < 2; ++first) {
            const int* p = rgb[first];
            const int* q = rgb[1 - first];
            ColourValue s, d;
            FastRGBToXYZPair(p[0], p[1], p[2], q[0], q[1], q[2], s, d);
            expect(colour + first, "FastRGBToXYZPair", s, xyz[first]);
            expect(colour + 1 - first, "FastRGBToXYZPair", d, xyz[1 - first]);
            FastRGBToLabPair(p[0], p[1], p[2], q[0], q[1], q[2], s, d);
            expect(colour + first, "FastRGBToLabPair", s, lab[first]);
            expect(colour + 1 - first, "FastRGBToLabPair", d, lab[1 - first]);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FastConvertTest, ForwardOutsideTheByteRangeTakesThePlainRoute) {
    const int cases[][3] = {{256, 0, 0}, {-1, 128, 255}, {300, -25, 1000}, {1 << 30, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                     std::to_string(c[2]));
        const ColourValue unit = UnitColour(c[0], c[1], c[2]);
        EXPECT_TRUE(SameBits(FastRGBToXYZ(c[0], c[1], c[2]), RGBToXYZ(unit)));
        EXPECT_TRUE(SameBits(FastRGBToLab(c[0], c[1], c[2]), RGBToLab(unit)));
        ColourValue s, d;
        FastRGBToLabPair(c[0], c[1], c[2], 10, 20, 30, s, d);
        EXPECT_TRUE(SameBits(s, RGBToLab(unit)));
        EXPECT_TRUE(SameBits(d, RGBToLab(ColourFromRGB(10, 20, 30))));
        FastRGBToXYZPair(10, 20, 30, c[0], c[1], c[2], s, d);
        EXPECT_TRUE(SameBits(s, RGBToXYZ(ColourFromRGB(10, 20, 30))));
        EXPECT_TRUE(SameBits(d, RGBToXYZ(unit)));
    }
}

// The bytes the modes make of an inverse conversion's result: clamped, times 255, truncated.
std::array<int, 3> ClampedBytes(ColourValue rgb) {
    ClampColour(rgb);
    return {TruncToInt(255.0 * rgb[0]), TruncToInt(255.0 * rgb[1]), TruncToInt(255.0 * rgb[2])};
}

using BytesRoute = void (*)(const ColourValue&, int&, int&, int&);
std::array<int, 3> Bytes(BytesRoute route, const ColourValue& v) {
    std::array<int, 3> out{-1, -1, -1};
    route(v, out[0], out[1], out[2]);
    return out;
}

// The routes to bytes: the public functions and each instruction set's route this CPU runs.
struct BytesRoutes {
    const char* name;
    BytesRoute xyz, lab;
};
std::vector<BytesRoutes> AllBytesRoutes() {
    std::vector<BytesRoutes> routes = {
        {"FastXYZToBytes and FastLabToBytes", FastXYZToBytes, FastLabToBytes},
        {"portable", bytes_detail::XYZToBytesPortable, bytes_detail::LabToBytesPortable},
    };
    if (bytes_detail::HaveAvx2())
        routes.push_back({"AVX2", bytes_detail::XYZToBytesAvx2, bytes_detail::LabToBytesAvx2});
    return routes;
}

// One inverse input: compared through every inverse route it can take.
void ExpectSameInverse(const ColourValue& v, int& mismatches) {
    static const std::vector<BytesRoutes> ROUTES = AllBytesRoutes();
    bool same = SameBits(FastLabToXYZ(v), LabToXYZ(v)) && SameBits(FastLabToRGB(v), LabToRGB(v)) &&
                SameBits(FastXYZToRGB(v), XYZToRGB(v));
    const std::array<int, 3> lab = ClampedBytes(LabToRGB(v)), xyz = ClampedBytes(XYZToRGB(v));
    for (const BytesRoutes& route : ROUTES) {
        if (Bytes(route.lab, v) != lab || Bytes(route.xyz, v) != xyz) {
            same = false;
            if (mismatches < 5) ADD_FAILURE() << "the route to bytes " << route.name;
        }
    }
    if (!same && ++mismatches <= 5) ADD_FAILURE() << "input " << Text(v);
}

TEST(FastConvertTest, InverseMatchesOnMixesWideValuesAndThresholds) {
    int mismatches = 0;
    // The Lab and XYZ values of a grid of colours, and the sums, differences, products and
    // half-sums the recipes build from two of them.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 100000; ++i) {
        const int s[3] = {byte(random), byte(random), byte(random)};
        const int d[3] = {byte(random), byte(random), byte(random)};
        for (const ColourValue a : {RGBToLab(ColourFromRGB(s[0], s[1], s[2])),
                                    RGBToXYZ(ColourFromRGB(s[0], s[1], s[2]))}) {
            ExpectSameInverse(a, mismatches);
        }
        const ColourValue a = RGBToLab(ColourFromRGB(s[0], s[1], s[2]));
        const ColourValue b = RGBToLab(ColourFromRGB(d[0], d[1], d[2]));
        ExpectSameInverse(Value(a[0], a[1] + b[1], a[2] + b[2]), mismatches);
        ExpectSameInverse(Value((a[0] + b[0]) / 2, b[1], a[2]), mismatches);
        const ColourValue x = RGBToXYZ(ColourFromRGB(s[0], s[1], s[2]));
        const ColourValue y = RGBToXYZ(ColourFromRGB(d[0], d[1], d[2]));
        ExpectSameInverse(Value(x[0] + y[0], x[1] * y[1], y[2] - (1 - x[2])), mismatches);
    }
    // Wide values of either sign, tiny ones and non-finite ones.
    std::uniform_real_distribution<float> wide(-300.0f, 300.0f), narrow(-0.02f, 0.02f);
    for (int i = 0; i < 200000; ++i) {
        ExpectSameInverse(Value(wide(random), wide(random), wide(random)), mismatches);
        ExpectSameInverse(Value(narrow(random), narrow(random), narrow(random)), mismatches);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ExpectSameInverse(Value(inf, -inf, 0), mismatches);
    ExpectSameInverse(Value(nan, 1, 2), mismatches);
    ExpectSameInverse(Value(1e30f, -1e30f, 1e-40f), mismatches);
    // Runs of consecutive floats across each branch threshold: L* where the cube of
    // (L + 16) / 116 reaches 0.008856, and XYZ where a linear channel reaches 0.0031308.
    const float l_edge = 116.0f * std::cbrt(0.008856f) - 16.0f;
    const float y_edge = 0.0031308f / 1.8758f;
    float l = l_edge, y = y_edge;
    for (int i = 0; i < 20000; ++i) {
        l = std::nextafter(l, -inf);
        y = std::nextafter(y, -inf);
    }
    for (int i = 0; i < 40000; ++i) {
        ExpectSameInverse(Value(l, 0, 0), mismatches);
        ExpectSameInverse(Value(0, y, 0), mismatches);
        l = std::nextafter(l, inf);
        y = std::nextafter(y, inf);
    }
    // XYZ values whose companded red lies within a few doubles of a point halfway between two
    // floats (found by a search aimed at such points): there the table power and std::pow round
    // to different floats, so the fast route must see that its rounding is not settled.
    const float near_midpoints[][2] = {
        {0x1.411bf6p-5f, -0x1.f94316p-36f}, {0x1.59ca5ap-5f, -0x1.6ad1c6p-29f},
        {0x1.c75e7ep-5f, 0x1.faef58p-32f},  {0x1.34d89ep-4f, -0x1.bd889cp-31f},
        {0x1.b93de2p-3f, -0x1.4546dp-27f},  {0x1.ebc6d8p-3f, -0x1.ba8858p-29f},
    };
    for (const auto& [x, y] : near_midpoints)
        ExpectSameInverse(Value(x, y, 0), mismatches);
    EXPECT_EQ(mismatches, 0);
}

// Each of the 255 points where a channel's byte steps up, found here by bisection on the plain
// route, and the floats on both sides of it: X = Z = 0 makes the green linear channel 1.8758 Y
// exactly, so consecutive floats Y walk across each step in steps of 2^-24 of its size.
TEST(FastConvertTest, BytesStepWhereThePlainRouteSteps) {
    const auto green = [](float y) { return ClampedBytes(XYZToRGB(Value(0, y, 0)))[1]; };
    const std::vector<BytesRoutes> routes = AllBytesRoutes();
    int mismatches = 0;
    for (int k = 1; k < 256; ++k) {
        uint32_t below = 0, at = std::bit_cast<uint32_t>(2.0f);
        while (at - below > 1) {
            const uint32_t mid = below + (at - below) / 2;
            (green(std::bit_cast<float>(mid)) >= k ? at : below) = mid;
        }
        for (uint32_t bits = at - 300; bits < at + 300; ++bits) {
            const ColourValue v = Value(0, std::bit_cast<float>(bits), 0);
            for (const BytesRoutes& route : routes) {
                if (Bytes(route.xyz, v) != ClampedBytes(XYZToRGB(v)) && ++mismatches <= 5)
                    ADD_FAILURE() << route.name << ", step " << k << ", input " << Text(v);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FixedPowTest, StaysWithinItsBoundAndFallsBackOutsideItsRange) {
    for (const double c :
         {static_cast<double>(1.0f / 3.0f), static_cast<double>(0.41666666f), 3.0}) {
        SCOPED_TRACE("exponent " + std::to_string(c));
        const FixedPow power(c);
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> exponent(-126.0, 128.0);
        double worst = 0;
        for (int i = 0; i < 300000; ++i) {
            double x = std::exp2(exponent(random));
            if (i % 2) x = static_cast<float>(x);  // the forward routes pass floats
            if (x >= 0x1p128) continue;
            const double exact = std::pow(x, c);
            worst = std::max(worst, std::fabs(power(x) - exact) / exact);
            ASSERT_EQ(power(x), power.InRange(x));
        }
        EXPECT_LT(worst, FixedPow::RELATIVE_ERROR / 4) << "worst relative error " << worst;
        // Outside the table: std::pow itself, bit for bit.
        for (const double x : {0.0, -0.0, -2.0, 0x1p-1060, 0x1p200, 1e308,
                               std::numeric_limits<double>::infinity()}) {
            EXPECT_EQ(std::bit_cast<uint64_t>(power(x)), std::bit_cast<uint64_t>(std::pow(x, c)))
                << x;
        }
        EXPECT_TRUE(std::isnan(power(std::numeric_limits<double>::quiet_NaN())));
    }
}

}  // namespace
}  // namespace tocklet
