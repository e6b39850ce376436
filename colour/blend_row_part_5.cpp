// Part 5 of the inlined row loops (blend_row_parts.h).
#define TOCKLET_ROW_PART 5
#define TOCKLET_ROW_PART_TABLE MODE_ROWS_5
#include "blend_row_part.inc"
