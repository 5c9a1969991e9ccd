// Static exchange evaluation and the capture-threat test.
#pragma once
#include "core/position.h"

int32_t see(const ST_POSITION* pos, int32_t from, int32_t to);
bool has_capture_threat(const ST_POSITION* pos, int colour, int32_t margin);
