// Internal to the colour library: each instruction-set route of FastXYZToBytes and
// FastLabToBytes by itself, so that the tests can run every route the machine has. The public
// functions take the widest route the CPU runs; all give the same bytes.
#pragma once

#include "tocklet/colour/colour.h"

namespace tocklet::bytes_detail {

// The routes of plain C++ (SSE2 on x86-64).
void XYZToBytesPortable(const ColourValue& xyz, int& r, int& g, int& b);
void LabToBytesPortable(const ColourValue& lab, int& r, int& g, int& b);

// Whether this CPU runs the AVX2 routes; where it does not (or the build has none) they are the
// portable ones.
bool HaveAvx2();
void XYZToBytesAvx2(const ColourValue& xyz, int& r, int& g, int& b);
void LabToBytesAvx2(const ColourValue& lab, int& r, int& g, int& b);

}  // namespace tocklet::bytes_detail
