// Static evaluation and its cache.
#pragma once
#include "position.h"

// Static score for the side to move, a multiple of 4. info receives the
// unweighted king-safety terms of white and black, then their passed-pawn
// terms; thread selects the pawn table; *flag is written 0.
int32_t evaluate(const ST_POSITION* pos, int32_t* info, uint32_t thread, uint8* flag);

// Sizes, allocates or frees the evaluation cache from search_params.
void eval_cache_resize();
