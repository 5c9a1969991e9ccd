// The four move generators. The order in which each writes its moves is fixed:
// move ordering breaks ties by list position and the move text reader takes the
// first match.
#include <cstdlib>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/movegen.h"

namespace {

// Fills in only the move member and returns the next free entry. The list has no terminator, so a
// caller knows its end only from the returned pointer.
inline ST_MOVE_ENTRY* put(ST_MOVE_ENTRY* list, T_MOVE m) {
  list->move = m;
  return list + 1;
}

// Four promotions in the order queen, rook, bishop, knight.
inline ST_MOVE_ENTRY* put_promotions(ST_MOVE_ENTRY* list, int from, int to, int captured) {
  list = put(list, make_move_word(from, to, PAWN, captured, QUEEN));
  list = put(list, make_move_word(from, to, PAWN, captured, ROOK));
  list = put(list, make_move_word(from, to, PAWN, captured, BISHOP));
  return put(list, make_move_word(from, to, PAWN, captured, KNIGHT));
}

// Also asked about empty and off-board squares, so piece_colour has to give neither side's number
// for EMPTY_SQUARE and OFF_BOARD.
inline bool is_enemy(int code, int xside) { return piece_colour(code) == xside; }

// Kings and knights try one target per step. An off-board target is neither empty nor enemy, so it
// falls through both tests just as an own man does. Whether the own king ends up attacked is not
// tested here.
ST_MOVE_ENTRY* leaper_moves(const ST_POSITION* pos, int code, int xside, ST_MOVE_ENTRY* list) {
  const uint8* b = pos->board;
  const int type = piece_type(code);
  // A link of 120 or more is the head of the next list or the end mark, so a type with no men on
  // the board skips the loop.
  for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
    for (const int32_t* st = step_vectors[code]; *st; st++) {
      const int t = sq + *st;
      const int v = b[t];
      if (v == EMPTY_SQUARE)
        list = put(list, make_move_word(sq, t, type));
      else if (is_enemy(v, xside))
        list = put(list, make_move_word(sq, t, type, piece_type(v)));
    }
  }
  return list;
}

ST_MOVE_ENTRY* slider_moves(const ST_POSITION* pos, int code, int xside, ST_MOVE_ENTRY* list) {
  const uint8* b = pos->board;
  const int type = piece_type(code);
  for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
    for (const int32_t* st = step_vectors[code]; *st; st++) {
      const int step = *st;
      int t = sq + step;
      // The walk needs no edge test, because the squares past the edge hold OFF_BOARD and not
      // EMPTY_SQUARE. On an empty rank a rook on 0 stepping by 1 passes 7 and stops at 8.
      while (b[t] == EMPTY_SQUARE) {
        list = put(list, make_move_word(sq, t, type));
        t += step;
      }
      if (is_enemy(b[t], xside)) list = put(list, make_move_word(sq, t, type, piece_type(b[t])));
    }
  }
  return list;
}

// Finds the capturing pawns by looking back from the target with the other side's capture steps.
// With white to move and ep 83, the steps -15 and -17 lead to 68 and 66, the two squares from
// which a white pawn can take.
ST_MOVE_ENTRY* en_passant_moves(const ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  const int ep = (int)pos->ep_square;
  if (!ep) return list;
  const int own_pawn = make_piece((int)pos->side, PAWN);
  for (const int32_t* st = step_vectors[make_piece((int)pos->xside, PAWN)]; *st; st++) {
    const int s = ep + *st;
    if (pos->board[s] == own_pawn)
      list = put(list, make_move_word(s, ep, PAWN, PAWN, 0, MOVE_EP_FLAG));
  }
  return list;
}

// One castling move: the own king on ks and the own rook on rs, every square the
// king crosses (both ends) empty or the king's or rook's own and not attacked,
// every square the rook crosses empty or the king's or rook's own.
bool castle_allowed(const ST_POSITION* pos, int ks, int kt, int rs, int rt) {
  const uint8* b = pos->board;
  const int side = (int)pos->side;
  if (b[ks] != make_piece(side, KING) || b[rs] != make_piece(side, ROOK)) return false;
  // Sorting the ends lets one loop serve both directions. With the king on 4, the rook on 7 and
  // targets 6 and 5, the rook's span is 5 to 7 and the king's 4 to 6. A piece already on its
  // target gives a span of one square.
  int lo = rs < rt ? rs : rt, hi = rs < rt ? rt : rs;
  for (int s = lo; s <= hi; s++)
    if (b[s] != EMPTY_SQUARE && s != ks && s != rs) return false;
  lo = ks < kt ? ks : kt;
  hi = ks < kt ? kt : ks;
  for (int s = lo; s <= hi; s++)
    if (b[s] != EMPTY_SQUARE && s != ks && s != rs) return false;
  // These tests see the board before the move, with the king and rook on their old squares. That
  // is why castling_moves looks separately at the corner behind a rook on the b-file.
  for (int s = lo; s <= hi; s++)
    if (square_attacked(pos, s, (int)pos->xside)) return false;
  return true;
}

ST_MOVE_ENTRY* castling_moves(const ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  // A king in check may not castle, whichever side it would go to.
  if (pos->checkers) return list;
  const int side = (int)pos->side;
  // The a-file square of the side's home rank: 0 for white, 112 for black.
  const int home = side * 112;
  if (castle_king_file >= 8) return list;
  const int ks = home + (int)castle_king_file;
  // Each colour has two bits in castle_lost, and a set bit means the right is gone. For black,
  // side 1, the short bit is 1 << 2 = 4 and the long one 2 << 2 = 8. A rook file of 8 or more also
  // rules that side out.
  if (!(pos->castle_lost & (1u << (2 * side))) && castle_rook_file_kingside < 8 &&
      castle_allowed(pos, ks, home + 6, home + (int)castle_rook_file_kingside, home + 5))
    list = put(list, make_move_word(ks, home + 6, KING, 0, 0, MOVE_CASTLE_FLAG));
  if (!(pos->castle_lost & (2u << (2 * side))) && castle_rook_file_queenside < 8) {
    // With the rook on b1 the corner is hidden from c1 until the rook has gone.
    const int corner = pos->board[home];
    bool corner_attacks =
        castle_rook_file_queenside == 1 &&
        (corner == make_piece(side ^ 1, ROOK) || corner == make_piece(side ^ 1, QUEEN));
    if (!corner_attacks &&
        castle_allowed(pos, ks, home + 2, home + (int)castle_rook_file_queenside, home + 3))
      list = put(list, make_move_word(ks, home + 2, KING, 0, 0, MOVE_CASTLE_FLAG));
  }
  return list;
}

}  // namespace

// Lists the moves by piece, king first and pawns after the knights, with en passant and castling
// at the end. Only castling is tested for attacks on the own king; the other moves may leave it
// attacked, so they are not yet known to be legal.
ST_MOVE_ENTRY* generate_moves(ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  const int side = (int)pos->side, xside = (int)pos->xside;
  const uint8* b = pos->board;
  list = leaper_moves(pos, make_piece(side, KING), xside, list);
  list = slider_moves(pos, make_piece(side, QUEEN), xside, list);
  list = slider_moves(pos, make_piece(side, ROOK), xside, list);
  list = slider_moves(pos, make_piece(side, BISHOP), xside, list);
  list = leaper_moves(pos, make_piece(side, KNIGHT), xside, list);

  const int pawn = make_piece(side, PAWN);
  const int push = pawn_push[side];
  const int32_t* caps = step_vectors[pawn];
  for (int sq = pos->first_of(pawn); sq < 120; sq = pos->next_of(sq)) {
    const int rank = relative_rank[side][sq];
    // A pawn on relative rank 6 promotes with its next move, so its push and each of its captures
    // become four entries.
    if (rank == 6) {
      if (b[sq + push] == EMPTY_SQUARE) list = put_promotions(list, sq, sq + push, 0);
      for (const int32_t* st = caps; *st; st++) {
        const int t = sq + *st;
        if (is_enemy(b[t], xside)) list = put_promotions(list, sq, t, piece_type(b[t]));
      }
    } else {
      if (b[sq + push] == EMPTY_SQUARE) {
        list = put(list, make_move_word(sq, sq + push, PAWN));
        // Nested inside the single push, so the square passed over is known to be empty. A white
        // pawn on 20 needs both 36 and 52 free.
        if (rank == 1 && b[sq + 2 * push] == EMPTY_SQUARE)
          list = put(list, make_move_word(sq, sq + 2 * push, PAWN));
      }
      for (const int32_t* st = caps; *st; st++) {
        const int t = sq + *st;
        if (is_enemy(b[t], xside)) list = put(list, make_move_word(sq, t, PAWN, piece_type(b[t])));
      }
    }
  }
  list = en_passant_moves(pos, list);
  return castling_moves(pos, list);
}

namespace {

// Captures from the square sets, in the order of the steps of the board
// walk: a knight's and a king's steps and the rook's lines run from the
// highest target square down, so their targets come highest bit first; the
// bishop's four lines are taken one by one.
inline ST_MOVE_ENTRY* put_captures_down(const ST_POSITION* pos, int from, int type,
                                        uint64_t targets, ST_MOVE_ENTRY* list) {
  // Each round clears the highest bit. Every target must hold an enemy man, since the captured
  // type is read from its square.
  for (; targets; targets &= ~(1ull << highest_bit(targets))) {
    const int t = square_88(highest_bit(targets));
    list = put(list, make_move_word(from, t, type, piece_type(pos->board[t])));
  }
  return list;
}

inline ST_MOVE_ENTRY* put_capture(const ST_POSITION* pos, int from, int type, uint64_t target,
                                  ST_MOVE_ENTRY* list) {
  // The set is empty when the line ends at the edge or at an own man. Otherwise it has a single
  // bit, because a line stops at the first man it meets.
  if (!target) return list;
  const int t = square_88(lowest_bit(target));
  return put(list, make_move_word(from, t, type, piece_type(pos->board[t])));
}

ST_MOVE_ENTRY* capture_leaper(const ST_POSITION* pos, int code, const uint64_t* steps,
                              uint64_t enemy, ST_MOVE_ENTRY* list) {
  // The chains hold 0x88 squares while the step sets are indexed by 0 to 63, hence the conversion.
  for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq))
    list = put_captures_down(pos, sq, piece_type(code), steps[square_64(sq)] & enemy, list);
  return list;
}

// Per line of a bishop's: north-east, north-west, south-east, south-west.
inline ST_MOVE_ENTRY* diagonal_captures(const ST_POSITION* pos, int sq, int type, uint64_t occupied,
                                        uint64_t enemy, ST_MOVE_ENTRY* list) {
  const int s = square_64(sq);
  // Shifted in two parts because one shift by 64 would be undefined at s = 63; this way above
  // becomes 0 there. At s = 0, below is 1 - 1 = 0.
  const uint64_t above = ~0ull << s << 1, below = (1ull << s) - 1;
  // The attack set runs both ways from the square. Cutting it with above and below leaves one ray
  // at a time, with one enemy at most.
  const uint64_t d = line_attacks(occupied, bitboard_tables.diagonal[s], 1ull << s) & enemy;
  const uint64_t a = line_attacks(occupied, bitboard_tables.anti_diagonal[s], 1ull << s) & enemy;
  list = put_capture(pos, sq, type, d & above, list);
  list = put_capture(pos, sq, type, a & above, list);
  list = put_capture(pos, sq, type, a & below, list);
  return put_capture(pos, sq, type, d & below, list);
}

ST_MOVE_ENTRY* capture_slider(const ST_POSITION* pos, int code, uint64_t occupied, uint64_t enemy,
                              ST_MOVE_ENTRY* list) {
  const int type = piece_type(code);
  for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
    // A queen passes both tests, so her diagonal captures are listed before her straight ones.
    if (type != ROOK) list = diagonal_captures(pos, sq, type, occupied, enemy, list);
    if (type != BISHOP)
      list = put_captures_down(pos, sq, type, rook_attacks(occupied, square_64(sq)) & enemy, list);
  }
  return list;
}

// The same order for both colours, ended by 0; black's king list in step_vectors runs the opposite
// way.
const int kKingSteps[] = {17, 16, 15, 1, -1, -15, -16, -17, 0};

}  // namespace

// Pawns come first, then knights up to the king, and en passant last. Promotions are to a queen
// only, and a queen promotion by a plain push is listed too although it takes nothing. Moves that
// leave the own king attacked are not filtered out.
ST_MOVE_ENTRY* generate_captures(ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  const int side = (int)pos->side, xside = (int)pos->xside;
  const uint8* b = pos->board;
  const int pawn = make_piece(side, PAWN);
  const int push = pawn_push[side];
  for (int sq = pos->first_of(pawn); sq < 120; sq = pos->next_of(sq)) {
    // Left is tried first for both colours. Black, with push -16, therefore tries -17 before -15,
    // the reverse of its list in step_vectors.
    const int left = sq + push - 1, right = sq + push + 1;
    if (relative_rank[side][sq] == 6) {
      if (b[sq + push] == EMPTY_SQUARE)
        list = put(list, make_move_word(sq, sq + push, PAWN, 0, QUEEN));
      if (is_enemy(b[left], xside))
        list = put(list, make_move_word(sq, left, PAWN, piece_type(b[left]), QUEEN));
      if (is_enemy(b[right], xside))
        list = put(list, make_move_word(sq, right, PAWN, piece_type(b[right]), QUEEN));
    } else {
      if (is_enemy(b[left], xside))
        list = put(list, make_move_word(sq, left, PAWN, piece_type(b[left])));
      if (is_enemy(b[right], xside))
        list = put(list, make_move_word(sq, right, PAWN, piece_type(b[right])));
    }
  }
  const uint64_t enemy = pos->colour_set[xside];
  const uint64_t occupied = enemy | pos->colour_set[side];
  list = capture_leaper(pos, make_piece(side, KNIGHT), bitboard_tables.knight, enemy, list);
  list = capture_slider(pos, make_piece(side, BISHOP), occupied, enemy, list);
  list = capture_slider(pos, make_piece(side, ROOK), occupied, enemy, list);
  list = capture_slider(pos, make_piece(side, QUEEN), occupied, enemy, list);
  list = capture_leaper(pos, make_piece(side, KING), bitboard_tables.king, enemy, list);
  return en_passant_moves(pos, list);
}

// Expects the side to move to be in check with checker_sq[0] filled in. Unlike generate_moves it
// weighs pins and attacked squares itself. King steps come first, then, against a single checker,
// captures of it and blocks of its line.
ST_MOVE_ENTRY* generate_evasions(ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  const int side = (int)pos->side, xside = (int)pos->xside;
  uint8* b = pos->board;
  const int k = pos->king_square(side);

  // King steps, with the king lifted so that a slider's line through it shows.
  for (const int* st = kKingSteps; *st; st++) {
    const int t = k + *st;
    const int v = b[t];
    // Passes over own men and off-board squares. An enemy man, the checker included, may be taken
    // if its square is not attacked.
    if (v != EMPTY_SQUARE && !is_enemy(v, xside)) continue;
    if (square_attacked_past(pos, t, xside, k)) continue;
    list = put(list, make_move_word(k, t, KING, v == EMPTY_SQUARE ? 0 : piece_type(v)));
  }
  // Against two checkers only a king move helps, since no other move can answer both.
  if (pos->checkers != 1) return list;

  const int cs = (int)pos->checker_sq[0];
  const int checker_type = piece_type(b[cs]);
  const bool line_check = slider_kind[b[cs]] != 0;
  // The attack table is looked up by origin minus target, so this is the step from the checker
  // toward the king. A rook on 116 checking a king on 4 gives -16.
  const int line = attack_entry(cs - k).step;
  // The equal step puts s on the checker's side of the king, and the negative product keeps it
  // short of the checker. For a checker on 116, king on 4 and s = 52 the step is -16 and -64 * 48
  // is negative, so 52 blocks.
  auto blocks = [&](int s) {
    return line_check && attack_entry(s - k).step == line && (s - cs) * (s - k) < 0;
  };
  // A pinned man may still move along its pin line in either direction, so only the size of the
  // step is compared.
  auto allowed = [](int step, int pin) { return pin == 0 || std::abs(step) == std::abs(pin); };

  for (int type = QUEEN; type >= KNIGHT; type--) {
    const int code = make_piece(side, type);
    for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
      const int pin = pin_direction(pos, sq);
      if (type == KNIGHT) {
        if (pin) continue;  // a pinned knight never moves along its pin line
        for (const int32_t* st = step_vectors[code]; *st; st++) {
          const int t = sq + *st;
          if (t == cs)
            list = put(list, make_move_word(sq, t, KNIGHT, checker_type));
          else if (b[t] == EMPTY_SQUARE && blocks(t))
            list = put(list, make_move_word(sq, t, KNIGHT));
        }
        continue;
      }
      if (!line_check) {
        // Only the capture of the checker: one line at most leads there.
        const ST_ATTACK_ENTRY& e = attack_entry(sq - cs);
        // The kind bit tells only that this piece could reach the checker on an empty board;
        // walk_toward then makes sure nothing stands between.
        if ((attack_kind_bit[code] & e.kind) && allowed(e.step, pin) &&
            walk_toward(pos, sq, cs) == cs)
          list = put(list, make_move_word(sq, cs, type, checker_type));
        continue;
      }
      for (const int32_t* st = step_vectors[code]; *st; st++) {
        const int step = *st;
        if (!allowed(step, pin)) continue;
        int t = sq + step;
        while (b[t] == EMPTY_SQUARE) {
          // The walk carries on over empty squares that do not block. It adds a capture afterwards
          // only if the man that stopped it is the checker.
          if (blocks(t)) list = put(list, make_move_word(sq, t, type));
          t += step;
        }
        if (t == cs) list = put(list, make_move_word(sq, t, type, checker_type));
      }
    }
  }

  const int pawn = make_piece(side, PAWN);
  const int push = pawn_push[side];
  for (int sq = pos->first_of(pawn); sq < 120; sq = pos->next_of(sq)) {
    const int pin = pin_direction(pos, sq);
    const int rank = relative_rank[side][sq];
    // A push takes nothing, so it can help only by blocking a line.
    if (line_check && allowed(push, pin) && b[sq + push] == EMPTY_SQUARE) {
      const int s1 = sq + push;
      if (blocks(s1)) {
        if (rank == 6)
          list = put_promotions(list, sq, s1, 0);
        else
          list = put(list, make_move_word(sq, s1, PAWN));
      }
      // Kept outside the blocks(s1) test, as a double push can block where the single one does
      // not.
      if (rank == 1 && b[s1 + push] == EMPTY_SQUARE && blocks(s1 + push))
        list = put(list, make_move_word(sq, s1 + push, PAWN));
    }
    for (const int32_t* st = step_vectors[pawn]; *st; st++) {
      // The checker is the only man worth taking, and a pinned pawn may take it only along its pin
      // line.
      if (sq + *st != cs || !allowed(*st, pin)) continue;
      if (rank == 6)
        list = put_promotions(list, sq, cs, checker_type);
      else
        list = put(list, make_move_word(sq, cs, PAWN, checker_type));
    }
  }

  // En passant: play each candidate and keep it when the own king is safe.
  ST_MOVE_ENTRY* ep_start = list;
  ST_MOVE_ENTRY* ep_end = en_passant_moves(pos, ep_start);
  // The moves that pass are packed to the front, over the candidates. The write position never
  // gets ahead of e, so no unread candidate is lost.
  for (ST_MOVE_ENTRY* e = ep_start; e < ep_end; e++)
    if (move_leaves_king_safe(pos, e->move)) list = put(list, e->move);
  return list;
}

// Lists moves to empty squares that give check, either directly or by opening a line behind the
// moving man. Castling and promotions are left out, and the own king's safety is not tested.
ST_MOVE_ENTRY* generate_quiet_checks(ST_POSITION* pos, ST_MOVE_ENTRY* list) {
  const int side = (int)pos->side;
  const uint8* b = pos->board;
  const int ek = pos->king_square(side ^ 1);

  for (int type = KING; type >= KNIGHT; type--) {
    const int code = make_piece(side, type);
    const uint32_t bit = attack_kind_bit[code];
    const bool slider = slider_kind[code] != 0;
    for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
      // A nonzero d is the step size of the line this man screens. Leaving by another step opens
      // it, while moving along it keeps it closed: with d = 16, a step of 15 discovers and a step
      // of 16 does not.
      const int d = std::abs(discovery_direction(pos, sq));
      for (const int32_t* st = step_vectors[code]; *st; st++) {
        const int step = *st;
        const bool discovers = d && std::abs(step) != d;
        int t = sq + step;
        if (!slider) {
          if (b[t] == EMPTY_SQUARE && (discovers || (bit & attack_entry(t - ek).kind)))
            list = put(list, make_move_word(sq, t, type));
          continue;
        }
        for (; b[t] == EMPTY_SQUARE; t += step) {
          // A discovered check holds for every empty target. A direct one needs the right kind of
          // line from t to the king and no man between.
          if (discovers || ((bit & attack_entry(t - ek).kind) && walk_toward(pos, t, ek) == ek))
            list = put(list, make_move_word(sq, t, type));
        }
      }
    }
  }

  const int pawn = make_piece(side, PAWN);
  const uint32_t bit = attack_kind_bit[pawn];
  const int push = pawn_push[side];
  for (int sq = pos->first_of(pawn); sq < 120; sq = pos->next_of(sq)) {
    const int rank = relative_rank[side][sq];
    const int s1 = sq + push;
    // A pawn on relative rank 6 would promote, and generate_captures already lists its queen
    // promotion.
    if (rank == 6 || b[s1] != EMPTY_SQUARE) continue;
    const int d = std::abs(discovery_direction(pos, sq));
    // Both pushes stay on the file, so a screened line of step 16 remains closed.
    const bool discovers = d && d != 16;
    if (discovers || (bit & attack_entry(s1 - ek).kind))
      list = put(list, make_move_word(sq, s1, PAWN));
    const int s2 = s1 + push;
    if (rank == 1 && b[s2] == EMPTY_SQUARE && (discovers || (bit & attack_entry(s2 - ek).kind)))
      list = put(list, make_move_word(sq, s2, PAWN));
  }
  return list;
}
