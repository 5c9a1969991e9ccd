#include "core/attacks.h"

#include "core/bitboard.h"
#include "core/movegen.h"

namespace {

// From sq, walk away from `toward` (against the attack-table step of sq - toward)
// over empty squares; returns the first square that is not empty (a guard
// square when the line runs off the board).
inline int walk_away(const ST_POSITION* pos, int sq, int step) {
  int s = sq - step;
  while (pos->board[s] == EMPTY_SQUARE) s -= step;
  return s;
}

// Does the piece `code` on `from` attack `to` (empty squares between for sliders)?
inline bool piece_attacks(const ST_POSITION* pos, int code, int from, int to) {
  if (!(attack_kind_bit[code] & attack_entry(from - to).kind)) return false;
  return !slider_kind[code] || walk_toward(pos, from, to) == to;
}

// The piece behind sq on its line to king k (nothing between sq and k):
// returns the line's step when a slider of `colour` that moves along that line
// stands there, else 0.
inline int32_t screened_line(const ST_POSITION* pos, int sq, int k, int colour) {
  const ST_ATTACK_ENTRY& e = attack_entry(sq - k);
  if (!(e.kind & 64)) return 0;
  if (walk_toward(pos, sq, k) != k) return 0;
  int code = pos->board[walk_away(pos, sq, e.step)];
  if (piece_colour(code) != colour) return 0;  // guard squares have no colour
  int t = piece_type(code);
  bool rank_or_file = (e.kind & 32) != 0;
  if (t == QUEEN || (t == ROOK && rank_or_file) || (t == BISHOP && !rank_or_file)) return e.step;
  return 0;
}

// The check by discovery through `from` after the move: the first piece behind
// from, walking away from king k, when it is of `colour` and its kind matches.
inline int discovered_attacker(const ST_POSITION* pos, int from, int k, int colour) {
  const ST_ATTACK_ENTRY& e = attack_entry(from - k);
  if (!(e.kind & 64) || walk_toward(pos, from, k) != k) return -1;
  int s = walk_away(pos, from, e.step);
  int code = pos->board[s];
  if (piece_colour(code) != colour) return -1;
  if (!(attack_kind_bit[code] & attack_entry(s - k).kind)) return -1;
  return s;
}

}  // namespace

namespace {

// Whether a man of `colour` attacks the square sq (on the board) with the
// given men in the way; the king counts when with_king is set.
inline bool attacked_through(const ST_POSITION* pos, int sq, int colour, uint64_t occupied,
                             bool with_king) {
  const int s = square_64(sq);
  const uint64_t* types = pos->type_set;
  const uint64_t them = pos->colour_set[colour];
  uint64_t near = (pawn_attacks(square_bit(sq), colour ^ 1) & pos->pawn_set[colour]) |
                  (bitboard_tables.knight[s] & types[KNIGHT] & them);
  if (with_king) near |= bitboard_tables.king[s] & types[KING] & them;
  if (near) return true;
  const uint64_t diagonal = (types[BISHOP] | types[QUEEN]) & them;
  const uint64_t straight = (types[ROOK] | types[QUEEN]) & them;
  return (diagonal && (bishop_attacks(occupied, s) & diagonal)) ||
         (straight && (rook_attacks(occupied, s) & straight));
}

inline uint64_t occupied_set(const ST_POSITION* pos) {
  return pos->colour_set[WHITE] | pos->colour_set[BLACK];
}

}  // namespace

bool square_attacked(const ST_POSITION* pos, int sq, int colour) {
  if (!off_board(sq)) return attacked_through(pos, sq, colour, occupied_set(pos), true);
  // Off the board the attack table still answers by the squares' difference.
  const uint8* b = pos->board;
  for (int s = pos->link[list_head(make_piece(colour, KING))][1]; s != PIECE_LIST_END;
       s = pos->link[s][1]) {
    if (s >= 120) continue;
    if (piece_attacks(pos, b[s], s, sq)) return true;
  }
  return false;
}

bool square_attacked_past(const ST_POSITION* pos, int sq, int colour, int lifted) {
  return attacked_through(pos, sq, colour, occupied_set(pos) & ~square_bit(lifted), true);
}

bool square_attacked_no_king(const ST_POSITION* pos, int sq, int colour) {
  if (!off_board(sq)) return attacked_through(pos, sq, colour, occupied_set(pos), false);
  const uint8* b = pos->board;
  const int pawn = make_piece(colour, PAWN);
  for (const int32_t* st = step_vectors[pawn]; *st; st++)
    if (b[sq - *st] == pawn) return true;
  static const int kBit[6] = {0, 0, 4, 16, 32, 64};
  for (int t = KNIGHT; t <= QUEEN; t++) {
    if (!pos->count[colour][t]) continue;
    const int code = make_piece(colour, t);
    for (int s = pos->first_of(code); s < 120; s = pos->next_of(s)) {
      if (!(kBit[t] & attack_entry(s - sq).kind)) continue;
      if (t == KNIGHT || walk_toward(pos, s, sq) == sq) return true;
    }
  }
  return false;
}

uint32_t find_checkers(const ST_POSITION* pos, uint32_t* squares) {
  const T_MOVE last = pos->last_move;
  if (last == MOVE_NULL) return 0;
  squares[0] = squares[1] = 0;
  const int k = pos->king_square((int)pos->side);
  const int them = (int)pos->xside;
  uint32_t n = 0;
  if (last != MOVE_NONE && !(last & (MOVE_CASTLE_FLAG | MOVE_EP_FLAG)) && !move_promotion(last)) {
    const int to = move_to(last), from = move_from(last);
    if (piece_attacks(pos, pos->board[to], to, k)) squares[n++] = (uint32_t)to;
    int s = discovered_attacker(pos, from, k, them);
    if (s >= 0) squares[n++] = (uint32_t)s;
    return n;
  }
  const uint8* b = pos->board;
  for (int s = pos->link[list_head(make_piece(them, KING))][1]; s != PIECE_LIST_END;
       s = pos->link[s][1]) {
    if (s >= 120) continue;
    if (piece_attacks(pos, b[s], s, k)) {
      squares[n++] = (uint32_t)s;
      if (n == 2) break;
    }
  }
  return n;
}

bool last_move_gives_check(const ST_POSITION* pos, T_MOVE last) {
  const int k = pos->king_square((int)pos->side);
  if (last == MOVE_NONE || (last & (MOVE_CASTLE_FLAG | MOVE_EP_FLAG)))
    return square_attacked(pos, k, (int)pos->xside);
  const int to = move_to(last), from = move_from(last);
  if (piece_attacks(pos, pos->board[to], to, k)) return true;
  return discovered_attacker(pos, from, k, (int)pos->xside) >= 0;
}

int32_t pin_direction(const ST_POSITION* pos, int sq) {
  const int c = piece_colour(pos->board[sq]);
  return screened_line(pos, sq, pos->king_square(c), c ^ 1);
}

int32_t discovery_direction(const ST_POSITION* pos, int sq) {
  const int c = piece_colour(pos->board[sq]);
  return screened_line(pos, sq, pos->king_square(c ^ 1), c);
}

bool move_leaves_king_safe(ST_POSITION* pos, T_MOVE move) {
  ST_UNDO undo;
  make_move(pos, move, &undo);
  const bool safe = !square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side);
  unmake_move(pos, move, &undo);
  return safe;
}

bool is_legal(ST_POSITION* pos, T_MOVE move) {
  if (pos->checkers) return true;  // in check only evasions are played
  const int from = move_from(move), to = move_to(move);
  if (move_piece(move) == KING) return !square_attacked(pos, to, (int)pos->xside);
  // Both pawns leave their squares: play it and look.
  if (move_is_ep(move)) return move_leaves_king_safe(pos, move);
  const int k = pos->king_square((int)pos->side);
  const ST_ATTACK_ENTRY& e = attack_entry(from - k);
  if (!(e.kind & 64) || e.step == attack_entry(to - k).step) return true;
  if (walk_toward(pos, from, k) != k) return true;
  const int s = walk_away(pos, from, e.step);
  const int code = pos->board[s];
  if (piece_colour(code) != (int)pos->xside || !slider_kind[code]) return true;
  return !(attack_kind_bit[code] & attack_entry(s - k).kind);
}

bool gives_check(const ST_POSITION* pos, T_MOVE move) {
  const int side = (int)pos->side;
  const int from = move_from(move), to = move_to(move);
  const int ek = pos->king_square(side ^ 1);
  const int code = make_piece(side, move_piece(move));
  if (attack_kind_bit[code] & attack_entry(to - ek).kind) {
    if (!slider_kind[code] || walk_toward(pos, to, ek) == ek) return true;
  }
  const ST_ATTACK_ENTRY& e = attack_entry(from - ek);
  if (!(e.kind & 64) || e.step == attack_entry(to - ek).step) return false;
  return discovered_attacker(pos, from, ek, side) >= 0;
}
