// Part 3 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 3
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_3
#include "blend_row_part.inc"
