// The quiescence search: captures and queen promotions at the horizon, all
// evasions in check, and quiet checks on its first ply.
#include "core/attacks.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "core/prefetch.h"
#include "core/see.h"
#include "eval/eval.h"
#include "eval/search_params.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/threads.h"

namespace {
// Beyond this many quiescence nodes below one entry from search() no node
// uses checks or the table, so long capture chains stay cheap.
constexpr uint32_t QNODE_FIRST_PLY_LIMIT = 400;

// One capture, promotion, evasion or check of the node: made, searched a ply
// deeper, unmade; it raises best, and alpha with the line.
inline void qsearch_child(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE m, int32_t& alpha,
                          int32_t beta, int32_t& best, int32_t depth, int start_ply, int thread) {
  ST_UNDO undo;
  stack[ply].current_move = m;
  make_move(pos, m, &undo);
  // The slot for ply + 1 still holds the evaluation of the move searched before; without this
  // reset the child would take it for its own.
  stack[ply + 1].eval_valid = 0;
  int32_t v = -qsearch(pos, stack, ply + 1, -beta, -alpha, depth - ONE_PLY, start_ply, thread);
  unmake_move(pos, m, &undo);
  if (v > best) {
    best = v;
    if (v > alpha) {
      alpha = v;
      update_pv(stack, ply);
    }
  }
}
}  // namespace

int32_t qsearch(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t alpha, int32_t beta,
                int32_t depth, int start_ply, int thread) {
  POSITION_CHECK(pos, "qsearch");
  ST_SEARCH_PLY* ss = &stack[ply];
  const ST_SEARCH_PARAMS& prm = search_params;
  ss->pv[ply] = MOVE_NONE;
  enter_node(pos, stack, ply, thread);
  // This 0 is no score: search() and this function test for a stop again before they store
  // anything in the table.
  if (search_state.load(std::memory_order_relaxed) == STATE_STOP || thread_stopped(thread))
    return 0;
  // The best result possible here is mate on the next move, which at ply 4 scores MATE_SCORE - 5.
  // A higher alpha cannot be raised.
  if (alpha > MATE_SCORE - 1 - ply) return alpha;
  if (ply >= 60) return evaluate(pos, ss->king_safety, (uint32_t)thread, &ss->eval_flag);
  if (is_draw(pos)) return 0;
  threads[thread].qnode_count++;

  const int32_t alpha_in = alpha, beta_in = beta;
  const bool pv_node = beta - alpha > 1;
  // The count already includes this node, so the 400th is the first one barred. With the checks
  // setting at 2, depths 0 and -ONE_PLY qualify and -2 * ONE_PLY does not.
  const bool first =
      !(ply > start_ply || threads[thread].qnode_count >= QNODE_FIRST_PLY_LIMIT ||
        depth <= -ONE_PLY * prm.CHECKS_IN_QUIESCENCE_SEARCH || alpha >= build::qsearch_alpha_limit);
  const bool use_table = first && prm.HASH_QUIESCENCE_SEARCH;
  T_MOVE table_move = 0;
  if (use_table) {
    ST_HASH_PROBE probe;
    if (hash_probe(pos, &probe)) {
      probe.score = score_from_table(probe.score, ply);
      table_move = probe.move;
      if (probe.depth >= 0) {
        if ((probe.bound & BOUND_LOWER) && probe.score > alpha) alpha = probe.score;
        if ((probe.bound & BOUND_UPPER) && probe.score < beta) beta = probe.score;
      }
      // A table cutoff would leave the line empty, so a PV node takes just the move. In a window
      // of width one any tightening is a cutoff: alpha 10, beta 11 and an upper bound of 4 give
      // beta 4, and the node returns 10.
      if (pv_node) {
        alpha = alpha_in;
        beta = beta_in;
      }
      if (alpha >= beta) {
        // search() reads the child's current_move as the threat after a failed null move, so it is
        // set even where no move is made.
        ss->current_move = table_move;
        return alpha;
      }
    }
  }
  T_MOVE ordering_move = table_move ? table_move : MOVE_NONE;

  const bool in_check = ss->in_check != 0;
  ST_MOVE_ENTRY* limit = threads[thread].move_list_limit;
  const bool room = !(limit && ss->move_list + MAX_MOVES > limit);
  // In check every evasion is searched: generated before the evaluation, the
  // children's table and cache lines arrive while it runs.
  ST_MOVE_ENTRY* end = nullptr;
  if (room && !ss->eval_valid && in_check) {
    end = generate_evasions(pos, ss->move_list);
    for (ST_MOVE_ENTRY* e = ss->move_list; e != end; ++e) key_prefetch_move(pos, e->move);
  }
  if (!ss->eval_valid) {
    ss->static_eval = evaluate(pos, ss->king_safety, (uint32_t)thread, &ss->eval_flag);
    ss->eval_valid = 1;
  }
  if (!room) return ss->static_eval;

  const int s = (int)pos->side;
  int32_t best;
  if (in_check) {
    if (!end) end = generate_evasions(pos, ss->move_list);
    ss->evasions = (uint32_t)(end - ss->move_list);
    // Counting from the root makes a later mate less bad: mated at ply 5 scores two points more
    // than at ply 3.
    if (ss->evasions == 0) return ply - MATE_SCORE;
    // A forced reply keeps checks and the table alive two plies further.
    if (ss->evasions == 1) start_ply += 2;
    best = -INFINITE_SCORE;
  } else {
    // Outside check the side may decline every capture, so the static score is a floor for best
    // and can cut at once.
    if (ss->static_eval >= beta) return ss->static_eval;
    if (ss->static_eval > alpha) alpha = ss->static_eval;
    end = generate_captures(pos, ss->move_list);
    best = ss->static_eval;
  }
  // The child's list begins where this one ends, because the entries not yet tried must survive
  // its search.
  stack[ply + 1].move_list = end;
  score_captures(pos, stack, ply, ordering_move);

  const bool delta =
      (prm.FUTILITY_PRUNING == MODE_ALL || (prm.FUTILITY_PRUNING == MODE_NON_PV && !pv_node)) &&
      ss->static_eval > build::futility_eval_floor && move_promotion(pos->last_move) == 0 &&
      pos->material[s] > 0;
  int32_t margin;
  if (pos->material[WHITE] + pos->material[BLACK] > build::futility_material)
    margin = prm.FUTILITY_MARGIN0;
  else if (pos->material[WHITE] > 256 && pos->material[BLACK] > 256)
    margin = 2 * prm.FUTILITY_MARGIN0;
  else
    margin = 2560;

  ST_MOVE_ENTRY* cursor = ss->move_list;
  uint32_t count = 0;
  while (alpha < beta) {
    if (thread_stopped(thread)) break;
    T_MOVE m = next_move(&cursor, end, count < 4);
    if (!m) break;
    // With static_eval 100, alpha 900 and a margin of 500, a move must gain at least 300 to be
    // searched. gives_check() stands last, so it runs just for moves about to be dropped.
    if (delta && move_promotion(m) == 0 && move_gain(pos, m) + ss->static_eval < alpha - margin &&
        !(first && alpha < build::qsearch_alpha_limit && gives_check(pos, m)))
      continue;
    key_prefetch_move(pos, m);
    if (!is_legal(pos, m)) continue;
    // A capture by an equal or cheaper piece cannot lose material, so the exchange is worked out
    // only for a dearer mover. Evasions are exempt, since one of them has to be played.
    if (!in_check && piece_value[move_piece(m)] > piece_value[move_captured(m)] &&
        see(pos, move_from(m), move_to(m)) < 0)
      continue;
    count++;
    qsearch_child(pos, stack, ply, m, alpha, beta, best, depth, start_ply, thread);
  }

  // The captures are finished by now, so their list is overwritten. In check there is nothing to
  // add: the evasions already included the quiet moves.
  if (first && alpha < build::qsearch_alpha_limit && alpha < beta && !in_check) {
    end = generate_quiet_checks(pos, ss->move_list);
    stack[ply + 1].move_list = end;
    score_moves(pos, stack, ply, ordering_move);
    cursor = ss->move_list;
    uint32_t n = 0;
    while (alpha < beta) {
      if (thread_stopped(thread)) break;
      T_MOVE m = next_move(&cursor, end, n < 4);
      if (!m) break;
      key_prefetch_move(pos, m);
      if (!is_legal(pos, m) || see(pos, move_from(m), move_to(m)) != 0) continue;
      n++;
      qsearch_child(pos, stack, ply, m, alpha, beta, best, depth, start_ply, thread);
    }
  }

  if (search_state.load(std::memory_order_relaxed) == STATE_STOP || thread_stopped(thread))
    return 0;
  if (use_table) {
    // The table gets best, which may lie below alpha, while the caller gets alpha. With alpha 100
    // and best 40, 40 is stored as an upper bound and 100 is returned.
    if (best >= beta)
      hash_store(pos, score_to_table(best, ply), 0, ss->pv[ply], BOUND_LOWER, 0, thread);
    else if (alpha == alpha_in)
      hash_store(pos, score_to_table(best, ply), 0, 0, BOUND_UPPER, 0, thread);
    else
      hash_store(pos, score_to_table(best, ply), 0, ss->pv[ply], BOUND_EXACT, 0, thread);
  }
  return alpha;
}
