/*
 * Scores the moves of a ply's list and hands them out one per call, best first when selection is
 * asked for. The scores draw on static exchange values, the killers kept in the search stack and a
 * history table shared by the threads. Moves that fail high feed killers and history through
 * update_history_killers, which shapes the scores of later nodes. A ply's list ends where the next
 * ply's begins, so stack[ply + 1].move_list must be set before scoring.
 */
#include "search/order.h"

#include "core/see.h"

cOrder::~cOrder() {}

std::atomic<uint32_t> history[2][64][64];
ST_REDUCTION_STAT reduction_stats[14][64];

void history_clear() {
  for (auto& side : history)
    for (auto& from : side)
      for (auto& c : from) c.store(0, std::memory_order_relaxed);
}

void reduction_stats_clear() {
  for (auto& row : reduction_stats)
    for (auto& e : row) {
      e.cutoffs.store(0, std::memory_order_relaxed);
      e.tries.store(0, std::memory_order_relaxed);
    }
}

static inline bool is_queen_promotion(T_MOVE m) { return move_promotion(m) == QUEEN; }

static inline int32_t exchange_value(const ST_POSITION* pos, T_MOVE m) {
  return see(pos, move_from(m), move_to(m));
}

void score_moves(const ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE ordering_move) {
  ST_SEARCH_PLY* ss = &stack[ply];
  ST_MOVE_ENTRY* end = stack[ply + 1].move_list;
  const T_MOVE ordering_key = ordering_move & MOVE_KEY_MASK;
  // The square the opponent just moved to (a null move reads as a1).
  const int last_to = ply >= 1 ? move_to(stack[ply - 1].current_move) : -1;
  const T_MOVE killer1 = ss->killer1, killer2 = ss->killer2, mate_killer = ss->mate_killer;
  // Two plies up the same side was to move, so its killers are worth trying here after this ply's
  // own.
  const T_MOVE up2_killer1 = ply >= 2 ? stack[ply - 2].killer1 : MOVE_NONE;
  const T_MOVE up2_killer2 = ply >= 2 ? stack[ply - 2].killer2 : MOVE_NONE;
  const auto& side_history = history[pos->side];

  for (ST_MOVE_ENTRY* e = ss->move_list; e != end; ++e) {
    const T_MOVE m = e->move;
    const int to = move_to(m);
    if ((m & MOVE_KEY_MASK) == ordering_key) {
      e->score = SCORE_ORDERING_MOVE;
      // The continue skips the capture branch below, so a winning recapture has to be flagged here
      // too. Scoring sets the flag but does not clear it.
      if (to == last_to && exchange_value(pos, m) > 0) ss->recapture = 1;
      continue;
    }
    if (m == mate_killer) {
      e->score = SCORE_MATE_KILLER;
      continue;
    }
    if (is_queen_promotion(m)) {
      if (exchange_value(pos, m) >= 0) {
        e->score = SCORE_WINNING_BASE + move_captured(m);
        continue;
      }
      // A losing promotion is ordered like any other move.
    }
    if (move_captured(m)) {
      const int32_t s = exchange_value(pos, m);
      if (s >= 1 && to == last_to) {
        e->score = SCORE_WINNING_BASE + s;
        ss->recapture = 1;
      } else {
        // A losing capture keeps its negative exchange value and so sorts behind quiet moves,
        // whose history is at least 0: -300 comes after an untried quiet move. An even capture
        // gets 90000000, level with the first killer.
        e->score = s >= 0 ? SCORE_CAPTURE_BASE + s : s;
      }
      continue;
    }
    if (m == killer1)
      e->score = SCORE_KILLER1;
    else if (m == killer2)
      e->score = SCORE_KILLER2;
    else if (m == up2_killer1)
      e->score = SCORE_KILLER1_UP2;
    else if (m == up2_killer2)
      e->score = SCORE_KILLER2_UP2;
    else
      e->score = (int32_t)relaxed_load(side_history[square_64(move_from(m))][square_64(to)]);
  }
}

void score_captures(const ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE ordering_move) {
  ST_SEARCH_PLY* ss = &stack[ply];
  if (ss->in_check) {
    score_moves(pos, stack, ply, ordering_move);
    return;
  }
  ST_MOVE_ENTRY* end = stack[ply + 1].move_list;
  const T_MOVE ordering_key = ordering_move & MOVE_KEY_MASK;
  const int last_to = ply >= 1 ? move_to(stack[ply - 1].current_move) : -1;

  for (ST_MOVE_ENTRY* e = ss->move_list; e != end; ++e) {
    const T_MOVE m = e->move;
    const int captured = move_captured(m);
    // A recapture scores 10000000 less the code of the moving piece, so the lowest code goes
    // first, without the exchange evaluation that score_moves spends on captures.
    if ((m & MOVE_KEY_MASK) == ordering_key)
      e->score = QSCORE_ORDERING_MOVE;
    else if (is_queen_promotion(m) && exchange_value(pos, m) >= 0)
      e->score = QSCORE_WINNING_BASE + captured;
    else if (captured == 0)
      e->score = 0;
    else if (move_to(m) == last_to)
      e->score = QSCORE_WINNING_BASE - move_piece(m);
    else
      e->score = (int32_t)piece_value[captured] - move_piece(m) + QSCORE_CAPTURE_BASE;
  }
}

// With select, each call does one step of a selection sort, so a cutoff after a few moves saves
// ordering the rest.
T_MOVE next_move(ST_MOVE_ENTRY** cursor, ST_MOVE_ENTRY* end, bool select) {
  ST_MOVE_ENTRY* cur = *cursor;
  if (cur == end) return 0;
  if (select) {
    // The first of the highest scores, found without a branch per entry.
    ST_MOVE_ENTRY* best = nullptr;
    int32_t best_score = SCORE_SELECT_FLOOR;
    for (ST_MOVE_ENTRY* e = cur; e != end; ++e) {
      const bool higher = e->score > best_score;
      best_score = higher ? e->score : best_score;
      best = higher ? e : best;
    }
    if (!best) return 0;
    if (best != cur) {
      // Swapping keeps the displaced entry in the part still to be searched, so no move is lost or
      // returned twice.
      ST_MOVE_ENTRY t = *cur;
      *cur = *best;
      *best = t;
    }
  }
  *cursor = cur + 1;
  return cur->move;
}

void update_history_killers(ST_SEARCH_PLY* stack, int ply, T_MOVE move, int side, int32_t depth,
                            int32_t score) {
  ST_SEARCH_PLY* ss = &stack[ply];
  if (move_captured(move) == 0 && move_promotion(move) == 0) {
    std::atomic<uint32_t>& counter =
        history[side][square_64(move_from(move))][square_64(move_to(move))];
    const uint32_t v = relaxed_load(counter) + (uint32_t)depth;
    counter.store(v, std::memory_order_relaxed);
    // Both sides' counters are halved together, which roughly keeps their relative order: 89999997
    // becomes 44999998.
    if (v >= HISTORY_HALVING_LIMIT) {
      for (auto& s : history)
        for (auto& from : s)
          for (auto& c : from) c.store(relaxed_load(c) >> 1, std::memory_order_relaxed);
    }
    // Without this test a first killer that cuts again would fill both slots and push out the
    // second. A move equal to killer2 just trades places with killer1.
    if (move != ss->killer1) {
      ss->killer2 = ss->killer1;
      ss->killer1 = move;
    }
  }
  // Only this exact score qualifies, MATE_SCORE - 6 at ply 5, so longer mates are passed over.
  // Captures and promotions can qualify as well, since this stands outside the quiet-move test.
  if (score == MATE_SCORE - 1 - ply) ss->mate_killer = move;
}
