// The blend modes and the one table that lists them all.
//
// Every mode is a BlendFunction (colour/blend.h) of its own that can be passed to
// SetBlendFunction: source channels r1, g1, b1 and destination channels r2, g2, b2 in 0..255 in,
// three results in 0..255 out. Below, s and d are the source and destination values of the channel
// being computed; clamp(x) limits x to 0..255. Unless a comment says otherwise the mode works on
// each channel alone, and integer division truncates.
#pragma once

#include <span>
#include <string_view>

#include "colour/blend.h"

namespace tocklet {

// One row of the table: the mode's name without the "Blend" prefix, and its function.
struct BlendMode {
    std::string_view name;
    BlendFunction function;
};

// Every blend mode, in table order; Normal comes first.
std::span<const BlendMode> BlendModes();
// The mode of that name, matched without regard to ASCII case; nullptr if there is none.
const BlendMode* FindBlendMode(std::string_view name);

// ---- Selection and plain arithmetic, per channel (integer). BlendNormal (s) is in blend.h.

// max(s, d)
void BlendLighten(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(s, d)
void BlendDarken(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// |s - d|
void BlendDifference(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s + d) >> 1
void BlendAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, s + d)
void BlendAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, d - s)
void BlendSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, d + (255 - s))
void BlendAddInverse(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, d - (255 - s))
void BlendLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// clamp(d + 2 s - 255) into 0..255
void BlendLinearLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// clamp(s + d - 127)
void BlendOffsetAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d > 127: clamp(d + s - 127); else clamp(d - s + 127)
void BlendOffsetAddSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, d + max(0, s + d - 255))
void BlendPlusLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, d - max(0, d - s)), which is min(s, d)
void BlendMinusSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, d + min(s, d))
void BlendPlusDarken(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, d - min(255 - s, d)), which is max(0, s + d - 255)
void BlendMinusInverseDarken(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);
// max(0, d - |d - s|)
void BlendMinusDifference(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, s * d), no division
void BlendProductClamp(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d mod (s + 1): 0 for s = 0, d for s = 255
void BlendModulo(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Products and scaled products, per channel (integer, truncating division).

// s * d / 255
void BlendMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s + d - s * d / 255
void BlendScreen(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s * s + s * d) / 510
void BlendSourceTimesAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);
// (d * d + s * d) / 510
void BlendDestTimesAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d * (s + d) / 510
void BlendDestTimesMean(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (d * (255 - s) + s * s) / 255
void BlendSourceAsAlpha(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d * |255 - s - d| / 255
void BlendDestTimesComplementDistance(int r1, int g1, int b1, int r2, int g2, int b2, int& r,
                                      int& g, int& b);
// d * s * s * s / 255^3 in 64 bits: 255 over 255 gives 255
void BlendDestTimesSourceCubed(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b);
// min(255, d + s * s * d / 65025)
void BlendPlusSquaredProduct(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);
// max(0, d - (255 - s) * (255 - s) * (255 - d) / 65025)
void BlendMinusSquaredInverseProduct(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                     int& b);
// min(255, (d * |s - 127|) >> 7): 0 for s = 127, d for s = 255
void BlendMidDistanceScale(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Light, dodge and burn, per channel (integer; each guard comes before its division).

// d < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
void BlendOverlay(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s < 128: 2 s d / 255; else 255 - 2 (255 - s)(255 - d) / 255
void BlendHardLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s < 128: min(2 s, d); else max(2 (s - 128), d)
void BlendPinLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s = 255: 255; else min(255, d * 256 / (255 - s))
void BlendColourDodge(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s = 0: 0; else max(0, 255 - (255 - d) * 256 / s)
void BlendColourBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s = 0: 0; s = 255: 255; s < 128: colour burn; else colour dodge
void BlendBurnDodge(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d = 255: 255; else min(255, s * s / (255 - d))
void BlendReflect(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s = 255: 255; else min(255, d * d / (255 - s))
void BlendGlow(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// d = 0: 0; else max(0, 255 - (255 - s) * (255 - s) / d)
void BlendFreeze(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s = 0: 0; else max(0, 255 - (255 - d) * (255 - d) / s)
void BlendHeat(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Floating point, per channel (double unless stated; the result is truncated).

// (s + d) - s * d / 127.5
void BlendExclusion(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// soft light in single precision: brightens for s > 127.5, darkens otherwise
void BlendSoftLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// pow(d, s / 255): 1 for s = 0 (even over d = 0), d for s = 255
void BlendPower(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, ln(s) * d / 5.5412635803222656), the divisor a float ln 255: d - 1 for s = 255, d >= 1
void BlendLogarithm(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, d * (s / 127.5))
void BlendDoubleMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, min(255, d + s * (s / 127.5 - 1)))
void BlendQuadratic(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// with i = 255 - s: max(0, min(255, d - i * (i / 127.5 - 1)))
void BlendInverseQuadratic(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// |sin(s * 0.703125 degrees)| * d
void BlendSineScale(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// |cos(s * 0.703125 degrees)| * d
void BlendCosineScale(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Cross-channel (integer): T1, T2 are the channel sums of source and destination, W1, W2 the
// weighted sums 3 r + 6 g + b.

// (s * W1 + d * W2) / 5100
void BlendLumaMix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s * W2 + d * W1) / 5100
void BlendLumaCrossMix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (d + T2) * (s + T1) / 4080
void BlendSumProduct(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// T1 * (s + d) / 2040, at most 191
void BlendSourceSumScaled(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// T2 * (s + d) / 2040, at most 191
void BlendDestSumScaled(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// min(255, d + ((T1 + s) >> 2))
void BlendSumBrighten(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// clamp(d + 2 s - the other two source channels)
void BlendChannelContrast(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// clamp(d + s - (the other two source channels) / 2)
void BlendChannelContrastHalf(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b);

// ---- Composites: the first step completes all three channels before the second starts.

// BurnDodge, then each channel 255 if it is 128 or more, else 0
void BlendBurnDodgeThreshold(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);
// (LumaMix + LumaCrossMix) / 2 per channel
void BlendLumaMixAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Quadratic(InverseQuadratic(source, dest), dest)
void BlendQuadraticPair(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// LumaCrossMix(source, Overlay(source, dest))
void BlendOverlayLumaCrossMix(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b);
// max(HardLight, DoubleMultiply) per channel
void BlendMaxHardLightDoubleMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                     int& b);
// Screen(source, SoftLight(source, dest))
void BlendScreenSoftLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Add(source, Multiply(source, dest)): min(255, s + s * d / 255)
void BlendAddMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// SoftLight(Overlay(source, dest), dest)
void BlendOverlaySoftLight(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Tangent curves, per channel: trunc(clamp(tan(s * 0.703125 - 90 degrees) * gain + d)):
// d for s = 128, 0 for s = 0, 255 for s = 255.

// gain 8
void BlendTangentOffset8(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// gain 32
void BlendTangentOffset32(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// gain 128
void BlendTangentOffset128(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Scaled product p = (s * d) >> 8, per channel (divides by 256, so p is at most 254).

// min(255, d + p)
void BlendPlusScaledProduct(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// max(0, d + p - 255)
void BlendScaledProductLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                  int& b);
// max(0, d - p)
void BlendMinusScaledProduct(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);

// ---- Bitwise, per channel.

// d with its n low bits cleared, n = trunc(s * 7/255 as a float): 0..7, 7 only for s = 255
void BlendDropLowBits(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s & d
void BlendAnd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s | d
void BlendOr(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// s ^ d
void BlendXor(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s & d) ^ 255
void BlendNand(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s | d) ^ 255
void BlendNor(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// (s ^ d) ^ 255
void BlendXnor(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

// ---- Colour-space modes: declarations of the modes that mix in other colour spaces follow here.

}  // namespace tocklet
