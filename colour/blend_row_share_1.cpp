// Share 1 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 1
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_1
#include "blend_row_share.inc"
