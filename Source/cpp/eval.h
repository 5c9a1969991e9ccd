// Static evaluation and its cache.
#pragma once
#include "position.h"

// Sizes, allocates or frees the evaluation cache from search_params.
void eval_cache_resize();
