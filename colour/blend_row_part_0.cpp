// Part 0 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 0
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_0
#include "blend_row_part.inc"
