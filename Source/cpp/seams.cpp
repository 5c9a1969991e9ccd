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
