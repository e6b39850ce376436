// Faster routes to the sRGB <-> XYZ <-> L*a*b* conversions of colour/colour.h that return the
// very same floats, for the colour-space blend modes, which convert three colours per pixel.
//
// Two things make them faster, and neither changes a bit of any result:
//   - the sRGB linearisation of an 8-bit channel comes from a table of all 256 values, filled
//     with the same expression RGBToXYZ evaluates;
//   - the cube root of XYZToLab, the cube of LabToXYZ and the 1/2.4 power of XYZToRGB come from
//     FixedPow (or an exact product), whose error bound is carried through to each stored float:
//     where every value within that bound rounds to the same float, that float is the one the
//     std::pow route stores; where not (a few values in a million, near a rounding boundary or a
//     branch threshold), the std::pow route itself runs.
// The routes to bytes go further: a mode keeps only trunc(255 c) of each clamped channel c, which
// steps 255 times as the linear channel rises, so a table of those steps replaces the 1/2.4 power;
// on a CPU with AVX2 they work on the three components side by side, with the same bytes.
#pragma once

#include "tocklet/colour/colour.h"

namespace tocklet {

// (r / 255, g / 255, b / 255), each quotient a single-precision division; the ints are neither
// masked nor clamped.
ColourValue UnitColour(int r, int g, int b);

// RGBToXYZ(UnitColour(r, g, b)), bit for bit, for every r, g, b.
ColourValue FastRGBToXYZ(int r, int g, int b);
// RGBToLab(UnitColour(r, g, b)), bit for bit, for every r, g, b.
ColourValue FastRGBToLab(int r, int g, int b);
// FastRGBToXYZ(r1, g1, b1) into s and FastRGBToXYZ(r2, g2, b2) into d, computed side by side.
void FastRGBToXYZPair(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                      ColourValue& d);
// FastRGBToLab(r1, g1, b1) into s and FastRGBToLab(r2, g2, b2) into d, computed side by side.
void FastRGBToLabPair(int r1, int g1, int b1, int r2, int g2, int b2, ColourValue& s,
                      ColourValue& d);
// XYZToLab(xyz), bit for bit.
ColourValue FastXYZToLab(const ColourValue& xyz);
// LabToXYZ(lab), bit for bit.
ColourValue FastLabToXYZ(const ColourValue& lab);
// XYZToRGB(xyz), bit for bit (unclamped).
ColourValue FastXYZToRGB(const ColourValue& xyz);
// LabToRGB(lab), bit for bit (unclamped).
ColourValue FastLabToRGB(const ColourValue& lab);

// What the colour-space modes make of an inverse conversion's result: each channel of
// XYZToRGB(xyz) (or LabToRGB(lab)) clamped by ClampColour, times 255 and truncated, into r, g, b;
// the very bytes for every input.
void FastXYZToBytes(const ColourValue& xyz, int& r, int& g, int& b);
void FastLabToBytes(const ColourValue& lab, int& r, int& g, int& b);

}  // namespace tocklet
