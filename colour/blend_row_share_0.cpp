// Share 0 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 0
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_0
#include "blend_row_share.inc"
