// Temporary definitions for modules that are not written yet. Each section is
// removed when its module lands.
#include <cstring>

#include "endgame.h"
#include "eval.h"
#include "hash.h"
#include "keys.h"
#include "king_safety.h"
#include "movegen.h"
#include "options.h"
#include "order.h"
#include "pawns.h"
#include "pst.h"
#include "threads.h"
#include "uci.h"

// --- exchange evaluation (see.cpp)
#include "see.h"
int32_t see(const ST_POSITION*, int32_t, int32_t) { return 0; }
bool has_capture_threat(const ST_POSITION*, int, int32_t) { return false; }
