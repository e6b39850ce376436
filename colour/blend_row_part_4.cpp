// Part 4 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 4
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_4
#include "blend_row_part.inc"
