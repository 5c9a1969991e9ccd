// The piece-square table and its sums.
#pragma once
#include "core/position.h"

extern int8_t pst[16][128];
void init_black_pst();
int32_t pst_sum(const ST_POSITION* pos, int colour);
