// Share 3 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 3
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_3
#include "blend_row_share.inc"
