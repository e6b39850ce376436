// The arithmetic, tangent, product and bitwise blend modes: each formula is a small function of one
// channel pair (s from the source, d from the destination), and each mode is one line that runs a
// formula through a wrapper of mode_wrappers.h.
#include <cmath>
#include <numbers>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/platform/numeric.h"

namespace tocklet {

namespace {

using namespace blend_detail;

// ---- Selection and plain arithmetic.

// max(s, d)
constexpr int lighten(int s, int d) {
    return Max(s, d);
}
// min(s, d)
constexpr int darken(int s, int d) {
    return Min(s, d);
}
// |s - d|
constexpr int difference(int s, int d) {
    return Abs(s - d);
}
// (s + d) >> 1, logical
constexpr int average(int s, int d) {
    return Shr(s + d, 1);
}
// min(255, s + d)
constexpr int add(int s, int d) {
    return Min(255, s + d);
}
// max(0, d - s)
constexpr int subtract(int s, int d) {
    return Max(0, d - s);
}
// min(255, d + (255 - s))
constexpr int add_inverse(int s, int d) {
    return Min(255, d + (255 - s));
}
// max(0, d - (255 - s))
constexpr int linear_burn(int s, int d) {
    return Max(0, d - (255 - s));
}
// clamp(d + 2 s - 255)
constexpr int linear_light(int s, int d) {
    return Clamp255(d + 2 * s - 255);
}
// clamp(s + d - 127)
constexpr int offset_add(int s, int d) {
    return Clamp255(s + d - 127);
}
// d > 127: clamp(d + s - 127); else clamp(d - s + 127)
constexpr int offset_add_subtract(int s, int d) {
    // The source's offset from 127 is added or subtracted by a sign, not by a branch that random
    // pixels would mispredict.
    const int sign = 2 * static_cast<int>(d > 127) - 1;
    return Clamp255(d + sign * (s - 127));
}
// min(255, d + max(0, s + d - 255))
constexpr int plus_linear_burn(int s, int d) {
    return Min(255, d + Max(0, s + d - 255));
}
// max(0, d - max(0, d - s))
constexpr int minus_subtract(int s, int d) {
    return Max(0, d - Max(0, d - s));
}
// min(255, d + min(s, d))
constexpr int plus_darken(int s, int d) {
    return Min(255, d + Min(s, d));
}
// max(0, d - min(255 - s, d))
constexpr int minus_inverse_darken(int s, int d) {
    return Max(0, d - Min(255 - s, d));
}
// max(0, d - |d - s|)
constexpr int minus_difference(int s, int d) {
    return Max(0, d - Abs(d - s));
}
// min(255, s * d)
constexpr int product_clamp(int s, int d) {
    return Min(255, s * d);
}
// d mod (s + 1)
constexpr int modulo(int s, int d) {
    return d % (s + 1);
}

// ---- Products and scaled products.

// s * d / 255
constexpr int multiply(int s, int d) {
    return s * d / 255;
}
// s + d - s * d / 255
constexpr int screen(int s, int d) {
    return s + d - s * d / 255;
}
// (s * s + s * d) / 510
constexpr int source_times_average(int s, int d) {
    return (s * s + s * d) / 510;
}
// (d * d + s * d) / 510
constexpr int dest_times_average(int s, int d) {
    return (d * d + s * d) / 510;
}
// d * (s + d) / 510
constexpr int dest_times_mean(int s, int d) {
    return d * (s + d) / 510;
}
// (d * (255 - s) + s * s) / 255
constexpr int source_as_alpha(int s, int d) {
    return (d * (255 - s) + s * s) / 255;
}
// d * |255 - s - d| / 255
constexpr int dest_times_complement_distance(int s, int d) {
    return d * Abs(255 - s - d) / 255;
}
// d * s^3 / 255^3, the product in 64 bits
constexpr int dest_times_source_cubed(int s, int d) {
    return static_cast<int>(int64_t{d} * s * s * s / 16581375);
}
// min(255, d + s * s * d / 65025)
constexpr int plus_squared_product(int s, int d) {
    return Min(255, d + s * s * d / 65025);
}
// max(0, d - (255 - s)^2 * (255 - d) / 65025)
constexpr int minus_squared_inverse_product(int s, int d) {
    return Max(0, d - (255 - s) * (255 - s) * (255 - d) / 65025);
}
// min(255, (d * |s - 127|) >> 7), logical
constexpr int mid_distance_scale(int s, int d) {
    return Min(255, Shr(d * Abs(s - 127), 7));
}

// ---- Light, dodge and burn.

// 2 s d / 255 in the lower half, the screen of the doubled complements in the upper; `low` picks.
constexpr int multiply_or_screen(bool low, int s, int d) {
    return low ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255;
}
// d < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
constexpr int overlay(int s, int d) {
    return multiply_or_screen(d < 128, s, d);
}
// s < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
constexpr int hard_light(int s, int d) {
    return multiply_or_screen(s < 128, s, d);
}
// s < 128: min(2 s, d); else max(2 (s - 128), d)
constexpr int pin_light(int s, int d) {
    return s < 128 ? Min(2 * s, d) : Max(2 * (s - 128), d);
}
// s = 255: 255; else min(255, d * 256 / (255 - s))
constexpr int colour_dodge(int s, int d) {
    return s == 255 ? 255 : Min(255, d * 256 / (255 - s));
}
// s = 0: 0; else max(0, 255 - (255 - d) * 256 / s)
constexpr int colour_burn(int s, int d) {
    return s == 0 ? 0 : Max(0, 255 - (255 - d) * 256 / s);
}
// s = 0: 0; s = 255: 255; s < 128: colour burn; else colour dodge
constexpr int burn_dodge(int s, int d) {
    if (s == 0) return 0;
    if (s == 255) return 255;
    return s < 128 ? Max(0, 255 - (255 - d) * 256 / s) : Min(255, d * 256 / (255 - s));
}
// d = 255: 255; else min(255, s * s / (255 - d))
constexpr int reflect(int s, int d) {
    return d == 255 ? 255 : Min(255, s * s / (255 - d));
}
// s = 255: 255; else min(255, d * d / (255 - s))
constexpr int glow(int s, int d) {
    return s == 255 ? 255 : Min(255, d * d / (255 - s));
}
// d = 0: 0; else max(0, 255 - (255 - s)^2 / d)
constexpr int freeze(int s, int d) {
    return d == 0 ? 0 : Max(0, 255 - (255 - s) * (255 - s) / d);
}
// s = 0: 0; else max(0, 255 - (255 - d)^2 / s)
constexpr int heat(int s, int d) {
    return s == 0 ? 0 : Max(0, 255 - (255 - d) * (255 - d) / s);
}

// ---- Floating point: double precision, the final value truncated toward zero.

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

// (s + d) - s d / 127.5
int exclusion(int s, int d) {
    return TruncToInt((static_cast<double>(s) + d) - (static_cast<double>(s) * d) / 127.5);
}
// Soft light, every step rounded to single precision:
//   s > 127.5: d + (255 - d)((s - 127.5) / 127.5) * (0.5 - |s - 127.5| / 255)
//   else:      d - d ((127.5 - s) / 127.5) * (0.5 - |d - 127.5| / 255)
int soft_light(int s, int d) {
    const auto sf = static_cast<float>(s), df = static_cast<float>(d);
    if (sf > 127.5f) {
        const float k = static_cast<float>(255 - d) * ((sf - 127.5f) / 127.5f);
        const float w = 0.5f - std::fabs(sf - 127.5f) / 255.0f;
        const float p = k * w;
        const float sum = df + p;
        return TruncToInt(sum);
    }
    const float k = df * ((127.5f - sf) / 127.5f);
    const float w = 0.5f - std::fabs(df - 127.5f) / 255.0f;
    const float p = k * w;
    const float difference = df - p;
    return TruncToInt(difference);
}
// pow(d, s / 255)
int power(int s, int d) {
    return TruncToInt(std::pow(static_cast<double>(d), s / 255.0));
}
// max(0, ln(s) * d / 5.5412635803222656): ln 255 as a float, so slightly larger than ln 255
int logarithm(int s, int d) {
    return TruncToInt(MaxD(0, std::log(static_cast<double>(s)) * d / 5.5412635803222656));
}
// min(255, d (s / 127.5))
int double_multiply(int s, int d) {
    return TruncToInt(MinD(255, d * (s / 127.5)));
}
// max(0, min(255, d + s (s / 127.5 - 1)))
int quadratic(int s, int d) {
    return TruncToInt(MaxD(0, MinD(255, d + s * (s / 127.5 - 1))));
}
// with i = 255 - s: max(0, min(255, d - i (i / 127.5 - 1)))
int inverse_quadratic(int s, int d) {
    const int i = 255 - s;
    return TruncToInt(MaxD(0, MinD(255, d - i * (i / 127.5 - 1))));
}
// |sin(s * 0.703125 degrees)| * d
int sine_scale(int s, int d) {
    return TruncToInt(std::fabs(std::sin(StepRadians(s * 0.703125))) * d);
}
// |cos(s * 0.703125 degrees)| * d
int cosine_scale(int s, int d) {
    return TruncToInt(std::fabs(std::cos(StepRadians(s * 0.703125))) * d);
}

// ---- Cross-channel.

// (s W1 + d W2) / 5100
constexpr int luma_mix(int s, int d, int w1, int w2) {
    return (s * w1 + d * w2) / 5100;
}
// (s W2 + d W1) / 5100
constexpr int luma_cross_mix(int s, int d, int w1, int w2) {
    return (s * w2 + d * w1) / 5100;
}
// (d + T2)(s + T1) / 4080
constexpr int sum_product(int s, int d, int t1, int t2) {
    return (d + t2) * (s + t1) / 4080;
}
// T1 (s + d) / 2040
constexpr int source_sum_scaled(int s, int d, int t1, int) {
    return t1 * (s + d) / 2040;
}
// T2 (s + d) / 2040
constexpr int dest_sum_scaled(int s, int d, int, int t2) {
    return t2 * (s + d) / 2040;
}
// min(255, d + ((T1 + s) >> 2)), logical
constexpr int sum_brighten(int s, int d, int t1, int) {
    return Min(255, d + Shr(t1 + s, 2));
}
// clamp(d + 2 s - o1 - o2), o1 and o2 the other source channels
constexpr int channel_contrast(int s, int d, int o1, int o2) {
    return Clamp255(d + 2 * s - o1 - o2);
}
// clamp(d + s - (o1 + o2) / 2)
constexpr int channel_contrast_half(int s, int d, int o1, int o2) {
    return Clamp255(d + s - (o1 + o2) / 2);
}

// ---- Tangent curves, products and bits.

// trunc(min(255, max(0, tan(s * 0.703125 - 90 degrees) * gain + d)))
template <int Gain>
int tangent(int s, int d) {
    const double t = std::tan(StepRadians(s * 0.703125 - 90));
    return TruncToInt(MinD(255, MaxD(0, t * Gain + d)));
}
// p = (s d) >> 8, logical
constexpr int scaled_product(int s, int d) {
    return Shr(s * d, 8);
}
// min(255, d + p)
constexpr int plus_scaled_product(int s, int d) {
    return Min(255, d + scaled_product(s, d));
}
// max(0, d + p - 255)
constexpr int scaled_product_linear_burn(int s, int d) {
    return Max(0, d + scaled_product(s, d) - 255);
}
// max(0, d - p)
constexpr int minus_scaled_product(int s, int d) {
    return Max(0, d - scaled_product(s, d));
}
// (d >> n) << n, n = trunc(s * 0.0274509806), 7/255 as a float; n kept to a valid shift
int drop_low_bits(int s, int d) {
    const int n = Min(31, Max(0, TruncToInt(s * static_cast<double>(0.0274509806f))));
    return static_cast<int>((static_cast<uint32_t>(d) >> n) << n);
}
// s & d
constexpr int bit_and(int s, int d) {
    return s & d;
}
// s | d
constexpr int bit_or(int s, int d) {
    return s | d;
}
// s ^ d
constexpr int bit_xor(int s, int d) {
    return s ^ d;
}
// (s & d) ^ 255
constexpr int bit_nand(int s, int d) {
    return (s & d) ^ 255;
}
// (s | d) ^ 255
constexpr int bit_nor(int s, int d) {
    return (s | d) ^ 255;
}
// (s ^ d) ^ 255
constexpr int bit_xnor(int s, int d) {
    return (s ^ d) ^ 255;
}

}  // namespace

// Defines the blend mode `name` as the blend function `impl`.
#define TOCKLET_BLEND_MODE(name, impl)                                                  \
    void name(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) { \
        impl(r1, g1, b1, r2, g2, b2, r, g, b);                                          \
    }

TOCKLET_BLEND_MODE(BlendLighten, PerChannel<lighten>)
TOCKLET_BLEND_MODE(BlendDarken, PerChannel<darken>)
TOCKLET_BLEND_MODE(BlendDifference, PerChannel<difference>)
TOCKLET_BLEND_MODE(BlendAverage, PerChannel<average>)
TOCKLET_BLEND_MODE(BlendAdd, PerChannel<add>)
TOCKLET_BLEND_MODE(BlendSubtract, PerChannel<subtract>)
TOCKLET_BLEND_MODE(BlendAddInverse, PerChannel<add_inverse>)
TOCKLET_BLEND_MODE(BlendLinearBurn, PerChannel<linear_burn>)
TOCKLET_BLEND_MODE(BlendLinearLight, PerChannel<linear_light>)
TOCKLET_BLEND_MODE(BlendOffsetAdd, PerChannel<offset_add>)
TOCKLET_BLEND_MODE(BlendOffsetAddSubtract, PerChannel<offset_add_subtract>)
TOCKLET_BLEND_MODE(BlendPlusLinearBurn, PerChannel<plus_linear_burn>)
TOCKLET_BLEND_MODE(BlendMinusSubtract, PerChannel<minus_subtract>)
TOCKLET_BLEND_MODE(BlendPlusDarken, PerChannel<plus_darken>)
TOCKLET_BLEND_MODE(BlendMinusInverseDarken, PerChannel<minus_inverse_darken>)
TOCKLET_BLEND_MODE(BlendMinusDifference, PerChannel<minus_difference>)
TOCKLET_BLEND_MODE(BlendProductClamp, PerChannel<product_clamp>)
TOCKLET_BLEND_MODE(BlendModulo, PerChannel<modulo>)

TOCKLET_BLEND_MODE(BlendMultiply, PerChannel<multiply>)
TOCKLET_BLEND_MODE(BlendScreen, PerChannel<screen>)
TOCKLET_BLEND_MODE(BlendSourceTimesAverage, PerChannel<source_times_average>)
TOCKLET_BLEND_MODE(BlendDestTimesAverage, PerChannel<dest_times_average>)
TOCKLET_BLEND_MODE(BlendDestTimesMean, PerChannel<dest_times_mean>)
TOCKLET_BLEND_MODE(BlendSourceAsAlpha, PerChannel<source_as_alpha>)
TOCKLET_BLEND_MODE(BlendDestTimesComplementDistance, PerChannel<dest_times_complement_distance>)
TOCKLET_BLEND_MODE(BlendDestTimesSourceCubed, PerChannel<dest_times_source_cubed>)
TOCKLET_BLEND_MODE(BlendPlusSquaredProduct, PerChannel<plus_squared_product>)
TOCKLET_BLEND_MODE(BlendMinusSquaredInverseProduct, PerChannel<minus_squared_inverse_product>)
TOCKLET_BLEND_MODE(BlendMidDistanceScale, PerChannel<mid_distance_scale>)

// Formulas with branches on the channel values, divisions by a channel, floating-point steps or
// transcendental calls are looked up in a table of their own results, which costs less than
// computing them.
TOCKLET_BLEND_MODE(BlendOverlay, PerChannel<Tabulated<overlay>>)
TOCKLET_BLEND_MODE(BlendHardLight, PerChannel<Tabulated<hard_light>>)
TOCKLET_BLEND_MODE(BlendPinLight, PerChannel<pin_light>)
TOCKLET_BLEND_MODE(BlendColourDodge, PerChannel<Tabulated<colour_dodge>>)
TOCKLET_BLEND_MODE(BlendColourBurn, PerChannel<Tabulated<colour_burn>>)
TOCKLET_BLEND_MODE(BlendBurnDodge, PerChannel<Tabulated<burn_dodge>>)
TOCKLET_BLEND_MODE(BlendReflect, PerChannel<Tabulated<reflect>>)
TOCKLET_BLEND_MODE(BlendGlow, PerChannel<Tabulated<glow>>)
TOCKLET_BLEND_MODE(BlendFreeze, PerChannel<Tabulated<freeze>>)
TOCKLET_BLEND_MODE(BlendHeat, PerChannel<Tabulated<heat>>)

TOCKLET_BLEND_MODE(BlendExclusion, PerChannel<exclusion>)
TOCKLET_BLEND_MODE(BlendSoftLight, PerChannel<Tabulated<soft_light>>)
TOCKLET_BLEND_MODE(BlendPower, PerChannel<Tabulated<power>>)
TOCKLET_BLEND_MODE(BlendLogarithm, PerChannel<Tabulated<logarithm>>)
TOCKLET_BLEND_MODE(BlendDoubleMultiply, PerChannel<Tabulated<double_multiply>>)
TOCKLET_BLEND_MODE(BlendQuadratic, PerChannel<Tabulated<quadratic>>)
TOCKLET_BLEND_MODE(BlendInverseQuadratic, PerChannel<Tabulated<inverse_quadratic>>)
TOCKLET_BLEND_MODE(BlendSineScale, PerChannel<Tabulated<sine_scale>>)
TOCKLET_BLEND_MODE(BlendCosineScale, PerChannel<Tabulated<cosine_scale>>)

TOCKLET_BLEND_MODE(BlendLumaMix, WithWeights<luma_mix>)
TOCKLET_BLEND_MODE(BlendLumaCrossMix, WithWeights<luma_cross_mix>)
TOCKLET_BLEND_MODE(BlendSumProduct, WithSums<sum_product>)
TOCKLET_BLEND_MODE(BlendSourceSumScaled, WithSums<source_sum_scaled>)
TOCKLET_BLEND_MODE(BlendDestSumScaled, WithSums<dest_sum_scaled>)
TOCKLET_BLEND_MODE(BlendSumBrighten, WithSums<sum_brighten>)
TOCKLET_BLEND_MODE(BlendChannelContrast, WithOtherSources<channel_contrast>)
TOCKLET_BLEND_MODE(BlendChannelContrastHalf, WithOtherSources<channel_contrast_half>)

TOCKLET_BLEND_MODE(BlendTangentOffset8, PerChannel<Tabulated<tangent<8>>>)
TOCKLET_BLEND_MODE(BlendTangentOffset32, PerChannel<Tabulated<tangent<32>>>)
TOCKLET_BLEND_MODE(BlendTangentOffset128, PerChannel<Tabulated<tangent<128>>>)
TOCKLET_BLEND_MODE(BlendPlusScaledProduct, PerChannel<plus_scaled_product>)
TOCKLET_BLEND_MODE(BlendScaledProductLinearBurn, PerChannel<scaled_product_linear_burn>)
TOCKLET_BLEND_MODE(BlendMinusScaledProduct, PerChannel<minus_scaled_product>)
TOCKLET_BLEND_MODE(BlendDropLowBits, PerChannel<drop_low_bits>)
TOCKLET_BLEND_MODE(BlendAnd, PerChannel<bit_and>)
TOCKLET_BLEND_MODE(BlendOr, PerChannel<bit_or>)
TOCKLET_BLEND_MODE(BlendXor, PerChannel<bit_xor>)
TOCKLET_BLEND_MODE(BlendNand, PerChannel<bit_nand>)
TOCKLET_BLEND_MODE(BlendNor, PerChannel<bit_nor>)
TOCKLET_BLEND_MODE(BlendXnor, PerChannel<bit_xnor>)

#undef TOCKLET_BLEND_MODE

// ---- Composites: the first step fills a whole intermediate colour, then the second runs on it.

void BlendBurnDodgeThreshold(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b) {
    BlendBurnDodge(r1, g1, b1, r2, g2, b2, r, g, b);
    r = r >= 128 ? 255 : 0;
    g = g >= 128 ? 255 : 0;
    b = b >= 128 ? 255 : 0;
}

void BlendLumaMixAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int tr = 0, tg = 0, tb = 0;
    BlendLumaCrossMix(r1, g1, b1, r2, g2, b2, tr, tg, tb);
    BlendLumaMix(r1, g1, b1, r2, g2, b2, r, g, b);
    r = (r + tr) / 2;
    g = (g + tg) / 2;
    b = (b + tb) / 2;
}

void BlendQuadraticPair(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendInverseQuadratic(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendQuadratic(ur, ug, ub, r2, g2, b2, r, g, b);
}

void BlendOverlayLumaCrossMix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendOverlay(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendLumaCrossMix(r1, g1, b1, ur, ug, ub, r, g, b);
}

void BlendMaxHardLightDoubleMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                     int& b) {
    int tr = 0, tg = 0, tb = 0;
    BlendDoubleMultiply(r1, g1, b1, r2, g2, b2, tr, tg, tb);
    BlendHardLight(r1, g1, b1, r2, g2, b2, r, g, b);
    r = Max(r, tr);
    g = Max(g, tg);
    b = Max(b, tb);
}

void BlendScreenSoftLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendSoftLight(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendScreen(r1, g1, b1, ur, ug, ub, r, g, b);
}

void BlendAddMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    int ur = 0, ug = 0, ub = 0;
    BlendMultiply(r1, g1, b1, r2, g2, b2, ur, ug, ub);
    BlendAdd(r1, g1, b1, ur, ug, ub, r, g, b);
}

void BlendOverlaySoftLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    BlendOverlay(r1, g1, b1, r2, g2, b2, r, g, b);
    BlendSoftLight(r, g, b, r2, g2, b2, r, g, b);
}

}  // namespace tocklet
