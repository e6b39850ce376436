// The lane kernels on AVX2: eight pixels a register. Compiled with -mavx2 and called only where
// the CPU has AVX2 (blend_row_dispatch.cpp).
#include <immintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

struct Isa {
    using V = __m256i;
    static constexpr int PIXELS = 8;
    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set8(char x) { return _mm256_set1_epi8(x); }
    static V Set16(short x) { return _mm256_set1_epi16(x); }
    static V Set32(int x) { return _mm256_set1_epi32(x); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V MinI16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V MaxI16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V SubsU16(V a, V b) { return _mm256_subs_epu16(a, b); }
    static V CmpGtI16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    template <int N>
    static V SrlI16(V a) {
        return _mm256_srli_epi16(a, N);
    }
    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    template <int A, int B, int C, int D>
    static V Shuffle16(V a) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, _MM_SHUFFLE(A, B, C, D)),
                                      _MM_SHUFFLE(A, B, C, D));
    }
    static bool AllZero(V a) { return _mm256_testz_si256(a, a) != 0; }
    static bool AlphasZero(V a) {
        return _mm256_testz_si256(a, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
    }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V PackS32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static bool AllSet(V a, V mask) { return _mm256_testc_si256(a, mask) != 0; }
    using F = __m256;
    static F ToFloat(V a) { return _mm256_cvtepi32_ps(a); }
    static V Truncate(F a) { return _mm256_cvttps_epi32(a); }
    static F SetF(float x) { return _mm256_set1_ps(x); }
    static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }
    static F Reciprocal(F a) { return _mm256_rcp_ps(a); }
    static V CmpGeF(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OQ)); }
    static V CmpLtF(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
    static V SpreadBytes(const uint8_t* b) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
        return _mm256_mullo_epi32(_mm256_cvtepu8_epi32(eight), _mm256_set1_epi32(0x01010101));
    }
};

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels AVX2_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
