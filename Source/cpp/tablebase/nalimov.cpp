#include "tablebase/nalimov.h"

// No tablebase files are read yet: the registry stays empty and every probe
// answers nothing.
cNalimov::cNalimov() : max_men(0) {}
cNalimov::~cNalimov() {}
void cNalimov::init(const char*, int) { max_men = 0; }
bool cNalimov::probe(const ST_POSITION*, int, int*) { return false; }
