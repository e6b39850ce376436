// The lane kernels on AVX2: eight pixels a register. Compiled with -mavx2 and called only where
// the CPU has AVX2 (blend_row_dispatch.cpp).
#include <immintrin.h>

#include <cstdint>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx2.inc"

#include "blend_lanes.inc"

// The address `bytes` after `p`, for a prefetch.
[[gnu::always_inline]] inline const char* Ahead(const void* p, std::uintptr_t bytes) {
    return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + bytes);
}

// One block of LaneLoop<Normal> at full strength on every channel.
template <bool RED_FIRST>
[[gnu::always_inline]] inline void NormalBlock(const PixelLanes<RED_FIRST>& lanes, uint8_t* dest,
                                               int i) {
    V s[2], a[2];
    if (!lanes(i, s, a)) return;
    const V alpha_bytes = Isa::Set32(static_cast<int>(0xFF000000u));
    const V colour_lanes = Widen(Isa::Set32(0x00FFFFFF), 0);
    uint8_t* p = dest + 4 * i;
    const V d = Isa::Load(p);
    const V flipped = Isa::Xor(d, alpha_bytes);
    V mixed[2];
    for (int h = 0; h < 2; ++h) {
        const V m = Isa::And(s[h], colour_lanes);
        mixed[h] = Div255Lanes(
            Isa::Add16(Isa::MulLo16(m, a[h]),
                       Isa::MulLo16(Widen(flipped, h), Isa::Xor(a[h], Isa::Set16(255)))));
    }
    Isa::Store(p, Isa::Xor(Isa::PackUs16(mixed[0], mixed[1]), alpha_bytes));
}

// Normal (and the standard Normal, the same formula) at full strength on every channel, the
// blend that runs most: LaneLoop's arithmetic for that case, block for block, so the same bytes,
// two blocks an iteration with the cache lines of both rows some distance ahead asked for before
// they are reached. AVX2 does a block in fewer cycles than memory delivers it; the requests
// ahead keep more lines in flight than the hardware prefetcher alone, which is what a loop bound
// by memory needs.
template <bool RED_FIRST>
void NormalLoop(const uint32_t* source, uint8_t* dest, int count) {
    // Bytes ahead of the block in hand, on each row: far enough to cover memory's latency at
    // the loop's pace, near enough to stay inside a row of common widths.
    constexpr int AHEAD = 1024;
    const PixelLanes<RED_FIRST> lanes{source};
    int i = 0;
    for (; i + 2 * PIXELS <= count; i += 2 * PIXELS) {
        // Addresses past the end of a row are asked for too: a prefetch is a hint, never a
        // fault (and the address is made as an integer, not as a pointer past the array).
        _mm_prefetch(Ahead(source + i, AHEAD), _MM_HINT_T0);
        _mm_prefetch(Ahead(dest + 4 * i, AHEAD), _MM_HINT_T0);
        NormalBlock(lanes, dest, i);
        NormalBlock(lanes, dest, i + PIXELS);
    }
    for (; i < count; i += PIXELS)
        NormalBlock(lanes, dest, i);
}

template <LaneMode M, int LAYOUT>
void NormalPixelsKernel(BlendFunction function, const uint32_t* source, void* dest, int count,
                        int strength, int flags) {
    if (strength != 255 || flags != BLEND_ALL) {
        LanePixelsKernel<M, LAYOUT>(function, source, dest, count, strength, flags);
        return;
    }
    const int blocks = LanePixels(count, strength);
    const auto bytes = static_cast<uint8_t*>(dest);
    NormalLoop<LAYOUT == 0>(source, bytes, blocks);
    if (blocks < count) {
        LaneHelpersOf(M).tail->pixels[LAYOUT](function, source + blocks, bytes + 4 * blocks,
                                              count - blocks, strength, flags);
    }
}

// The kernels of each mode: blend_lanes.inc's, with the Normal loop above for the two Normals.
template <LaneMode M>
constexpr RowKernels AVX2_KERNELS = KERNELS<M>;
template <>
constexpr RowKernels AVX2_KERNELS<LaneMode::Normal> = {
    {NormalPixelsKernel<LaneMode::Normal, 0>, NormalPixelsKernel<LaneMode::Normal, 1>,
     NormalPixelsKernel<LaneMode::Normal, 2>},
    {KERNELS<LaneMode::Normal>.coverage[0], KERNELS<LaneMode::Normal>.coverage[1],
     KERNELS<LaneMode::Normal>.coverage[2]},
};
template <>
constexpr RowKernels AVX2_KERNELS<LaneMode::W3CNormal> = {
    {NormalPixelsKernel<LaneMode::W3CNormal, 0>, NormalPixelsKernel<LaneMode::W3CNormal, 1>,
     NormalPixelsKernel<LaneMode::W3CNormal, 2>},
    {KERNELS<LaneMode::W3CNormal>.coverage[0], KERNELS<LaneMode::W3CNormal>.coverage[1],
     KERNELS<LaneMode::W3CNormal>.coverage[2]},
};

}  // namespace

extern const RowKernels AVX2_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) AVX2_KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
