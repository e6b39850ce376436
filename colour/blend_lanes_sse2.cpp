// The lane kernels on SSE2, which every x86-64 CPU has: four pixels a register.
#include <emmintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_sse2.inc"

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels SSE2_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
