// The lane kernels on AVX-512 (its byte and word instructions, AVX512BW): sixteen pixels a
// register. Compiled with -mavx512f -mavx512bw and called only where the CPU has both
// (blend_row_dispatch.cpp).
#include <immintrin.h>

// GCC 12 takes the deliberately undefined first operand inside its own AVX-512 intrinsics for a
// read of an uninitialised value once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx512.inc"

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels AVX512_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
