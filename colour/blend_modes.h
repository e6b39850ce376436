// The blend modes and the one table that lists them all.
//
// Every mode is a BlendFunction (colour/blend.h) of its own that can be passed to
// SetBlendFunction: source channels r1, g1, b1 and destination channels r2, g2, b2 in 0..255 in,
// three results in 0..255 out. Below, s and d are the source and destination values of the channel
// being computed; clamp(x) limits x to 0..255. Unless a comment says otherwise the mode works on
// each channel alone, and integer division truncates.
//
// Contract of every mode: channels are 0..255 in and 0..255 out; any other input is outside the
// contract (the engine only ever passes bytes).
#pragma once

#include <span>
#include <string_view>

#include "tocklet/colour/blend.h"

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

// ---- Colour-space modes: both colours go into a colour space (HSL, HSV, HCY, CMYK, XYZ,
// L*a*b*, YIQ or YUV), a mixed colour is built there from components of the two, and it comes
// back to RGB. In the spaces whose inverse conversion can leave the RGB cube (HCY, XYZ, L*a*b*,
// YIQ, YUV) the result is clamped to it first; HSL, HSV and CMYK stay inside it on their own.
// Each channel is then scaled by 255 and truncated, never rounded. Below, s and d are the source's
// and the destination's component; components not named come from the destination.

// HSL: source hue, destination saturation and lightness.
void BlendHSLHue(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: source saturation, destination hue and lightness.
void BlendHSLSaturation(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: source lightness, destination hue and saturation (white source gives white).
void BlendHSLLightness(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: source hue and saturation, destination lightness.
void BlendHSLHueSaturation(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: source saturation and lightness, destination hue.
void BlendHSLSaturationLightness(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                 int& b);
// HSL: source hue and lightness, destination saturation.
void BlendHSLHueLightness(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: saturation min(1, d + s); hue and lightness from the destination.
void BlendHSLSaturationAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: saturation max(0, d - (1 - s)); hue and lightness from the destination.
void BlendHSLSaturationLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                  int& b);
// HSL: saturation max(0, d - s); hue and lightness from the destination.
void BlendHSLSaturationSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                int& b);
// HSL: saturation (d + s) / 2; hue and lightness from the destination.
void BlendHSLSaturationAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b);
// HSL: lightness min(1, d + s); hue and saturation from the destination.
void BlendHSLLightnessAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSL: lightness max(0, d - (1 - s)); hue and saturation from the destination.
void BlendHSLLightnessLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                 int& b);
// HSL: lightness max(0, d - s); hue and saturation from the destination.
void BlendHSLLightnessSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b);
// HSL: lightness (d + s) / 2; hue and saturation from the destination.
void BlendHSLLightnessAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b);
// HSV: source value, destination hue and saturation (black source gives black).
void BlendHSVValue(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSV: value min(d, s); hue and saturation from the destination.
void BlendHSVValueDarken(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSV: value max(d, s); hue and saturation from the destination.
void BlendHSVValueLighten(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HSV: value (d + s) / 2; hue and saturation from the destination.
void BlendHSVValueAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HCY: source chroma, destination hue and luma; result clamped to the RGB cube.
void BlendHCYChroma(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HCY: source hue and chroma, destination luma; clamped.
void BlendHCYHueChroma(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HCY: source chroma and luma, destination hue; clamped.
void BlendHCYChromaLuma(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// HCY: source hue and luma, destination chroma; clamped.
void BlendHCYHueLuma(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// CMYK: source magenta and yellow, destination cyan and black.
void BlendCMYKMagentaYellow(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// CMYK: source cyan and yellow, destination magenta and black.
void BlendCMYKCyanYellow(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// CMYK: source cyan and magenta, destination yellow and black.
void BlendCMYKCyanMagenta(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// CMYK: source black, destination cyan, magenta and yellow.
void BlendCMYKBlack(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// CMYK: source magenta, yellow and black, destination cyan.
void BlendCMYKMagentaYellowBlack(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                                 int& b);
// CMYK: source cyan, yellow and black, destination magenta.
void BlendCMYKCyanYellowBlack(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                              int& b);
// CMYK: source cyan, magenta and black, destination yellow.
void BlendCMYKCyanMagentaBlack(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b);
// XYZ: source X, destination Y and Z; clamped to the RGB cube.
void BlendXYZX(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: source Y, destination X and Z; clamped.
void BlendXYZY(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: source Z, destination X and Y; clamped.
void BlendXYZZ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: source X and Y, destination Z; clamped.
void BlendXYZXY(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: source Y and Z, destination X; clamped.
void BlendXYZYZ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: source X and Z, destination Y; clamped.
void BlendXYZXZ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: each component s * d; clamped.
void BlendXYZMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: each component s + d, unbounded before the clamp (white on white stays white).
void BlendXYZAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// XYZ: each component d - (1 - s), unbounded before the clamp.
void BlendXYZLinearBurn(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source L*, destination a* and b*; clamped to the RGB cube.
void BlendLabLightness(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source a*, destination L* and b*; clamped.
void BlendLabA(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source b*, destination L* and a*; clamped.
void BlendLabB(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source L* and a*, destination b*; clamped.
void BlendLabLightnessA(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source L* and b*, destination a*; clamped.
void BlendLabLightnessB(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: source a* and b*, destination L*; clamped.
void BlendLabAB(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// Lab: L* (s + d) / 2, a* and b* s + d; clamped.
void BlendLabAddAB(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source Y, destination I and Q; clamped (black over grey gives black).
void BlendYIQLuma(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source I, destination Y and Q; clamped.
void BlendYIQI(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source Q, destination Y and I; clamped.
void BlendYIQQ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source Y and I, destination Q; clamped.
void BlendYIQLumaI(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source Y and Q, destination I; clamped.
void BlendYIQLumaQ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: source I and Q, destination Y; clamped.
void BlendYIQIQ(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: Y d + s, I and Q from the destination; clamped.
void BlendYIQLumaAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: Y d - s, I and Q from the destination; clamped.
void BlendYIQLumaSubtract(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: I s + d, Y and Q from the destination; clamped.
void BlendYIQIAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: Q s + d, Y and I from the destination; clamped.
void BlendYIQQAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YIQ: Y s * d, I and Q (d + s) / 2; clamped.
void BlendYIQMultiplyAverage(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                             int& b);
// YIQ: destination Y, I = dQ + sI, Q = dI + sQ; clamped.
void BlendYIQSwapAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// BlendYIQQ, then BlendMultiply of the source with that result (black source gives black).
void BlendYIQQMultiply(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: source U, destination Y and V; clamped to the RGB cube.
void BlendYUVU(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: source V, destination Y and U; clamped.
void BlendYUVV(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: source Y and U, destination V; clamped.
void BlendYUVLumaU(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: source Y and V, destination U; clamped.
void BlendYUVLumaV(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: source U and V, destination Y; clamped.
void BlendYUVUV(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: U s + d, Y and V from the destination; clamped.
void BlendYUVUAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: V s + d, Y and U from the destination; clamped.
void BlendYUVVAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
// YUV: destination Y, U = dV + sU, V = dU + sV; clamped.
void BlendYUVSwapAdd(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

}  // namespace tocklet
