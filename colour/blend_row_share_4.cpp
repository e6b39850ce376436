// Share 4 of the inlined row loops (blend_row_shares.h).
#define TOCKLET_ROW_SHARE 4
#define TOCKLET_ROW_SHARE_TABLE MODE_ROWS_4
#include "blend_row_share.inc"
