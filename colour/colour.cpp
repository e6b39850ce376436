/*
 * Converts colours between float RGB and packed, byte or integer forms, and between RGB and
 * several other colour spaces, and passes them to the drawing state. Lab is reached through XYZ
 * and CMYK through CMY, so a change to one leg also changes the conversions composed from it.
 * Arithmetic runs in double with single-precision constants, and results are rounded to float when
 * stored, so moving a cast can shift the last bit and then a truncated byte. The conversions keep
 * no state. Out-of-range channels are limited when packing, drawing or clamping explicitly, while
 * the byte and integer readers let them through.
 */
#include "tocklet/colour/colour.h"

#include <cmath>

#include "tocklet/colour/srgb_constants.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/numeric.h"

namespace tocklet {

namespace {

using namespace srgb;

// The fractions of a turn the hue conversions use, as single-precision values.
constexpr float THIRD = 1.0f / 3.0f;
constexpr float SIXTH = 1.0f / 6.0f;
constexpr float TWO_THIRDS = 2.0f / 3.0f;

// Maximum and minimum that return the second argument when the two compare equal.
constexpr double Max(double a, double b) {
    return a > b ? a : b;
}
constexpr double Min(double a, double b) {
    return a < b ? a : b;
}

ColourValue Three(double a, double b, double c) {
    ColourValue v;
    v[0] = static_cast<float>(a);
    v[1] = static_cast<float>(b);
    v[2] = static_cast<float>(c);
    return v;
}

// Truncates toward zero and does not clamp: 0.5 gives 127, 1.2 gives 306 and -0.5 gives -127.
// Callers that need a byte must limit the result themselves.
int Byte255(float channel) {
    return TruncToInt(static_cast<double>(channel) * 255.0f);
}

double LabF(double t) {
    return t > LAB_EPSILON ? std::pow(t, LAB_EXPONENT) : LAB_SLOPE * t + LAB_OFFSET;
}
double LabFInverse(float f) {
    const double cube = std::pow(static_cast<double>(f), 3.0f);
    // Cubing first lets the inverse test the same threshold as LabF, so both directions switch
    // between the curve and the straight line at the same point.
    return cube > LAB_EPSILON ? cube : (static_cast<double>(f) - LAB_OFFSET) / LAB_SLOPE;
}

// The hue shared by HSL, HSV and HCY: a sixth of a turn per sector, made non-negative by adding
// a whole turn where the red sector would go below 0.
double Hue(double r, double g, double b, double max, double d) {
    double h = 0;
    // The exact comparisons work because max is a copy of one of the channels. On a tie red wins
    // over green, and green over blue. The caller must rule out d = 0. For (1, 0, 0.5), h is -0.5,
    // becomes 5.5, and the result is about 0.917.
    if (max == r) {
        h = (g - b) / d;
        if (h < 0) h += 6;
    } else if (max == g) {
        h = (b - r) / d + 2;
    } else if (max == b) {
        h = (r - g) / d + 4;
    }
    return h / 6;
}

}  // namespace

ColourValue ColourFromRGB(int r, int g, int b) {
    return Three(static_cast<double>(r) / 255.0f, static_cast<double>(g) / 255.0f,
                 static_cast<double>(b) / 255.0f);
}

ColourValue ColourFromPacked(int packed) {
    // The unsigned copy makes the shifts well defined for a negative value; bits 24 to 31 are
    // ignored.
    const auto p = static_cast<uint32_t>(packed);
    return ColourFromRGB((p >> 16) & 255u, (p >> 8) & 255u, p & 255u);
}

// Clamps before scaling so that no channel spills into its neighbour, then appends one byte per
// pass, red first. (1, 0.5, 0) gives 255, then 255 * 256 + 127 = 65407, then 16744192, which is
// 0xFF7F00.
int ColourToPacked(const ColourValue& colour) {
    int packed = 0;
    for (int i = 0; i < 3; ++i) {
        const double v = Min(1, Max(0, colour[i]));
        packed = packed * 256 + (TruncToInt(v * 255.0f) & 255);
    }
    return packed;
}

// Keeps the low eight bits instead of clamping, so an out-of-range channel wraps: 1.2 becomes 306
// and is stored as 50. Clamp the colour first where that matters.
std::array<uint8_t, 3> ColourToBytes(const ColourValue& colour) {
    return {static_cast<uint8_t>(Byte255(colour[0]) & 255),
            static_cast<uint8_t>(Byte255(colour[1]) & 255),
            static_cast<uint8_t>(Byte255(colour[2]) & 255)};
}

std::array<int, 3> ColourToInts(const ColourValue& colour) {
    return {Byte255(colour[0]), Byte255(colour[1]), Byte255(colour[2])};
}

int ColourRedByte(const ColourValue& colour) {
    return Byte255(colour[0]);
}
int ColourGreenByte(const ColourValue& colour) {
    return Byte255(colour[1]);
}
int ColourBlueByte(const ColourValue& colour) {
    return Byte255(colour[2]);
}

void SetDrawColourFloats(float r, float g, float b) {
    // Truncate first, then clamp: -0.001 becomes 0 and 0.999 becomes 254.
    auto channel = [](float v) {
        const int i = TruncToInt(static_cast<double>(v) * 255.0f);
        return i < 0 ? 0 : (i > 255 ? 255 : i);
    };
    SetDrawingColour(channel(r), channel(g), channel(b));
}

void SetDrawColour(const ColourValue& colour) {
    // The first three channels are taken as RGB as they stand, so a colour in another space must
    // be converted before this call.
    SetDrawColourFloats(colour[0], colour[1], colour[2]);
}

void ClampColour(ColourValue& colour) {
    // A fourth channel is left alone. A NaN stays NaN, since both comparisons fail and return
    // their second argument.
    for (int i = 0; i < 3; ++i)
        colour[i] = static_cast<float>(Min(1, Max(0, colour[i])));
}

ColourValue RGBToXYZ(const ColourValue& rgb) {
    // The linear channels are kept as floats; the scaled ones are intermediate values.
    const double r = static_cast<double>(Linearise(rgb[0])) * 100.0f;
    const double g = static_cast<double>(Linearise(rgb[1])) * 100.0f;
    const double b = static_cast<double>(Linearise(rgb[2])) * 100.0f;
    // Dividing by WHITE makes the result relative to the white point, which is why XYZToLab needs
    // no white of its own and XYZToRGB has to multiply it back in.
    return Three(Row(TO_XYZ[0], r, g, b) / WHITE[0], Row(TO_XYZ[1], r, g, b) / WHITE[1],
                 Row(TO_XYZ[2], r, g, b) / WHITE[2]);
}

ColourValue XYZToRGB(const ColourValue& xyz) {
    const double x = static_cast<double>(xyz[0]) * WHITE[0] / 100.0f;
    const double y = static_cast<double>(xyz[1]) * WHITE[1] / 100.0f;
    const double z = static_cast<double>(xyz[2]) * WHITE[2] / 100.0f;
    return Three(Compand(Row(TO_RGB[0], x, y, z)), Compand(Row(TO_RGB[1], x, y, z)),
                 Compand(Row(TO_RGB[2], x, y, z)));
}

ColourValue XYZToLab(const ColourValue& xyz) {
    const double fx = LabF(xyz[0]), fy = LabF(xyz[1]), fz = LabF(xyz[2]);
    return Three(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz));
}

ColourValue LabToXYZ(const ColourValue& lab) {
    const double l = lab[0], a = lab[1], b = lab[2];
    // fy comes first because fx and fz are stored in Lab as offsets from it. L = 100 gives fy = 1,
    // and a = b = 0 then makes all three equal.
    const auto fy = static_cast<float>((l + 16.0f) / 116.0f);
    const auto fx = static_cast<float>(a / 500.0f + fy);
    const auto fz = static_cast<float>(fy - b / 200.0f);
    return Three(LabFInverse(fx), LabFInverse(fy), LabFInverse(fz));
}

ColourValue RGBToLab(const ColourValue& rgb) {
    return XYZToLab(RGBToXYZ(rgb));
}
ColourValue LabToRGB(const ColourValue& lab) {
    return XYZToRGB(LabToXYZ(lab));
}

ColourValue RGBToCMY(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    return Three(1.0f - r, 1.0f - g, 1.0f - b);
}
// Subtracting from 1 is its own inverse, so the same function serves both ways.
ColourValue CMYToRGB(const ColourValue& cmy) {
    return RGBToCMY(cmy);
}

ColourValue CMYToCMYK(const ColourValue& cmy) {
    float k = 1;
    for (int i = 0; i < 3; ++i) {
        if (cmy[i] < k) k = cmy[i];
    }
    ColourValue v;
    v.channels = 4;
    v[3] = k;
    // With full black, rest would be 0 and the division below undefined, so the inks keep their
    // initial values.
    if (k == 1.0f) return v;
    const double rest = 1.0f - static_cast<double>(k);
    for (int i = 0; i < 3; ++i) {
        // Removes the shared black and rescales what is left: (0.2, 0.6, 1) has k = 0.2 and rest =
        // 0.8, giving (0, 0.5, 1). CMYKToCMY reverses it: 0.5 * 0.8 + 0.2 = 0.6.
        v[i] = static_cast<float>((static_cast<double>(cmy[i]) - k) / rest);
    }
    return v;
}

ColourValue CMYKToCMY(const ColourValue& cmyk) {
    const double k = cmyk[3], rest = 1.0f - k;
    return Three(cmyk[0] * rest + k, cmyk[1] * rest + k, cmyk[2] * rest + k);
}

ColourValue RGBToCMYK(const ColourValue& rgb) {
    return CMYToCMYK(RGBToCMY(rgb));
}
ColourValue CMYKToRGB(const ColourValue& cmyk) {
    return CMYToRGB(CMYKToCMY(cmyk));
}

ColourValue RGBToHSL(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double max = Max(Max(r, g), b), min = Min(Min(r, g), b);
    ColourValue v;
    v[2] = static_cast<float>((max + min) / 2.0f);
    // Greys leave here, before d = 0 could reach Hue or black and white could make a saturation
    // divisor 0.
    if (max == min) return v;
    const double d = max - min;
    // The divisor is the largest spread possible at this lightness. For (1, 0.5, 0.5) lightness is
    // 0.75, so saturation is 0.5 / (2 - 1.5) = 1.
    v[1] = static_cast<float>(v[2] > 0.5f ? d / (2.0f - max - min) : d / (max + min));
    v[0] = static_cast<float>(Hue(r, g, b, max, d));
    return v;
}

float HueToChannel(float p, float q, float t) {
    // Wraps by a single turn only, so t must lie within -1 to 2.
    if (!(t >= 0)) t += 1.0f;
    if (t > 1) t -= 1.0f;
    const double pd = p, qd = q, td = t;
    // Over one turn the channel climbs from p to q in the first sixth, holds q until a half, falls
    // back to p by two thirds and stays there.
    if (t < SIXTH) return static_cast<float>(pd + (qd - pd) * 6.0f * td);
    if (t < 0.5f) return q;
    if (t < TWO_THIRDS) return static_cast<float>(pd + (qd - pd) * (TWO_THIRDS - td) * 6.0f);
    return p;
}

ColourValue HSLToRGB(const ColourValue& hsl) {
    const double h = hsl[0], s = hsl[1], l = hsl[2];
    if (s == 0) return Three(l, l, l);
    // q is the highest channel and p the lowest, with l halfway between. Lightness 0.75 and
    // saturation 1 give q = 1 and p = 0.5.
    const auto q = static_cast<float>(l < 0.5f ? l * (1.0f + s) : l + s - l * s);
    const auto p = static_cast<float>(2.0f * l - q);
    ColourValue v;
    v[0] = HueToChannel(p, q, static_cast<float>(h + THIRD));
    v[1] = HueToChannel(p, q, static_cast<float>(h));
    v[2] = HueToChannel(p, q, static_cast<float>(h - THIRD));
    return v;
}

ColourValue RGBToHSV(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double max = Max(Max(r, g), b), min = Min(Min(r, g), b);
    const double d = max - min;
    ColourValue v;
    v[2] = static_cast<float>(max);
    if (max != 0) v[1] = static_cast<float>(d / max);
    if (max != min) v[0] = static_cast<float>(Hue(r, g, b, max, d));
    return v;
}

ColourValue HSVToRGB(const ColourValue& hsv) {
    const double s = hsv[1], value = hsv[2];
    const auto h6 = static_cast<float>(hsv[0] * 6.0f);
    const int i = TruncToInt(h6);
    const double f = h6 - static_cast<double>(i);
    const double p = value * (1.0f - s);
    const double q = value * (1.0f - f * s);
    const double t = value * (1.0f - (1.0f - f) * s);
    // A hue of exactly 1 gives sector 6, which wraps to 0 with f = 0 and so matches hue 0. The
    // remainder keeps its sign, so hue -0.25 gives -1 and falls to the default, black.
    switch (i % 6) {
        case 0:
            return Three(value, t, p);
        case 1:
            return Three(q, value, p);
        case 2:
            return Three(p, value, t);
        case 3:
            return Three(p, q, value);
        case 4:
            return Three(t, p, value);
        case 5:
            return Three(value, p, q);
        default:  // a negative sector
            return Three(0, 0, 0);
    }
}

ColourValue RGBToHCY(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double max = Max(Max(r, g), b), min = Min(Min(r, g), b);
    ColourValue v;
    v[1] = static_cast<float>(max - min);
    const double c = v[1];
    if (c != 0) v[0] = static_cast<float>(Hue(r, g, b, max, c));
    v[2] = static_cast<float>(0.30f * r + 0.59f * g + 0.11f * b);
    return v;
}

ColourValue HCYToRGB(const ColourValue& hcy) {
    const double h = 6.0f * static_cast<double>(hcy[0]), c = hcy[1], y = hcy[2];
    // x is the middle channel: it rises from 0 to c as h goes from an even to an odd sector
    // boundary, then falls back.
    const double x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    double r = 0, g = 0, b = 0;
    if (h >= 0 && h < 1) {
        r = c, g = x;
    } else if (h >= 1 && h < 2) {
        r = x, g = c;
    } else if (h >= 2 && h < 3) {
        g = c, b = x;
    } else if (h >= 3 && h < 4) {
        g = x, b = c;
    } else if (h >= 4 && h < 5) {
        r = x, b = c;
    } else if (h >= 5 && h <= 6) {
        r = c, b = x;
    }
    // The weights sum to 1, so adding m to every channel brings the weighted brightness to y
    // without changing the chroma. Hue 0, c = 1 and y = 0.5 give m = 0.2 and (1.2, 0.2, 0.2), so
    // results can leave 0 to 1. A hue outside 0 to 1 sets no channel and yields a grey of
    // brightness y.
    const double m = y - (0.30f * r + 0.59f * g + 0.11f * b);
    return Three(r + m, g + m, b + m);
}

ColourValue RGBToYIQ(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    return Three(0.299f * r + 0.587f * g + 0.114f * b,
                 0.595716f * r - 0.274453f * g - 0.321264f * b,
                 0.211456f * r - 0.522591f * g + 0.31135f * b);
}

ColourValue YIQToRGB(const ColourValue& yiq) {
    const double y = yiq[0], i = yiq[1], q = yiq[2];
    return Three(y + 0.9563f * i + 0.621f * q, y - 0.2721f * i - 0.6474f * q,
                 y - 1.107f * i + 1.7046f * q);
}

ColourValue RGBToYUV(const ColourValue& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    // Y is stored as a float before U, V and 2Y - 1 are formed from it, so that white has
    // exactly no colour difference and maps to (1, 0, 0).
    const double y = static_cast<float>(0.299f * r + 0.587f * g + 0.114f * b);
    // The last factors here and in v stretch both differences to roughly -1 to 1: pure blue gives
    // 0.492 * 0.886 * 2.2935781, about 1. YUVToRGB divides by the same factors, so they must
    // change together.
    const double u = 0.492f * (b - y) * 2.2935781f;
    const double v = 0.877f * (r - y) * 1.6260163f;
    return Three(2.0f * y - 1.0f, u, v);
}

ColourValue YUVToRGB(const ColourValue& yuv) {
    const double y = (static_cast<double>(yuv[0]) + 1.0f) / 2.0f;
    const double u = yuv[1] / static_cast<double>(2.2935781f);
    const double v = yuv[2] / static_cast<double>(1.6260163f);
    return Three(y + 1.14f * v, y - 0.395f * u - 0.581f * v, y + 2.032f * u);
}

}  // namespace tocklet
