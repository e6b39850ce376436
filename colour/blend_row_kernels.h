// The row loops of one blend mode as a table of function pointers, and the instruction sets the
// lane kernels come in. Internal to the colour library.
//
// This header declares types and functions only, no inline code: the lane kernel files include
// it while being compiled for wider instruction sets than the rest of the library, and an inline
// function emitted there could be the copy the linker keeps for everyone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tocklet/colour/blend.h"

namespace tocklet::blend_detail {

struct RowKernels {
    using Pixels = void (*)(BlendFunction function, const uint32_t* source, void* dest, int count,
                            int strength, int flags);
    using Coverage = void (*)(BlendFunction function, uint32_t colour, const uint8_t* coverage,
                              std::ptrdiff_t step, void* dest, int count, int strength, int flags);
    // Layer compositing over the first pixels of a run, as BlendLayerPixel on each: returns how
    // many it did (from 0 up to count; the caller composites the rest).
    using Layer = int (*)(BlendFunction function, const uint32_t* source, void* dest, int count,
                          int strength, int flags);
    // The same straight from a source row of 32 bits a pixel in its own byte order, without
    // staging it through ARGB words.
    using LayerBytes = int (*)(const uint8_t* source, void* dest, int count, int strength,
                               int flags);
    // Indexed by destination layout: RGBA 32 bytes, BGRA 32 bytes (null: go through ARGB words),
    // ARGB words.
    Pixels pixels[3];
    Coverage coverage[3];
    // Null where the mode has no such loop: BlendLayerRow then composites pixel by pixel.
    Layer layer[3] = {nullptr, nullptr, nullptr};
    // Indexed by the source's layout and then the destination's, each RGBA 32 bytes (0) or
    // BGRA 32 bytes (1); null where the mode has no such loop.
    LayerBytes layer_bytes[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

// The layer loops of one lane mode on one instruction set, by destination layout as above.
struct LayerKernels {
    RowKernels::Layer layer[3];
    RowKernels::LayerBytes layer_bytes[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
};

// The loops that call the mode's function per pixel (blend_row.cpp): for the colour-space modes,
// functions outside the table, and every mode where tocklet_blend_rows is not linked.
extern const RowKernels CALLED_ROW_KERNELS;

// The modes that have lane kernels, in the order of the tables below.
enum class LaneMode {
#define TOCKLET_LANE_MODE(name, impl) name,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
    Count
};
inline constexpr int LANE_MODE_COUNT = static_cast<int>(LaneMode::Count);

// The tables of the lane modes' kernels, one per instruction set, each indexed by LaneMode. The
// portable one is the loops of one pixel at a time with the formula inlined. The SSE2 one exists
// on every x86-64 CPU; the AVX2 and AVX-512 ones only where the compiler could build them
// (TOCKLET_HAVE_AVX2, TOCKLET_HAVE_AVX512), and they are only called where the CPU has them.
extern const RowKernels PORTABLE_LANE_KERNELS[LANE_MODE_COUNT];
extern const RowKernels SSE2_LANE_KERNELS[LANE_MODE_COUNT];
extern const RowKernels AVX2_LANE_KERNELS[LANE_MODE_COUNT];
extern const RowKernels AVX512_LANE_KERNELS[LANE_MODE_COUNT];
// Their layer loops (none for the portable path), also indexed by LaneMode.
extern const LayerKernels SSE2_LAYER_KERNELS[LANE_MODE_COUNT];
extern const LayerKernels AVX2_LAYER_KERNELS[LANE_MODE_COUNT];
extern const LayerKernels AVX512_LAYER_KERNELS[LANE_MODE_COUNT];

// What a lane kernel hands back to the portable code: the pixels past its last whole block, and
// the results of the standard modes whose lanes estimate them, for the lanes an estimate cannot
// settle.
struct LaneHelpers {
    // The portable kernels of the same mode, for the pixels after the last whole block.
    const RowKernels* tail;
    // The mode's results for every (s, d) as value[s * 256 + d], for the modes whose lanes
    // estimate them (null for the others).
    const uint8_t* table;
};
// The helpers of lane mode `mode`.
const LaneHelpers& LaneHelpersOf(LaneMode mode);

}  // namespace tocklet::blend_detail
