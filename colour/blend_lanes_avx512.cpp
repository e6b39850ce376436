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

struct Isa {
    using V = __m512i;
    static constexpr int PIXELS = 16;
    static V Load(const void* p) { return _mm512_loadu_si512(p); }
    static void Store(void* p, V v) { _mm512_storeu_si512(p, v); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Set8(char x) { return _mm512_set1_epi8(x); }
    static V Set16(short x) { return _mm512_set1_epi16(x); }
    static V Set32(int x) { return _mm512_set1_epi32(x); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V MulLo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V MinI16(V a, V b) { return _mm512_min_epi16(a, b); }
    static V MaxI16(V a, V b) { return _mm512_max_epi16(a, b); }
    static V SubsU16(V a, V b) { return _mm512_subs_epu16(a, b); }
    static V CmpGtI16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
    template <int N>
    static V SrlI16(V a) {
        return _mm512_srli_epi16(a, N);
    }
    static V MinU8(V a, V b) { return _mm512_min_epu8(a, b); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    static V AndNot(V a, V b) { return _mm512_andnot_si512(a, b); }
    static V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }
    template <int A, int B, int C, int D>
    static V Shuffle16(V a) {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(a, _MM_SHUFFLE(A, B, C, D)),
                                      _MM_SHUFFLE(A, B, C, D));
    }
    static bool AllZero(V a) { return _mm512_test_epi32_mask(a, a) == 0; }
    static bool AlphasZero(V a) {
        return _mm512_test_epi32_mask(a, _mm512_set1_epi32(static_cast<int>(0xFF000000u))) == 0;
    }
    static V UnpackLo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V PackS32(V a, V b) { return _mm512_packs_epi32(a, b); }
    static V Add32(V a, V b) { return _mm512_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm512_sub_epi32(a, b); }
    static V CmpEq16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
    static bool AllSet(V a, V mask) {
        return _mm512_cmpneq_epi32_mask(_mm512_and_si512(a, mask), mask) == 0;
    }
    using F = __m512;
    static F ToFloat(V a) { return _mm512_cvtepi32_ps(a); }
    static V Truncate(F a) { return _mm512_cvttps_epi32(a); }
    static F SetF(float x) { return _mm512_set1_ps(x); }
    static F AddF(F a, F b) { return _mm512_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm512_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm512_mul_ps(a, b); }
    static F MaxF(F a, F b) { return _mm512_max_ps(a, b); }
    static F Reciprocal(F a) { return _mm512_rcp14_ps(a); }
    static V CmpGeF(F a, F b) {
        return _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(a, b, _CMP_GE_OQ), -1);
    }
    static V CmpLtF(F a, F b) {
        return _mm512_maskz_set1_epi32(_mm512_cmp_ps_mask(a, b, _CMP_LT_OQ), -1);
    }
    static V SpreadBytes(const uint8_t* b) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        return _mm512_mullo_epi32(_mm512_cvtepu8_epi32(sixteen), _mm512_set1_epi32(0x01010101));
    }
};

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels AVX512_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
