// The layer kernels (blend_lanes.inc) on AVX-512; the row kernels are in blend_lanes_avx512.cpp, a
// file of its own so that neither takes long to compile. Called only where the CPU has the
// instruction set (blend_row_dispatch.cpp).
#include <immintrin.h>

// GCC 12 takes the deliberately undefined first operand inside its own AVX-512 intrinsics for a
// read of an uninitialised value once they are inlined here (a certain one, where the constants
// of the layer loop are made outside it).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <bit>
#include <cstddef>
#include <cstring>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

#include "blend_isa_avx512.inc"

#define TOCKLET_LANE_LAYERS
#include "blend_lanes.inc"

// The 32-bit and float operations that the layer kernel of Normal adds to Isa.
struct Wide {
    using V = Isa::V;
    template <int N>
    static V Srl32(V a) {
        return _mm512_srli_epi32(a, N);
    }
    template <int N>
    static V Sll32(V a) {
        return _mm512_slli_epi32(a, N);
    }
    template <int N>
    static V Sra32(V a) {
        return _mm512_srai_epi32(a, N);
    }
    // To the nearest whole number, in the current rounding mode (to nearest).
    static V Round(Isa::F a) { return _mm512_cvtps_epi32(a); }
    static Isa::F AsFloat(V a) { return _mm512_castsi512_ps(a); }
    // x's bits in every 32-bit lane, and x in every float lane from the same constant (which the
    // compiler then reads from memory in one instruction, rather than spreading a scalar).
    static V Bits(float x) { return Isa::Set32(std::bit_cast<int>(x)); }
    static Isa::F SetF(float x) { return AsFloat(Bits(x)); }
    // `half` | `step` where a = b, `half` elsewhere.
    static V OneWhereEqual(V a, V b, V half, V step) {
        return _mm512_mask_or_epi32(half, _mm512_cmpeq_epi32_mask(a, b), half, step);
    }
    // k, plus 1 where v >= h.
    static V AddOneWhereAtLeast(V k, Isa::F v, Isa::F h) {
        return _mm512_mask_add_epi32(k, _mm512_cmp_ps_mask(v, h, _CMP_GE_OQ), k,
                                     _mm512_set1_epi32(1));
    }
    // a b + c, rounded once or twice (either does for the estimate it makes).
    static Isa::F MulAdd(Isa::F a, Isa::F b, Isa::F c) { return _mm512_fmadd_ps(a, b, c); }
    // x - c d, for whole numbers whose product and difference are below 2^24, all exact.
    static Isa::F SubMul(Isa::F x, Isa::F c, Isa::F d) { return _mm512_fnmadd_ps(c, d, x); }
    // Keeps v in a register of its own: the compiler can no longer rebuild it where it is used.
    template <typename T>
    static void Keep(T& v) {
        asm("" : "+v"(v));
    }
};

#include "blend_layer_normal.inc"

}  // namespace

extern const LayerKernels AVX512_LAYER_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) LAYER_KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
