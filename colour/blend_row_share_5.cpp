// Share 5 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 5
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_5
#include "blend_row_share.inc"
