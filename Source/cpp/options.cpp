/*
 * Gives the option class empty bodies and defines the zero-initialised parameter block.
 */
#include "options.h"

cOptions::cOptions() {}
cOptions::~cOptions() {}
void cOptions::print_uci() {}

#include "search_params.h"

ST_SEARCH_PARAMS search_params;
