// The lane kernels on AVX2: eight pixels a register. Compiled with -mavx2 and called only where
// the CPU has AVX2 (blend_row_dispatch.cpp).
#include <immintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx2.inc"

#include "blend_lanes.inc"

// Normal (and the standard Normal, the same formula) at full strength on every channel, the
// blend that runs most, in fewer instructions than LaneLoop takes for it. The AVX2 loop is bound
// by the instructions it issues, not by memory, and LaneLoop spends over a quarter of them moving
// bytes between lanes: widening each register into two halves and packing the results back. Here a
// register of eight pixels is split in place instead: its even bytes (blue and red) masked, its
// odd ones (green and alpha) shifted down, each into the low byte of a 16-bit lane, and the two
// results put back together with one shift and one or. Every lane is mixed by LaneLoop's own
// formula on the same values, with its alpha flipped the same way, so the bytes are the same;
// the results are at most 255, so no pack is needed to bring them back to bytes.
//
// Two blocks go through an iteration, with one test that both have no alpha at all (a block of
// alpha 0 mixes to the destination as it is: (255 d + 1) * 257 >> 16 is d for every d <= 255,
// so computing it or skipping it leaves the same bytes).
template <bool RED_FIRST>
struct NormalLanes {
    const V even = Isa::Set32(0x00FF00FF);   // bytes 0 and 2 of each pixel
    const V green = Isa::Set32(0x0000FFFF);  // the green lane of the odd bytes, not the alpha
    const V alpha_bytes = Isa::Set32(static_cast<int>(0xFF000000u));
    const V one = Isa::Set16(1), m257 = Isa::Set16(257);
    // Red and blue exchanged, for an RGBA destination of ARGB words.
    const V swap = Isa::PixelBytes(0x03000102);
    // The alpha of each pixel in the low byte of both its 16-bit lanes, zero above (a byte shuffle
    // with an index whose top bit is set gives 0).
    const V alphas = Isa::PixelBytes(0x80038003);

    // (x * a + y * b) / 255 on 16-bit lanes, as Div255Lanes of the sum.
    [[gnu::always_inline]] V Mix(V x, V a, V y, V b) const {
        return Isa::MulHiU16(Isa::Add16(Isa::Add16(Isa::MulLo16(x, a), Isa::MulLo16(y, b)), one),
                             m257);
    }

    // The block of source pixels `v` over destination pixels `d`.
    [[gnu::always_inline]] V Block(V v, V d) const {
        const V colours = RED_FIRST ? Isa::ShuffleBytes(v, swap) : v;
        const V a = Isa::ShuffleBytes(v, alphas);
        const V keep = Isa::Xor(a, even);  // 255 - a in the same lanes
        const V flipped = Isa::Xor(d, alpha_bytes);
        const V low = Mix(Isa::And(colours, even), a, Isa::And(flipped, even), keep);
        // The odd lanes: the source's green alone, its alpha lane cleared (the mode's alpha
        // result is 0 in the flipped form, as in LaneLoop).
        const V high =
            Mix(Isa::And(Isa::SrlI16<8>(colours), green), a, Isa::SrlI16<8>(flipped), keep);
        return Isa::Xor(Isa::Or(low, _mm256_slli_epi16(high, 8)), alpha_bytes);
    }
};

template <bool RED_FIRST>
void NormalLoop(const uint32_t* source, uint8_t* dest, int count) {
    const NormalLanes<RED_FIRST> lanes;
    int i = 0;
    for (; i + 2 * PIXELS <= count; i += 2 * PIXELS) {
        const V v0 = Isa::Load(source + i), v1 = Isa::Load(source + i + PIXELS);
        if (Isa::AlphasZero(Isa::Or(v0, v1))) continue;
        uint8_t* p = dest + 4 * i;
        const V d0 = Isa::Load(p), d1 = Isa::Load(p + 4 * PIXELS);
        Isa::Store(p, lanes.Block(v0, d0));
        Isa::Store(p + 4 * PIXELS, lanes.Block(v1, d1));
    }
    for (; i < count; i += PIXELS) {
        const V v = Isa::Load(source + i);
        if (Isa::AlphasZero(v)) continue;
        uint8_t* p = dest + 4 * i;
        Isa::Store(p, lanes.Block(v, Isa::Load(p)));
    }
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
