// The small decisions the node procedures ask by name.
#include "core/movegen.h"
#include "core/pst.h"
#include "core/see.h"
#include "eval/search_params.h"
#include "search/order.h"
#include "search/search.h"

namespace {

// A pawn of `colour` arriving on `to` meets no enemy pawn ahead of it on its
// own or a neighbouring file.
bool passed_pawn_move(const ST_POSITION* pos, int colour, int to) {
  int f = file_of(to), r = rank_of(to);
  // One bit per rank: from r = 4 White tests 0xe0 (bits 5 to 7) and Black 0x0f (bits 0 to 3), so
  // the arrival rank itself never counts.
  uint32_t ahead = colour == WHITE ? (0xffu << (r + 1)) & 0xffu : (1u << r) - 1u;
  const uint8* enemy = pos->pawn_files_ptr[colour ^ 1];
  // On an edge file one neighbour lies outside the board's files, so the array needs a readable
  // entry at each end.
  return ((enemy[f - 1] | enemy[f] | enemy[f + 1]) & ahead) == 0;
}

bool captures_or_promotes(T_MOVE m) { return move_captured(m) != 0 || move_promotion(m) != 0; }

// Compares material with 256 per pawn, so a piece of any value breaks the equality.
bool only_pawns(const ST_POSITION* pos, int c) {
  return pos->material[c] == (int32_t)(256 * pos->count[c][PAWN]);
}

}  // namespace

// Must run before the move is made: the mover is read as pos->side.
int32_t move_gain(const ST_POSITION* pos, T_MOVE m) {
  int s = (int)pos->side, x = s ^ 1;
  int from = move_from(m), to = move_to(m);
  int mc = make_piece(s, move_piece(m));
  int cc = make_piece(x, move_captured(m));
  int32_t gain = pst[cc][to] - pst[mc][from] + (int32_t)piece_value[cc];
  int p = move_promotion(m);
  if (p) {
    int pc = make_piece(s, p);
    // The pawn disappears, so its 256 comes off and the new piece takes the square value on `to`.
    return gain + (int32_t)piece_value[pc] - 256 + pst[pc][to];
  }
  return gain + pst[mc][to];
}

// Runs after the move is made: pos->checkers is the check it gives, ss->in_check the one it
// answered, and the mover is now xside.
int32_t extension_amount(const ST_POSITION* pos, ST_SEARCH_PLY* ss, uint32_t mate_threat) {
  T_MOVE m = ss->current_move;
  const ST_SEARCH_PARAMS& p = search_params;
  int32_t e = pos->checkers ? p.CHECK_EXTENSION : 0;
  if (ss->in_check) {
    if (ss->evasions == 1)
      e += p.REPLAY_TO_CHECK_EXTENSION_1;
    else if (ss->evasions == 2)
      e += p.REPLAY_TO_CHECK_EXTENSION_2;
  }
  if (mate_threat) e += p.MATE_THREAT_EXTENSION;
  int mover = (int)pos->xside;
  if (move_piece(m) == PAWN && relative_rank[mover][move_to(m)] == 6)
    e += p.PAWN_ON_7TH_RANK_EXTENSION;
  int captured = move_captured(m);
  if (captured != 0 && captured != PAWN && only_pawns(pos, WHITE) && only_pawns(pos, BLACK)) {
    // Entering a pawn ending: worth more than one ply.
    e = captured == ROOK ? 90 : captured == QUEEN ? 150 : 60;
  } else if (e > ONE_PLY) {
    // Only the summed bonuses are capped; the pawn-ending values above replace the sum and escape
    // the cap.
    e = ONE_PLY;
  }
  // static_null_prune reads this back from the two plies above it.
  ss->extension = e;
  return e;
}

// Expects the move already made, hence xside as the mover and the piece looked up on its arrival
// square.
bool can_reduce(const ST_POSITION* pos, bool pv_node, T_MOVE m) {
  const ST_SEARCH_PARAMS& p = search_params;
  if (p.LATE_MOVE_REDUCTION == MODE_OFF) return false;
  if (p.LATE_MOVE_REDUCTION == MODE_NON_PV && pv_node) return false;
  if (captures_or_promotes(m)) return false;
  int to = move_to(m);
  if (move_piece(m) == PAWN && passed_pawn_move(pos, (int)pos->xside, to)) return false;
  const ST_REDUCTION_STAT& st = reduction_entry(pos->board[to], to);
  int32_t cutoffs = (int32_t)relaxed_load(st.cutoffs), tries = (int32_t)relaxed_load(st.tries);
  switch (p.REDUCE_ON) {
    case REDUCE_HISTORY:
      // With 10 tries, up to 20 cutoffs still allow a reduction here and up to 40 in the combined
      // mode; an entry without tries or cutoffs allows it in both.
      return cutoffs <= 2 * tries;
    case REDUCE_KNOWLEDGE | REDUCE_HISTORY:
      return cutoffs <= 4 * tries;
    default:
      return true;
  }
}

// Unlike can_reduce, this runs before the move is made, so the piece is still on `from` and the
// mover is pos->side.
bool history_prune(const ST_POSITION* pos, T_MOVE m) {
  if (search_params.LATE_MOVE_REDUCTION == MODE_OFF) return false;
  if (captures_or_promotes(m)) return false;
  int from = move_from(m), to = move_to(m);
  if (move_piece(m) == PAWN && passed_pawn_move(pos, (int)pos->side, to)) return false;
  const ST_REDUCTION_STAT& st = reduction_entry(pos->board[from], to);
  int32_t cutoffs = (int32_t)relaxed_load(st.cutoffs), tries = (int32_t)relaxed_load(st.tries);
  // With 10 tries, 2 cutoffs prune (8 < 10) and 3 do not; an untried move is never pruned.
  return 4 * cutoffs < tries;
}

bool static_null_prune(const ST_POSITION* pos, const ST_SEARCH_PLY* stack, int ply, int32_t depth,
                       int32_t beta, int32_t dks) {
  if (!search_params.NULLMOVE) return false;
  const ST_SEARCH_PLY& ss = stack[ply];
  // At one ply, an evaluation of 200 against a beta of 100 leaves a margin of 60; deeper nodes
  // also give up their depth.
  int32_t margin =
      depth <= ONE_PLY ? ss.static_eval - 40 - beta : ss.static_eval - depth - 40 - beta;
  // The ply test also keeps the stack reads below from going under the root.
  if (margin < 1 || depth > search_params.STATIC_PRUNING_DEPTH || ply < 5 || dks <= -50)
    return false;
  if (stack[ply - 1].extension != 0 || stack[ply - 2].extension != 0) return false;
  return !has_capture_threat(pos, (int)pos->xside, margin);
}

bool moves_connected(const ST_POSITION* pos, T_MOVE first, T_MOVE second) {
  if (second == MOVE_NONE) return false;
  int f1 = move_from(first), t1 = move_to(first);
  int f2 = move_from(second), t2 = move_to(second);
  if (f2 == t1) return true;
  if (t2 == f1) return true;
  int mover2 = move_piece(second);
  if (mover2 == BISHOP || mover2 == ROOK || mover2 == QUEEN) {
    int s1 = attack_entry(f1 - t2).step, s2 = attack_entry(f2 - t2).step;
    // A negative product puts f1 strictly between f2 and t2: the first move opened the line that
    // the second one uses.
    if ((s1 < 0 ? -s1 : s1) == (s2 < 0 ? -s2 : s2) && (f1 - t2) * (f1 - f2) < 0) return true;
  }
  int piece = pos->board[t1];
  bool slider = slider_kind[piece] != 0;
  if (attack_entry(t1 - t2).kind & attack_kind_bit[piece]) {
    if (!slider) return true;
    // The reply's origin counts as empty: the reply has left it.
    int step = attack_entry(t1 - t2).step;
    if (step != 0) {
      // The table only knows empty-board geometry, so a slider's path must be walked; t2 itself
      // may be occupied.
      int sq = t1 + step;
      while (sq != t2 && !off_board(sq) && (pos->board[sq] == EMPTY_SQUARE || sq == f2)) sq += step;
      if (sq == t2) return true;
    }
  }
  if (slider) {
    int k = pos->king_square((int)pos->side);
    if (attack_entry(t1 - k).kind & attack_kind_bit[piece]) {
      int step = attack_entry(t1 - k).step;
      // The second move's piece stands alone between the slider on t1 and the king, and leaves
      // that line, uncovering the attack.
      if (attack_entry(f2 - k).step == step && attack_entry(t2 - k).step != step &&
          walk_toward(pos, f2, k) == k && walk_toward(pos, f2, t1) == t1)
        return true;
    }
  }
  return false;
}
