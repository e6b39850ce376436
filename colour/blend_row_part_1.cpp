// Part 1 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 1
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_1
#include "blend_row_part.inc"
