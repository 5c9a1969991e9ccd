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

// --- move generation (movegen.cpp, makemove.cpp)
cMove::~cMove() {}
ST_MOVE_ENTRY* generate_moves(ST_POSITION*, ST_MOVE_ENTRY* list) { return list; }
void make_move(ST_POSITION*, T_MOVE, ST_UNDO*) {}
void unmake_move(ST_POSITION*, T_MOVE, ST_UNDO*) {}
bool square_attacked(const ST_POSITION*, int, int) { return false; }
uint32_t find_checkers(const ST_POSITION*, uint32_t*) { return 0; }
bool square_attacked_no_king(const ST_POSITION*, int, int) { return false; }
ST_MOVE_ENTRY* generate_captures(ST_POSITION*, ST_MOVE_ENTRY* list) { return list; }
ST_MOVE_ENTRY* generate_evasions(ST_POSITION*, ST_MOVE_ENTRY* list) { return list; }
ST_MOVE_ENTRY* generate_quiet_checks(ST_POSITION*, ST_MOVE_ENTRY* list) { return list; }
bool is_legal(ST_POSITION*, T_MOVE) { return true; }
bool gives_check(const ST_POSITION*, T_MOVE) { return false; }
bool last_move_gives_check(const ST_POSITION*, T_MOVE) { return false; }

// --- keys (keys.cpp)
uint64_t zobrist_piece[14][64];
uint64_t ep_keys[64];
uint64_t castle_keys[16];
uint64_t side_key;
void init_zobrist() {}
uint64_t compute_key() { return 0; }
uint64_t compute_pawn_key() { return 0; }
uint64_t position_key(const ST_POSITION*) { return 0; }
uint64_t position_pawn_key(const ST_POSITION*) { return 0; }
void mt_init_by_array(const uint32_t*, int) {}

// --- exchange evaluation (see.cpp)
#include "see.h"
int32_t see(const ST_POSITION*, int32_t, int32_t) { return 0; }
bool has_capture_threat(const ST_POSITION*, int, int32_t) { return false; }
