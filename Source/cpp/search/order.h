// Move ordering, history and killers.
#pragma once
#include <atomic>

#include "core/position.h"
#include "search/search_stack.h"

class cOrder {
 public:
  ZEMBA_REV13_VIRTUAL ~cOrder();
};
extern cOrder order;

// Score bands (see score_moves and score_captures).
constexpr int32_t SCORE_ORDERING_MOVE = 1000000000;
constexpr int32_t SCORE_MATE_KILLER = 999999999;
constexpr int32_t SCORE_WINNING_BASE = 100000000;  // queen promotions, recaptures
constexpr int32_t SCORE_CAPTURE_BASE = 90000000;
constexpr int32_t SCORE_KILLER1 = 90000000;
constexpr int32_t SCORE_KILLER2 = 89999999;
constexpr int32_t SCORE_KILLER1_UP2 = 89999998;
constexpr int32_t SCORE_KILLER2_UP2 = 89999997;
constexpr int32_t QSCORE_ORDERING_MOVE = 100000000;
constexpr int32_t QSCORE_WINNING_BASE = 10000000;
constexpr int32_t QSCORE_CAPTURE_BASE = 9000000;
// A selecting next_move never returns an entry scored at or below this.
constexpr int32_t SCORE_SELECT_FLOOR = -10000000;
// History counters never reach the lowest killer score: at this value all are halved.
constexpr uint32_t HISTORY_HALVING_LIMIT = 89999997;

// Shared by all search threads without a lock: each counter is read and
// written whole with relaxed accesses; a lost update only blurs the ordering.
// history[side][origin 64-index][destination 64-index].
extern std::atomic<uint32_t> history[2][64][64];

struct ST_REDUCTION_STAT {
  std::atomic<uint32_t> cutoffs;
  std::atomic<uint32_t> tries;
};
// [piece code - 1][destination 64-index]; rows 6 and 7 stay zero.
extern ST_REDUCTION_STAT reduction_stats[14][64];

inline uint32_t relaxed_load(const std::atomic<uint32_t>& a) {
  return a.load(std::memory_order_relaxed);
}
inline void relaxed_increment(std::atomic<uint32_t>& a) {
  a.store(a.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
// The pair of a piece code (1-14) and a 0x88 destination square.
inline ST_REDUCTION_STAT& reduction_entry(int piece_code, int sq) {
  return reduction_stats[piece_code - 1][square_64(sq)];
}

// Both zeroed at the start of every search.
void history_clear();
void reduction_stats_clear();

// Scores the move list of `ply` (stack[ply].move_list up to stack[ply + 1].move_list)
// for the main search; may set stack[ply].recapture. ply >= 1. ordering_move is 1
// for none, else compared on bits 0-16.
void score_moves(const ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE ordering_move);
// Same for the quiescence search; a list of check evasions (stack[ply].in_check)
// is scored by score_moves.
void score_captures(const ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE ordering_move);
// Next move from *cursor (advanced), or 0 when the list is done. With select,
// the best-scored remaining entry above SCORE_SELECT_FLOOR (first of equals) is
// swapped to the cursor first; none qualifying counts as done.
T_MOVE next_move(ST_MOVE_ENTRY** cursor, ST_MOVE_ENTRY* end, bool select);
// Records a move that failed high at `ply`; side is the colour that made it,
// depth in 1/62 ply, score its value.
void update_history_killers(ST_SEARCH_PLY* stack, int ply, T_MOVE move, int side, int32_t depth,
                            int32_t score);
