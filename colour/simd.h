// The instruction sets the blend row functions run on. One build carries lane kernels for each
// (where the compiler can build them) and picks one at run time, the widest the CPU has, unless
// the TOCKLET_SIMD environment variable names another; every path leaves the same bytes.
//
// These functions live in the tocklet_blend_rows library, which also holds the row loops
// themselves; a program that does not link it blends rows on the portable calling loops alone.
#pragma once

#include <optional>
#include <string_view>

namespace tocklet {

// The paths, narrowest first. Portable: plain C++ loops of one pixel at a time with the mode's
// formula inlined. SSE2: four pixels at a time; AVX2: eight; AVX512: sixteen (AVX-512 F and BW).
enum class SimdPath { Portable, SSE2, AVX2, AVX512 };

// The path's name as TOCKLET_SIMD takes it: "portable", "sse2", "avx2", "avx512".
std::string_view SimdPathName(SimdPath path);
// The path a name stands for (case-sensitive, as above), or none.
std::optional<SimdPath> ParseSimdPath(std::string_view name);

// Whether this build has the path's kernels and this CPU runs them (Portable always).
bool SimdPathAvailable(SimdPath path);

// The path the row functions use. Chosen at the first row call (or the first call here): the path
// TOCKLET_SIMD names when it is available, otherwise the widest available one; a name that is not
// a path, or one this CPU lacks, is ignored in favour of the widest.
SimdPath ActiveSimdPath();

// Makes the row functions use `path` from here on; returns false, and changes nothing, when it is
// not available. Not safe while other threads blend rows.
bool UseSimdPath(SimdPath path);

}  // namespace tocklet
