// The seven global objects. Defined in one file so that they are constructed
// in this order and destroyed in the reverse order at exit.
#include "book/bookctg.h"
#include "core/movegen.h"
#include "eval/endgame.h"
#include "search/hash.h"
#include "search/order.h"
#include "tablebase/nalimov.h"
#include "uci/options.h"

// Constructed in this order, destroyed in reverse at exit.
cBook book;
cEndGame endgame;
cMove move_generator;
cNalimov nalimov;
cOptions options;
cOrder order;
cHash hash_table;
