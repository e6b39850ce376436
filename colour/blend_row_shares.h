// The inlined row loops of the modes of blend_mode_list.h, built in several files so that none of
// them takes long to compile: mode i of the list is built by share i % ROW_SHARES. Internal to the
// colour library.
#pragma once

#include "tocklet/colour/blend_row_kernels.h"

namespace tocklet::blend_detail {

// How many modes the list has.
inline constexpr int MODE_ROW_COUNT = 0
#define TOCKLET_BLEND_MODE(name, family, impl, description) +1
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) +1
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
    ;

inline constexpr int ROW_SHARES = 6;

// Share p's loops, in the list's order: the kernels of mode i where i % ROW_SHARES == p and the
// mode's formula is inlined, null for every other mode.
using ModeRows = const RowKernels* const[MODE_ROW_COUNT];
extern ModeRows MODE_ROWS_0, MODE_ROWS_1, MODE_ROWS_2, MODE_ROWS_3, MODE_ROWS_4, MODE_ROWS_5;

}  // namespace tocklet::blend_detail
