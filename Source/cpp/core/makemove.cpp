#include <cstdlib>

#include "core/keys.h"
#include "core/movegen.h"
#include "core/pst.h"

cMove::~cMove() {}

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

inline void castle_squares(int side, T_MOVE move, int* rook_from, int* rook_to, int* king_to) {
  int home = side * 112;
  if (file_of(move_to(move)) == 6) {
    *rook_from = home + (int)castle_rook_file_kingside;
    *rook_to = home + 5;
    *king_to = home + 6;
  } else {
    *rook_from = home + (int)castle_rook_file_queenside;
    *rook_to = home + 3;
    *king_to = home + 2;
  }
}

}  // namespace

void make_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo) {
  POSITION_CHECK(pos, "make_move");
  const int side = (int)pos->side, xside = (int)pos->xside;
  const int from = move_from(move), to = move_to(move);
  const int promo = move_promotion(move), captured = move_captured(move);
  uint8* b = pos->board;

  undo->key = pos->key;
  undo->pawn_key = pos->pawn_key;
  undo->ep_square = pos->ep_square;
  undo->fifty = pos->fifty;
  undo->castle_lost = pos->castle_lost;
  undo->checkers = pos->checkers;
  undo->checker_sq[0] = pos->checker_sq[0];
  undo->checker_sq[1] = pos->checker_sq[1];
  undo->last_move = pos->last_move;
  pos->key_history[pos->game_ply] = pos->key;

  pos->fifty = (captured || move_piece(move) == PAWN) ? 0 : pos->fifty + 1;
  const int mover = b[from];
  const int nw = promo ? make_piece(side, promo) : mover;
  pos->material[side] += (int32_t)piece_value[nw] - (int32_t)piece_value[mover];
  pos->pst[side] += pst[nw][to] - pst[mover][from];
  uint64_t key = pos->key ^ zkey(mover, from) ^ zkey(nw, to) ^ side_key ^
                 ep_keys[square_64((int)pos->ep_square)];

  if (piece_type(mover) == PAWN) {
    pos->pawn_key ^= zkey(mover, from);
    pos->pawn_files_ptr[side][file_of(from)] &= (uint8) ~(1u << rank_of(from));
    if (!promo) {
      pos->pawn_key ^= zkey(mover, to);
      pos->pawn_files_ptr[side][file_of(to)] |= (uint8)(1u << rank_of(to));
    }
  }

  if (captured) {
    const int vsq = move_is_ep(move) ? to - pawn_push[side] : to;
    const int victim = make_piece(xside, captured);
    chain_unlink(pos, vsq);
    b[vsq] = EMPTY_SQUARE;
    key ^= zkey(victim, vsq);
    if (captured == PAWN) {
      pos->pawn_key ^= zkey(victim, vsq);
      pos->pawn_files_ptr[xside][file_of(vsq)] &= (uint8) ~(1u << rank_of(vsq));
    }
    pos->count[xside][captured]--;
    pos->material[xside] -= (int32_t)piece_value[victim];
    pos->pst[xside] -= pst[victim][vsq];
  }

  const bool castle = move_is_castle(move);
  if (promo) {
    chain_unlink(pos, from);
    chain_insert_after_head(pos, nw, to);
    pos->count[side][PAWN]--;
    pos->count[side][promo]++;
  } else if (!castle) {
    chain_move(pos, from, to);
  }

  b[to] = (uint8)nw;
  b[from] = EMPTY_SQUARE;

  pos->ep_square = 0;
  if (piece_type(mover) == PAWN && to - from == 2 * pawn_push[side]) {
    const int enemy_pawn = make_piece(xside, PAWN);
    if (b[to + 1] == enemy_pawn || b[to - 1] == enemy_pawn) {
      pos->ep_square = (uint32_t)((from + to) / 2);
      key ^= ep_keys[square_64((int)pos->ep_square)];
    }
  }

  if (castle) {
    int rook_from, rook_to, king_to;
    castle_squares(side, move, &rook_from, &rook_to, &king_to);
    const int rook = make_piece(side, ROOK);
    // The rook may start on the king's target and the king may not move at all.
    b[rook_from] = EMPTY_SQUARE;
    b[rook_to] = (uint8)rook;
    b[king_to] = (uint8)mover;
    pos->pst[side] += pst[rook][rook_to] - pst[rook][rook_from];
    key ^= zkey(rook, rook_from) ^ zkey(rook, rook_to);
    build_piece_lists(pos);
  }

  key ^= castle_keys[pos->castle_lost];
  {
    const int kf = (int)castle_king_file, kr = (int)castle_rook_file_kingside,
              qr = (int)castle_rook_file_queenside;
    uint32_t lost = pos->castle_lost;
    if (from == kf || from == kr || to == kr) lost |= 1;
    if (from == kf || from == qr || to == qr) lost |= 2;
    if (from == kf + 112) {
      lost |= 12;
    } else {
      if (from == kr + 112 || to == kr + 112) lost |= 4;
      if (from == qr + 112 || to == qr + 112) lost |= 8;
    }
    pos->castle_lost = lost;
  }
  key ^= castle_keys[pos->castle_lost];
  pos->key = key;

  pos->game_ply++;
  pos->side = (uint32_t)xside;
  pos->xside = (uint32_t)side;
  pos->last_move = move;
  pos->checkers = find_checkers(pos, pos->checker_sq);
}

void unmake_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo) {
  POSITION_CHECK(pos, "unmake_move");
  const int side = (int)pos->xside, xside = (int)pos->side;
  pos->side = (uint32_t)side;
  pos->xside = (uint32_t)xside;
  pos->game_ply--;
  pos->ep_square = undo->ep_square;
  pos->castle_lost = undo->castle_lost;
  pos->fifty = undo->fifty;
  pos->key = undo->key;
  pos->pawn_key = undo->pawn_key;
  pos->last_move = undo->last_move;
  pos->checkers = undo->checkers;
  pos->checker_sq[0] = undo->checker_sq[0];
  pos->checker_sq[1] = undo->checker_sq[1];

  const int from = move_from(move), to = move_to(move);
  const int promo = move_promotion(move), captured = move_captured(move);
  const bool castle = move_is_castle(move);
  const int mover = make_piece(side, move_piece(move));
  uint8* b = pos->board;

  if (promo) {
    const int promoted = make_piece(side, promo);
    chain_unlink(pos, to);
    chain_insert_after_head(pos, mover, from);
    pos->count[side][PAWN]++;
    pos->count[side][promo]--;
    pos->material[side] += (int32_t)piece_value[mover] - (int32_t)piece_value[promoted];
    pos->pst[side] += pst[mover][from] - pst[promoted][to];
    pos->pawn_files_ptr[side][file_of(from)] |= (uint8)(1u << rank_of(from));
  } else if (!castle) {
    chain_move(pos, to, from);
    pos->pst[side] += pst[mover][from] - pst[mover][to];
    if (move_piece(move) == PAWN) {
      pos->pawn_files_ptr[side][file_of(to)] &= (uint8) ~(1u << rank_of(to));
      pos->pawn_files_ptr[side][file_of(from)] |= (uint8)(1u << rank_of(from));
    }
  }

  b[from] = (uint8)mover;
  b[to] = EMPTY_SQUARE;

  if (captured) {
    const int vsq = move_is_ep(move) ? to - pawn_push[side] : to;
    const int victim = make_piece(xside, captured);
    b[vsq] = (uint8)victim;
    chain_insert_after_head(pos, victim, vsq);
    pos->count[xside][captured]++;
    pos->material[xside] += (int32_t)piece_value[victim];
    pos->pst[xside] += pst[victim][vsq];
    if (captured == PAWN) pos->pawn_files_ptr[xside][file_of(vsq)] |= (uint8)(1u << rank_of(vsq));
  }

  if (castle) {
    int rook_from, rook_to, king_to;
    castle_squares(side, move, &rook_from, &rook_to, &king_to);
    b[king_to] = EMPTY_SQUARE;
    b[rook_to] = EMPTY_SQUARE;
    b[rook_from] = (uint8)make_piece(side, ROOK);
    b[side * 112 + (int)castle_king_file] = (uint8)mover;
    build_piece_lists(pos);
    pos->pst[side] = pst_sum(pos, side);
  }
}

bool square_attacked(const ST_POSITION* pos, int sq, int colour) {
  const uint8* b = pos->board;
  for (int s = pos->link[list_head(make_piece(colour, KING))][1]; s != PIECE_LIST_END;
       s = pos->link[s][1]) {
    if (s >= 120) continue;
    if (piece_attacks(pos, b[s], s, sq)) return true;
  }
  return false;
}

bool square_attacked_no_king(const ST_POSITION* pos, int sq, int colour) {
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

bool is_legal(ST_POSITION* pos, T_MOVE move) {
  if (pos->checkers) return true;  // in check only evasions are played
  const int from = move_from(move), to = move_to(move);
  if (move_piece(move) == KING) return !square_attacked(pos, to, (int)pos->xside);
  if (move_is_ep(move)) {
    // Both pawns leave their squares: play it and look.
    ST_UNDO undo;
    make_move(pos, move, &undo);
    bool ok = !square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side);
    unmake_move(pos, move, &undo);
    return ok;
  }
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
