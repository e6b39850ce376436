// The layer kernels (blend_lanes.inc) on AVX-512; the row kernels are in blend_lanes_avx512.cpp, a
// file of its own so that neither takes long to compile. Called only where the CPU has the
// instruction set (blend_row_dispatch.cpp).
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

#define TOCKLET_LANE_LAYERS
#include "blend_lanes.inc"

}  // namespace

extern const LayerKernels AVX512_LAYER_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) LAYERS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
