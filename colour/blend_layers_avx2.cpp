// The layer kernels (blend_lanes.inc) on AVX2; the row kernels are in blend_lanes_avx2.cpp, a file
// of its own so that neither takes long to compile. Called only where the CPU has the instruction
// set (blend_row_dispatch.cpp).
#include <immintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx2.inc"

#define TOCKLET_LANE_LAYERS
#include "blend_lanes.inc"

}  // namespace

extern const LayerKernels AVX2_LAYER_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) LAYERS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
