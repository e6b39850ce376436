// Share 2 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 2
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_2
#include "blend_row_share.inc"
