// The row loops of every mode of the table, for tocklet_blend_rows: each mode's inlined loops
// (blend_row_share_*.cpp), and for the lane modes kernels on the instruction set chosen at run time
// (blend_lanes_*.cpp). These definitions take the place of the calling stand-ins of blend_row.cpp.
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/blend_row_kernels.h"
#include "tocklet/colour/blend_row_loops.h"
#include "tocklet/colour/blend_row_shares.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/colour/per_channel_formulas.h"
#include "tocklet/colour/simd.h"
#include "tocklet/colour/standard_formulas.h"

// Referred to by the link options of tocklet_blend_rows (colour/CMakeLists.txt), so that the
// linker takes this file, and its definitions, from the library even though nothing else names
// them.
extern "C" {
extern const int tocklet_blend_rows_linked;
const int tocklet_blend_rows_linked = 1;
}

namespace tocklet {

namespace blend_detail {

extern const RowKernels PORTABLE_LANE_KERNELS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) INLINED<impl>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

namespace {

// The results of a standard mode for every (s, d), as the lane kernels look them up.
template <int (*F)(int s, int d)>
const uint8_t* TableOf() {
    static const FormulaTable<F> TABLE;
    return &TABLE.value[0][0];
}

}  // namespace

const LaneHelpers& LaneHelpersOf(LaneMode mode) {
    static const LaneHelpers PLAIN[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) \
    {&PORTABLE_LANE_KERNELS[static_cast<int>(LaneMode::name)], nullptr},
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
    };
    const int i = static_cast<int>(mode);
    switch (mode) {
        case LaneMode::W3CColorDodge: {
            static const LaneHelpers HELPERS{PLAIN[i].tail, TableOf<Separable<w3c_color_dodge>>()};
            return HELPERS;
        }
        case LaneMode::W3CColorBurn: {
            static const LaneHelpers HELPERS{PLAIN[i].tail, TableOf<Separable<w3c_color_burn>>()};
            return HELPERS;
        }
        case LaneMode::W3CSoftLight: {
            static const LaneHelpers HELPERS{PLAIN[i].tail, TableOf<Separable<w3c_soft_light>>()};
            return HELPERS;
        }
        default:
            return PLAIN[i];
    }
}

namespace {

const RowKernels* TableFor(SimdPath path) {
    switch (path) {
#if defined(TOCKLET_HAVE_SSE2)
        case SimdPath::SSE2:
            return SSE2_LANE_KERNELS;
#endif
#if defined(TOCKLET_HAVE_AVX2)
        case SimdPath::AVX2:
            return AVX2_LANE_KERNELS;
#endif
#if defined(TOCKLET_HAVE_AVX512)
        case SimdPath::AVX512:
            return AVX512_LANE_KERNELS;
#endif
        default:
            return PORTABLE_LANE_KERNELS;
    }
}

// The path's layer loops, null for the portable one.
const LayerKernels* LayersFor(SimdPath path) {
    switch (path) {
#if defined(TOCKLET_HAVE_SSE2)
        case SimdPath::SSE2:
            return SSE2_LAYER_KERNELS;
#endif
#if defined(TOCKLET_HAVE_AVX2)
        case SimdPath::AVX2:
            return AVX2_LAYER_KERNELS;
#endif
#if defined(TOCKLET_HAVE_AVX512)
        case SimdPath::AVX512:
            return AVX512_LAYER_KERNELS;
#endif
        default:
            return nullptr;
    }
}

bool CpuHas(SimdPath path) {
    switch (path) {
        case SimdPath::Portable:
            return true;
#if defined(TOCKLET_HAVE_SSE2)
        case SimdPath::SSE2:
            return __builtin_cpu_supports("sse2");
#endif
#if defined(TOCKLET_HAVE_AVX2)
        case SimdPath::AVX2:
            // The layer kernels of this path use fused multiply-adds: a CPU with AVX2 but
            // without them takes the SSE2 path.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
#if defined(TOCKLET_HAVE_AVX512)
        case SimdPath::AVX512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
        default:
            return false;
    }
}

constexpr SimdPath WIDEST_FIRST[] = {SimdPath::AVX512, SimdPath::AVX2, SimdPath::SSE2,
                                     SimdPath::Portable};

SimdPath ChoosePath() {
    if (const char* name = std::getenv("TOCKLET_SIMD")) {
        const std::optional<SimdPath> named = ParseSimdPath(name);
        if (named && SimdPathAvailable(*named)) return *named;
    }
    for (const SimdPath path : WIDEST_FIRST) {
        if (SimdPathAvailable(path)) return path;
    }
    return SimdPath::Portable;
}

// The path in use and its table, set on first use. The row functions read the table once per row
// call; relaxed atomics, since every value stored is a complete table.
std::atomic<int> g_path{-1};
std::atomic<const RowKernels*> g_table{nullptr};
std::atomic<const LayerKernels*> g_layers{nullptr};

const RowKernels* ActiveTable() {
    const RowKernels* table = g_table.load(std::memory_order_relaxed);
    if (table) return table;
    ActiveSimdPath();
    return g_table.load(std::memory_order_relaxed);
}

// A lane mode's entry in the table a state holds: the active path's kernel for it.
template <int L, int LAYOUT>
void PixelsOnPath(BlendFunction function, const uint32_t* source, void* dest, int count,
                  int strength, int flags) {
    ActiveTable()[L].pixels[LAYOUT](function, source, dest, count, strength, flags);
}
template <int L, int LAYOUT>
void CoverageOnPath(BlendFunction function, uint32_t colour, const uint8_t* coverage,
                    std::ptrdiff_t step, void* dest, int count, int strength, int flags) {
    ActiveTable()[L].coverage[LAYOUT](function, colour, coverage, step, dest, count, strength,
                                      flags);
}
template <int L, int LAYOUT>
int LayerOnPath(BlendFunction function, const uint32_t* source, void* dest, int count, int strength,
                int flags) {
    ActiveTable();  // chooses the path on first use
    const LayerKernels* layers = g_layers.load(std::memory_order_relaxed);
    return layers ? layers[L].layer[LAYOUT](function, source, dest, count, strength, flags) : 0;
}
template <int L, int SOURCE, int DEST>
int LayerBytesOnPath(const uint8_t* source, void* dest, int count, int strength, int flags) {
    ActiveTable();  // chooses the path on first use
    const LayerKernels* layers = g_layers.load(std::memory_order_relaxed);
    const RowKernels::LayerBytes kernel = layers ? layers[L].layer_bytes[SOURCE][DEST] : nullptr;
    return kernel ? kernel(source, dest, count, strength, flags) : 0;
}
template <LaneMode M>
constexpr RowKernels ON_PATH = {
    {PixelsOnPath<static_cast<int>(M), 0>, PixelsOnPath<static_cast<int>(M), 1>,
     PixelsOnPath<static_cast<int>(M), 2>},
    {CoverageOnPath<static_cast<int>(M), 0>, CoverageOnPath<static_cast<int>(M), 1>,
     CoverageOnPath<static_cast<int>(M), 2>},
    {LayerOnPath<static_cast<int>(M), 0>, LayerOnPath<static_cast<int>(M), 1>,
     LayerOnPath<static_cast<int>(M), 2>},
    {{LayerBytesOnPath<static_cast<int>(M), 0, 0>, LayerBytesOnPath<static_cast<int>(M), 0, 1>},
     {LayerBytesOnPath<static_cast<int>(M), 1, 0>, LayerBytesOnPath<static_cast<int>(M), 1, 1>}},
};

constexpr RowKernels LANE_MODES[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) ON_PATH<LaneMode::name>,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

// The lane modes' functions, in LaneMode's order.
constexpr BlendFunction LANE_FUNCTIONS[LANE_MODE_COUNT] = {
#define TOCKLET_LANE_MODE(name, impl) Blend##name,
#include "tocklet/colour/blend_lane_modes.h"
#undef TOCKLET_LANE_MODE
};

// Every mode's function, in the list's order.
constexpr BlendFunction MODE_FUNCTIONS[] = {
#define TOCKLET_BLEND_MODE(name, family, impl, description) Blend##name,
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};
static_assert(std::size(MODE_FUNCTIONS) == MODE_ROW_COUNT);

ModeRows* const SHARES[ROW_SHARES] = {&MODE_ROWS_0, &MODE_ROWS_1, &MODE_ROWS_2,
                                      &MODE_ROWS_3, &MODE_ROWS_4, &MODE_ROWS_5};

}  // namespace

extern const RowKernels NORMAL_ROW_KERNELS = ON_PATH<LaneMode::Normal>;

const RowKernels* RowKernelsFor(BlendFunction function) {
    if (function == BlendNormal) return &NORMAL_ROW_KERNELS;
    for (int i = 0; i < LANE_MODE_COUNT; ++i) {
        if (LANE_FUNCTIONS[i] == function) return &LANE_MODES[i];
    }
    for (int i = 0; i < MODE_ROW_COUNT; ++i) {
        if (MODE_FUNCTIONS[i] != function) continue;
        const RowKernels* inlined = (*SHARES[i % ROW_SHARES])[i];
        return inlined ? inlined : &CALLED_ROW_KERNELS;
    }
    return &CALLED_ROW_KERNELS;
}

}  // namespace blend_detail

using namespace blend_detail;

std::string_view SimdPathName(SimdPath path) {
    switch (path) {
        case SimdPath::Portable:
            return "portable";
        case SimdPath::SSE2:
            return "sse2";
        case SimdPath::AVX2:
            return "avx2";
        case SimdPath::AVX512:
            return "avx512";
    }
    return "portable";
}

std::optional<SimdPath> ParseSimdPath(std::string_view name) {
    for (const SimdPath path : WIDEST_FIRST) {
        if (SimdPathName(path) == name) return path;
    }
    return std::nullopt;
}

bool SimdPathAvailable(SimdPath path) {
    return CpuHas(path);
}

SimdPath ActiveSimdPath() {
    int path = g_path.load(std::memory_order_relaxed);
    if (path < 0) {
        const SimdPath chosen = ChoosePath();
        g_layers.store(LayersFor(chosen), std::memory_order_relaxed);
        g_table.store(TableFor(chosen), std::memory_order_relaxed);
        g_path.store(static_cast<int>(chosen), std::memory_order_relaxed);
        path = static_cast<int>(chosen);
    }
    return static_cast<SimdPath>(path);
}

bool UseSimdPath(SimdPath path) {
    if (!SimdPathAvailable(path)) return false;
    g_layers.store(LayersFor(path), std::memory_order_relaxed);
    g_table.store(TableFor(path), std::memory_order_relaxed);
    g_path.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

}  // namespace tocklet
