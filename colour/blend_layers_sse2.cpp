// The layer kernels (blend_lanes.inc) on SSE2; the row kernels are in blend_lanes_sse2.cpp, a file
// of its own so that neither takes long to compile.
#include <emmintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_sse2.inc"

#define TOCKLET_LANE_LAYERS
#include "blend_lanes.inc"

}  // namespace

extern const LayerKernels SSE2_LAYER_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) LAYERS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
