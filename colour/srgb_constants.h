// The constants of the sRGB, CIE XYZ and CIE L*a*b* conversions, shared by colour.cpp's exact
// conversions and fast_convert.cpp's faster routes, which return the same bits only while both
// use these very values. Internal to the colour library.
//
// Every constant is the single-precision value the conversions use; the arithmetic around them
// is double (see colour.h).
#pragma once

#include <cmath>

namespace tocklet::srgb {

// sRGB companding: a straight line near black, a 2.4 power curve above it.
inline constexpr float LINEARISE_THRESHOLD = 0.04045f;  // of a companded channel
inline constexpr float COMPAND_THRESHOLD = 0.0031308f;  // of a linear channel
inline constexpr float LINEAR_SLOPE = 12.92f;
inline constexpr float OFFSET = 0.055f;
inline constexpr float SCALE = 1.055f;
inline constexpr float GAMMA = 2.4f;
inline constexpr float INVERSE_GAMMA = 0.41666666f;  // 1/2.4

// The D65 white point as X, Y, Z with Y = 100.
inline constexpr float WHITE[3] = {95.047f, 100.0f, 108.883f};

// Linear sRGB (times 100) to XYZ, and XYZ back to linear sRGB, row by row.
inline constexpr float TO_XYZ[3][3] = {
    {0.4124f, 0.3576f, 0.1805f},
    {0.2126f, 0.7152f, 0.0722f},
    {0.0193f, 0.1192f, 0.9505f},
};
inline constexpr float TO_RGB[3][3] = {
    {3.2406f, -1.5372f, -0.4986f},
    {-0.9689f, 1.8758f, 0.0415f},
    {0.0557f, -0.2040f, 1.0570f},
};

// L*a*b*'s f(t): the cube root above LAB_EPSILON, LAB_SLOPE t + LAB_OFFSET below it.
inline constexpr float LAB_EPSILON = 0.008856f;
inline constexpr float LAB_SLOPE = 7.787f;
inline constexpr float LAB_OFFSET = 16.0f / 116.0f;
inline constexpr float LAB_EXPONENT = 1.0f / 3.0f;

// m[0] x + m[1] y + m[2] z, summed left to right (the order the conversions' bits depend on).
constexpr double Row(const float (&m)[3], double x, double y, double z) {
    return m[0] * x + m[1] * y + m[2] * z;
}

// The linear value of a companded channel v in 0..1, stored as a float.
inline float Linearise(double v) {
    return static_cast<float>(v > LINEARISE_THRESHOLD ? std::pow((v + OFFSET) / SCALE, GAMMA)
                                                      : v / LINEAR_SLOPE);
}

// sRGB companding applied to a linear channel v (Linearise removes it), in double.
inline double Compand(double v) {
    return v > COMPAND_THRESHOLD ? SCALE * std::pow(v, INVERSE_GAMMA) - OFFSET : LINEAR_SLOPE * v;
}

}  // namespace tocklet::srgb
