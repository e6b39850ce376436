// Part 2 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 2
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_2
#include "blend_row_part.inc"
