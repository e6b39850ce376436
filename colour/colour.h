// Colour values and conversions between RGB and nine other colour spaces.
//
// A ColourValue is a small fixed array of 32-bit floats: three channels, four for CMYK. RGB runs
// nominally 0..1. Every conversion returns a new value and leaves its argument alone; only
// ClampColour works in place. Constants are single-precision values, arithmetic runs in double,
// and every stored channel is rounded to a float. Float-to-int conversion truncates toward zero.
// Nothing clamps unless its comment says so: conversions back to RGB may leave 0..1.
//
// Channel order per space:
//   RGB   red, green, blue                  CMY   cyan, magenta, yellow
//   XYZ   X/Xn, Y/Yn, Z/Zn (D65 white)      CMYK  cyan, magenta, yellow, key (4 channels)
//   Lab   L 0..100, a, b (unbounded)        HSL   hue (a full turn is 1), saturation, lightness
//   HSV   hue, saturation, value            HCY   hue, chroma, luma (0.30, 0.59, 0.11)
//   YIQ   Y, I, Q                           YUV   2Y - 1, U, V, each scaled to -1..1
#pragma once

#include <array>
#include <cstdint>

namespace tocklet {

// A colour in some space: c[0..channels-1] are the channels, the rest stay 0. No heap use.
struct ColourValue {
    float c[4] = {0, 0, 0, 0};
    int channels = 3;
    float& operator[](int i) { return c[i]; }
    float operator[](int i) const { return c[i]; }
};

// (r/255, g/255, b/255); the ints are neither masked nor clamped (300 gives 1.176...).
ColourValue ColourFromRGB(int r, int g, int b);
// The RGB value of 0xRRGGBB; the top byte is ignored.
ColourValue ColourFromPacked(int packed);
// 0x00RRGGBB: each channel clamped to 0..1, times 255, truncated.
int ColourToPacked(const ColourValue& colour);
// The low 8 bits of trunc(channel * 255) for each channel: no clamp, so 1.2 gives 50, -0.1 231.
std::array<uint8_t, 3> ColourToBytes(const ColourValue& colour);
// trunc(channel * 255) for each channel, no clamp.
std::array<int, 3> ColourToInts(const ColourValue& colour);
// trunc(channel * 255) of red, green or blue, no clamp.
int ColourRedByte(const ColourValue& colour);
int ColourGreenByte(const ColourValue& colour);
int ColourBlueByte(const ColourValue& colour);
// Sets the drawing colour to trunc(x * 255) of each argument, then clamped into 0..255.
void SetDrawColourFloats(float r, float g, float b);
// SetDrawColourFloats of the value's first three channels.
void SetDrawColour(const ColourValue& colour);
// Clamps channels 0, 1 and 2 into 0..1 in place (channel 3 is left alone).
void ClampColour(ColourValue& colour);

// sRGB (companded, D65) to white-normalised XYZ; white gives about (1, 1, 1), black (0, 0, 0).
ColourValue RGBToXYZ(const ColourValue& rgb);
// White-normalised XYZ to companded sRGB, unclamped.
ColourValue XYZToRGB(const ColourValue& xyz);
// White-normalised XYZ to L*a*b*.
ColourValue XYZToLab(const ColourValue& xyz);
// L*a*b* to white-normalised XYZ.
ColourValue LabToXYZ(const ColourValue& lab);
// XYZToLab(RGBToXYZ(rgb)); white gives about (100, 0, 0).
ColourValue RGBToLab(const ColourValue& rgb);
// XYZToRGB(LabToXYZ(lab)), unclamped.
ColourValue LabToRGB(const ColourValue& lab);
// 1 - channel for each channel (the same operation both ways).
ColourValue RGBToCMY(const ColourValue& rgb);
ColourValue CMYToRGB(const ColourValue& cmy);
// Four channels: K = min(1, C, M, Y), the others relative to 1 - K; K = 1 gives (0, 0, 0, 1).
ColourValue CMYToCMYK(const ColourValue& cmy);
// Three channels: x (1 - K) + K for each of C, M, Y. Reads four channels.
ColourValue CMYKToCMY(const ColourValue& cmyk);
// CMYToCMYK(RGBToCMY(rgb)).
ColourValue RGBToCMYK(const ColourValue& rgb);
// CMYToRGB(CMYKToCMY(cmyk)). Reads four channels.
ColourValue CMYKToRGB(const ColourValue& cmyk);
// Hue in 0..1 (never negative), saturation, lightness; a grey has hue 0 and saturation 0.
ColourValue RGBToHSL(const ColourValue& rgb);
// HSL to RGB; saturation 0 gives (L, L, L) whatever the hue.
ColourValue HSLToRGB(const ColourValue& hsl);
// One RGB channel of HSLToRGB from p, q and the hue t shifted for that channel.
float HueToChannel(float p, float q, float t);
// Hue in 0..1, saturation (0 for black), value; a grey has hue 0 and saturation 0.
ColourValue RGBToHSV(const ColourValue& hsv);
// HSV to RGB; hue 1 acts as 0, and a hue giving a negative sector (such as -0.5) gives black.
ColourValue HSVToRGB(const ColourValue& hsv);
// Hue in 0..1, chroma = max - min, luma 0.30 R + 0.59 G + 0.11 B.
ColourValue RGBToHCY(const ColourValue& rgb);
// HCY to RGB, unclamped; a hue outside 0..1 contributes no chroma, leaving the grey (Y, Y, Y).
ColourValue HCYToRGB(const ColourValue& hcy);
// RGB to NTSC YIQ.
ColourValue RGBToYIQ(const ColourValue& rgb);
// NTSC YIQ to RGB, unclamped.
ColourValue YIQToRGB(const ColourValue& yiq);
// RGB to YUV with all three channels scaled to -1..1: white (1, 0, 0), black (-1, 0, 0).
ColourValue RGBToYUV(const ColourValue& rgb);
// Scaled YUV to RGB, unclamped.
ColourValue YUVToRGB(const ColourValue& yuv);

}  // namespace tocklet
