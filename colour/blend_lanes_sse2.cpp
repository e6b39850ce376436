// The lane kernels on SSE2, which every x86-64 CPU has: four pixels a register.
#include <emmintrin.h>

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

namespace {

struct Isa {
    using V = __m128i;
    static constexpr int PIXELS = 4;
    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set8(char x) { return _mm_set1_epi8(x); }
    static V Set16(short x) { return _mm_set1_epi16(x); }
    static V Set32(int x) { return _mm_set1_epi32(x); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V MinI16(V a, V b) { return _mm_min_epi16(a, b); }
    static V MaxI16(V a, V b) { return _mm_max_epi16(a, b); }
    static V SubsU16(V a, V b) { return _mm_subs_epu16(a, b); }
    static V CmpGtI16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    template <int N>
    static V SrlI16(V a) {
        return _mm_srli_epi16(a, N);
    }
    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    template <int A, int B, int C, int D>
    static V Shuffle16(V a) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(A, B, C, D)),
                                   _MM_SHUFFLE(A, B, C, D));
    }
    static bool AllZero(V a) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
    }
    static bool AlphasZero(V a) { return AllZero(_mm_srli_epi32(a, 24)); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V PackS32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static bool AllSet(V a, V mask) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(a, mask), mask)) == 0xFFFF;
    }
    using F = __m128;
    static F ToFloat(V a) { return _mm_cvtepi32_ps(a); }
    static V Truncate(F a) { return _mm_cvttps_epi32(a); }
    static F SetF(float x) { return _mm_set1_ps(x); }
    static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F MaxF(F a, F b) { return _mm_max_ps(a, b); }
    static F Reciprocal(F a) { return _mm_rcp_ps(a); }
    static V CmpGeF(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    static V CmpLtF(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static V SpreadBytes(const uint8_t* b) {
        const uint32_t four =
            b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        const V v = _mm_cvtsi32_si128(static_cast<int>(four));
        const V twice = _mm_unpacklo_epi8(v, v);
        return _mm_unpacklo_epi16(twice, twice);
    }
};

#include "blend_lanes.inc"

}  // namespace

extern const RowKernels SSE2_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) KERNELS<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

}  // namespace tocklet::blend_detail
