#include "options.h"

cOptions::cOptions() {}
cOptions::~cOptions() {}
void cOptions::print_uci() {}
