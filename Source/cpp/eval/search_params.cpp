/*
 * Defines the storage behind the header's extern parameter block, zero-filled at start-up.
 */
#include "eval/search_params.h"

ST_SEARCH_PARAMS search_params;
