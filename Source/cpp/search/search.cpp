// The alpha-beta node procedure, the line update and the draw test.
#include "search/search.h"
#include "core/attacks.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "core/prefetch.h"
#include "eval/eval.h"
#include "eval/search_params.h"
#include "search/child_search.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search_control.h"
#include "search/threads.h"
#include "tablebase/nalimov.h"

namespace {

// Moves past this number are still searched; they are just not remembered for the statistics after
// a cutoff.
constexpr int MAX_TRIED_MOVES = 256;

// A stop can come from the whole search or for this thread alone, and either one makes the node's
// result unusable.
inline bool must_stop(int thread) {
  return search_state.load(std::memory_order_relaxed) == STATE_STOP || thread_stopped(thread);
}

// Material counts each pawn as 256, so equality means that no piece is left. A side with no
// material at all passes too.
inline bool only_pawns(const ST_POSITION* pos, int c) {
  return pos->material[c] == (int32_t)(256 * pos->count[c][PAWN]);
}

inline int32_t non_pawn_material(const ST_POSITION* pos, int c) {
  return pos->material[c] - (int32_t)(256 * pos->count[c][PAWN]);
}

inline bool captures_or_promotes(T_MOVE m) {
  return move_captured(m) != 0 || move_promotion(m) != 0;
}

// The node's own window and best, as its children's search sees them.
struct OwnNode {
  // These refer to the locals of search(), so a bound raised through this object is what the move
  // loop tests next. The object must not outlive that call.
  int32_t& alpha_;
  int32_t& beta_;
  int32_t& best_;
  ST_SEARCH_PLY* stack;
  int ply;
  int side;
  int32_t depth;

  int32_t alpha() const { return alpha_; }
  int32_t beta() const { return beta_; }
  int32_t best() const { return best_; }
  void set_best(int32_t v) { best_ = v; }
  void set_alpha(int32_t v) { alpha_ = v; }
  void take_line() { update_pv(stack, ply); }
  void cutoff(T_MOVE m, int32_t v) { update_history_killers(stack, ply, m, side, depth, v); }
};

}  // namespace

// Lines are indexed by ply from the root, not from the node: for ply 2 the move goes to pv[2] and
// the child's pv[3] onwards is copied to the same places. The copy ends at the child's MOVE_NONE,
// so each node must end its own line before it returns, and the bound keeps a slot free for the
// terminator.
void update_pv(ST_SEARCH_PLY* stack, int ply) {
  ST_SEARCH_PLY* p = &stack[ply];
  const ST_SEARCH_PLY* c = &stack[ply + 1];
  p->pv[ply] = p->current_move;
  int k = ply + 1;
  while (k < MAX_PLY - 1 && c->pv[k] != MOVE_NONE) {
    p->pv[k] = c->pv[k];
    k++;
  }
  p->pv[k] = MOVE_NONE;
}

bool is_draw(const ST_POSITION* pos) {
  if (pos->fifty > 100) return true;
  if (pos->fifty == 100) {
    // A checking last move leaves the verdict to the next ply: mate or the fifty-move draw.
    if (pos->last_move == 0 || !last_move_gives_check(pos, pos->last_move)) return true;
  }
  if (pos->material[WHITE] == 0 && pos->material[BLACK] == 0) return true;
  // Without pawns, a total below 1280, five times a pawn's 256, counts as too little to win.
  if (pos->count[WHITE][PAWN] == 0 && pos->count[BLACK][PAWN] == 0 &&
      pos->material[WHITE] + pos->material[BLACK] < 1280)
    return true;
  // Positions before the last irreversible move cannot recur, and the history starts at ply 0.
  // Steps of two keep the same side to move: with game_ply 40 and fifty 8, entries 38, 36 and 34
  // are compared. One earlier occurrence is enough for a draw.
  uint32_t limit = pos->game_ply < pos->fifty ? pos->game_ply : pos->fifty;
  for (uint32_t k = 2; k < limit; k += 2)
    if (pos->key_history[pos->game_ply - k] == pos->key) return true;
  return false;
}

int32_t search(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t alpha, int32_t beta,
               int32_t depth, bool null_allowed, int thread) {
  POSITION_CHECK(pos, "search");
  ST_SEARCH_PLY* ss = &stack[ply];
  // The parent's slot is read below for its reduction, king safety and passed pawn values, so ply
  // must be at least 1.
  ST_SEARCH_PLY* up = &stack[ply - 1];
  const ST_SEARCH_PARAMS& prm = search_params;
  if (build::count_node_first) enter_node(pos, stack, ply, thread);

  // Done ahead of the returns below, so that update_pv() in the parent never copies a stale line
  // from this slot.
  ss->pv[ply] = MOVE_NONE;
  if (must_stop(thread)) return 0;
  if (alpha > MATE_SCORE - 1 - ply) return alpha;
  if (ply >= build::search_eval_ply)
    return evaluate(pos, ss->king_safety, (uint32_t)thread, &ss->eval_flag);
  if (depth < ONE_PLY) {
    // Each entry from here gets a fresh node allowance, and passing ply as start_ply makes this
    // node the first quiescence ply.
    threads[thread].qnode_count = 0;
    return qsearch(pos, stack, ply, alpha, beta, depth, ply, thread);
  }
  if (is_draw(pos)) return 0;

  const bool pv_node = beta - alpha > 1;
  const bool reduced_parent = up->reduced != 0;
  const int s = (int)pos->side, x = s ^ 1;

  // Transposition table.
  int32_t alpha2 = alpha, beta2 = beta;
  T_MOVE table_move = 0;
  uint32_t mate_threat = 0;
  bool null_ok = null_allowed;
  ST_HASH_PROBE probe;
  if (hash_probe(pos, &probe)) {
    probe.score = score_from_table(probe.score, ply);
    table_move = probe.move;
    mate_threat = probe.mate_threat;
    // The entry's depth is ignored here: even a shallow result below beta suggests that passing
    // would fail low, so the null search is saved.
    if ((probe.bound & BOUND_UPPER) && probe.score < beta) null_ok = false;
    if (probe.depth >= depth) {
      if ((probe.bound & BOUND_LOWER) && probe.score > alpha2) alpha2 = probe.score;
      if ((probe.bound & BOUND_UPPER) && probe.score < beta2) beta2 = probe.score;
    }
    // A PV node needs a searched line, not a bare table score. Below a reduced move, an entry that
    // would raise alpha is ignored and the node is searched, while one that only lowers beta may
    // still cut.
    if (pv_node || (reduced_parent && alpha2 > alpha)) {
      alpha2 = alpha;
      beta2 = beta;
    }
    if (alpha2 >= beta2) {
      ss->current_move = table_move;
      return alpha2;
    }
  }
  T_MOVE ordering_move = table_move ? table_move : MOVE_NONE;

  if (!build::count_node_first) enter_node(pos, stack, ply, thread);
  if (!ss->eval_valid) {
    ss->static_eval = evaluate(pos, ss->king_safety, (uint32_t)thread, &ss->eval_flag);
    ss->eval_valid = 1;
  }

  // Knowledge rule 1: a reduced move that changed king safety or passed pawns
  // a lot fails low here, so that the parent searches it again at full depth.
  int32_t dks[2], dpp[2];
  for (int c = 0; c < 2; c++) {
    dks[c] = ss->king_safety[c] - up->king_safety[c];
    dpp[c] = ss->passed[c] - up->passed[c];
  }
  if (reduced_parent && (prm.REDUCE_ON & REDUCE_KNOWLEDGE)) {
    // Here x made the reduced move and s is to reply. Each test is a swing in favour of x: if its
    // passed pawn term went from 40 to 110, the change of 70 reaches 64 and the node fails low.
    if (dks[s] <= -128 || dpp[x] >= 64 || dks[x] >= 128 || dpp[s] <= -64) return alpha2;
  }

  if (nalimov.max_men > 0) {
    int tb_score;
    if (nalimov.probe(pos, ply, &tb_score)) return tb_score;
  }

  // Null move.
  if (null_ok && !ss->in_check && !mate_threat && ss->static_eval >= beta2 &&
      pos->material[s] > 0 && pos->material[x] > 0 &&
      !(only_pawns(pos, WHITE) && only_pawns(pos, BLACK)) &&
      (pos->count[s][PAWN] > 0 || pos->material[s] > 1280)) {
    if (!pv_node && static_null_prune(pos, stack, ply, depth, beta2, dks[s])) return beta2;
    // The reduction is in whole plies and one more is taken for the null move itself: with r = 2,
    // a node of 5 plies searches the reply at 2.
    int32_t r = non_pawn_material(pos, WHITE) + non_pawn_material(pos, BLACK) <= 5120
                    ? prm.NULL_MOVE_REDUCTION_END
                    : prm.NULL_MOVE_REDUCTION_MIDDLE;
    // The null move is made by hand, not through make_move(), so what it changes must be saved and
    // put back here.
    uint32_t saved_ep = pos->ep_square, saved_castle = pos->castle_lost, saved_fifty = pos->fifty;
    uint32_t saved_last = pos->last_move;
    uint64_t saved_key = pos->key;
    // Repetition tests below the null move look this position up in the history.
    pos->key_history[pos->game_ply] = pos->key;
    // The key needs the old en passant square, so it is updated before ep_square is cleared.
    pos->key ^= side_key ^ ep_keys[square_64((int)pos->ep_square)];
    key_prefetch_lines(pos->key);
    pos->fifty++;
    pos->side = (uint32_t)x;
    pos->xside = (uint32_t)s;
    // With no last move, is_draw() calls the fifty-move draw at once instead of looking for a
    // check.
    pos->last_move = 0;
    pos->ep_square = 0;
    pos->game_ply++;
    // This node has generated nothing yet, so the child can use the same part of the buffer.
    stack[ply + 1].move_list = ss->move_list;
    ss->current_move = MOVE_NULL;
    stack[ply + 1].eval_valid = 0;
    // The window has width one, as the only question is whether passing still reaches beta2.
    // Passing false prevents two null moves in a row.
    int32_t v =
        -search(pos, stack, ply + 1, -beta2, -beta2 + 1, depth - (r + 1) * ONE_PLY, false, thread);
    pos->game_ply--;
    pos->side = (uint32_t)s;
    pos->xside = (uint32_t)x;
    pos->ep_square = saved_ep;
    pos->castle_lost = saved_castle;
    pos->fifty = saved_fifty;
    pos->key = saved_key;
    pos->last_move = saved_last;
    if (v >= beta2) {
      // The confirming search runs at this same ply, so the position had to be restored first. At
      // 8 plies it searches 2, without a null move; if it falls short of beta2, the node goes on
      // to its normal search.
      if (depth < 7 * ONE_PLY || pos->material[s] > build::null_verify_material) return v;
      // Few pieces left: zugzwang is possible, so confirm with a real search.
      int32_t w = search(pos, stack, ply, alpha2, beta2, depth - 6 * ONE_PLY, false, thread);
      if (w >= beta2) return v;
    } else {
      // This bound equals being mated at ply + 2: after a pass the opponent mates with the very
      // next move.
      if (v <= ply - (MATE_SCORE - 2)) mate_threat = 1;
      // The child stopped at the move that refuted the pass, so its current_move is the threat. If
      // the reduced move that led here is connected with it, failing low makes the parent look
      // again at full depth.
      ss->threat_move = stack[ply + 1].current_move;
      if (reduced_parent && depth <= prm.THREAT_DEPTH &&
          moves_connected(pos, up->current_move, ss->threat_move))
        return alpha2;
    }
  }

  // Internal iterative deepening.
  if (ordering_move == MOVE_NONE && ((pv_node && depth > 3 * ONE_PLY) ||
                                     (depth > 6 * ONE_PLY && ss->static_eval > alpha2 - 512))) {
    // This search uses the same ply and the same list space, so it must come before move
    // generation. Its purpose is the move it leaves in pv[ply].
    int32_t v = search(pos, stack, ply, alpha2, beta2, depth - 2 * ONE_PLY, false, thread);
    // A shallower search may not settle the node by an ordinary score outside the window; only one
    // that also passes the sure mate bounds is returned.
    int32_t hi = beta2 > MATE_SURE_BOUND ? beta2 : MATE_SURE_BOUND;
    int32_t lo = alpha2 < -MATE_SURE_BOUND ? alpha2 : -MATE_SURE_BOUND;
    if (v >= hi || v < lo) return v;
    ordering_move = ss->pv[ply];
  }

  ST_MOVE_ENTRY* limit = threads[thread].move_list_limit;
  if (limit && ss->move_list + MAX_MOVES > limit)
    return evaluate(pos, ss->king_safety, (uint32_t)thread, &ss->eval_flag);
  ST_MOVE_ENTRY* end;
  if (ss->in_check) {
    end = generate_evasions(pos, ss->move_list);
    ss->evasions = (uint32_t)(end - ss->move_list);
    if (ss->evasions == 0) return ply - MATE_SCORE;
  } else {
    end = generate_moves(pos, ss->move_list);
  }
  stack[ply + 1].move_list = end;
  score_moves(pos, stack, ply, ordering_move);

  // Knowledge rule 2: a reduced move into a quiet position that got worse.
  if ((prm.REDUCE_ON & REDUCE_KNOWLEDGE) && reduced_parent && !ss->recapture &&
      ss->static_eval <= alpha2 + 256 && ss->static_eval < -up->static_eval)
    return alpha2;

  int32_t best = -INFINITE_SCORE;
  alpha = alpha2;
  beta = beta2;
  // Taken after the table bounds are applied, so equality at the end means that no move of this
  // node raised alpha.
  const int32_t alpha_in = alpha;

  bool prune =
      depth <= 3 * ONE_PLY &&
      (prm.FUTILITY_PRUNING == MODE_ALL || (prm.FUTILITY_PRUNING == MODE_NON_PV && !pv_node)) &&
      !ss->in_check && ss->static_eval > build::futility_eval_floor &&
      move_promotion(pos->last_move) == 0 && !mate_threat;
  int32_t margin1 = prm.FUTILITY_MARGIN1, margin2 = prm.FUTILITY_MARGIN2;
  if (pos->material[WHITE] + pos->material[BLACK] <= build::futility_material) {
    margin1 *= 2;
    margin2 *= 2;
  }

  T_MOVE tried[MAX_TRIED_MOVES];
  uint32_t count = 0;
  ST_MOVE_ENTRY* cursor = ss->move_list;
  const bool threads_on = search_thread_count() >= 2;
  OwnNode node{alpha, beta, best, stack, ply, s, depth};
  for (;;) {
    if (thread_stopped(thread)) break;
    T_MOVE m = next_move(&cursor, end, count < 16);
    if (!m) break;
    if (is_legal(pos, m)) {
      key_prefetch_move(pos, m);
      if (count < MAX_TRIED_MOVES) tried[count] = m;
      // Skipped moves are counted as well, so a zero count after the loop means that there was no
      // legal move, not that all were pruned.
      count++;
      if (prune && !gives_check(pos, m) &&
          !(move_piece(m) == PAWN && relative_rank[s][move_to(m)] >= 5)) {
        // Below 2 plies both margins apply, from 2 to under 3 only margin2, and at exactly 3 only
        // the history test. At 2.5 plies with static_eval 0, alpha 600 and margin2 500, a move
        // gaining less than 100 is skipped.
        int32_t g = move_gain(pos, m) + ss->static_eval;
        if ((depth < 3 * ONE_PLY && g < alpha - margin2) ||
            (depth < 2 * ONE_PLY && g < alpha - margin1) ||
            // A skipped move counts as no better than alpha. While alpha is
            // still a mated score that would turn the moves tried so far, all
            // of them mated, into a mate the skipped moves never proved.
            (count >= 2 && alpha > -MATE_BOUND && history_prune(pos, m))) {
          if (alpha >= beta) break;
          continue;
        }
      }
      int32_t v =
          search_child(node, pos, stack, ply, m, count, pv_node, depth, mate_threat, thread);
      raise_best(node, m, v);
    }
    if (threads_on && count >= 1) {
      if (alpha >= beta) break;
      // Other threads are called in only after a first move has been handled, and for nodes deep
      // enough to repay the sharing. The moves from cursor on are handed over, and a true result
      // ends the loop.
      if (depth >= prm.MINIMUM_TREE_SPLIT_DEPTH * ONE_PLY && !mate_threat &&
          search_iteration <= MAX_ITERATIONS && helper_available(thread)) {
        if (split(pos, stack, ply, alpha, beta, pv_node, best, depth, count, cursor, end, thread))
          break;
      }
    }
    if (alpha >= beta) break;
  }

  // No legal move outside check is stalemate, worth 0. After a stop the scores are incomplete, so
  // the node leaves before it can store them.
  if (count == 0 || must_stop(thread)) return 0;

  if (best >= beta) {
    T_MOVE cut = ss->pv[ply];
    hash_store(pos, score_to_table(best, ply), depth, cut, BOUND_LOWER, mate_threat, thread);
    if (cut > MOVE_NONE && !captures_or_promotes(cut)) {
      relaxed_increment(reduction_entry(pos->board[move_from(cut)], move_to(cut)).cutoffs);
      // The last move tried is the one that cut, so it is left out: with count 5, the first four
      // are charged with a try. The count is at least 1 here, so the subtraction cannot wrap.
      uint32_t n = count - 1 < MAX_TRIED_MOVES ? count - 1 : MAX_TRIED_MOVES;
      for (uint32_t i = 0; i < n; i++) {
        T_MOVE t = tried[i];
        if (!captures_or_promotes(t))
          relaxed_increment(reduction_entry(pos->board[move_from(t)], move_to(t)).tries);
      }
    }
  } else if (alpha == alpha_in) {
    // No move proved itself, so none is stored; best tells how far below alpha the node stayed,
    // though the caller sees just alpha.
    hash_store(pos, score_to_table(best, ply), depth, 0, BOUND_UPPER, mate_threat, thread);
  } else {
    hash_store(pos, score_to_table(best, ply), depth, ss->pv[ply], BOUND_EXACT, mate_threat,
               thread);
  }
  return alpha;
}
