// The lane kernels on AVX2: eight pixels a register. Compiled with -mavx2 and called only where
// the CPU has AVX2 (blend_row_dispatch.cpp).
#include <immintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx2.inc"

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels AVX2_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
