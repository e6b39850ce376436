// The faster XYZ and L*a*b* routes must return exactly the bits of the plain conversions: every
// 8-bit colour for the forward ones, and mixes, wide values and values at the branch thresholds
// for the inverse ones.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "colour/colour.h"
#include "colour/fast_convert.h"
#include "colour/fixed_pow.h"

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

TEST(FastConvertTest, ForwardMatchesForEveryByteColour) {
    int mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const ColourValue xyz = RGBToXYZ(ColourFromRGB(r, g, b));
                const ColourValue fast_xyz = FastRGBToXYZ(r, g, b);
                const ColourValue lab = XYZToLab(xyz);
                const ColourValue fast_lab = FastXYZToLab(xyz);
                if (!SameBits(fast_xyz, xyz) || !SameBits(fast_lab, lab)) {
                    if (++mismatches <= 5) {
                        ADD_FAILURE()
                            << r << "," << g << "," << b << ": XYZ " << Text(fast_xyz) << "vs "
                            << Text(xyz) << "; Lab " << Text(fast_lab) << "vs " << Text(lab);
                    }
                }
            }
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
    }
}

// One inverse input: compared through every inverse route it can take.
void ExpectSameInverse(const ColourValue& v, int& mismatches) {
    const bool same = SameBits(FastLabToXYZ(v), LabToXYZ(v)) &&
                      SameBits(FastLabToRGB(v), LabToRGB(v)) &&
                      SameBits(FastXYZToRGB(v), XYZToRGB(v));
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
        EXPECT_LT(worst, FixedPow::kRelativeError / 4) << "worst relative error " << worst;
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
