#include "core/see.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/movegen.h"

namespace {

// Room for every man of one colour and the x-rays a blocked first move can
// uncover twice; anything beyond is dropped rather than written past the end.
constexpr int ATTACKER_ROOM = 32;

struct AttackerList {
  int sq[ATTACKER_ROOM];
  int n = 0;
  void add(int s) {
    if (n < ATTACKER_ROOM) sq[n++] = s;
  }
};

// Behind `sq` on its line to `to` (walking away from to), the first piece: it
// joins its colour's list when it can attack `to` along that line.
inline void add_xray(const ST_POSITION* pos, int sq, int to, AttackerList* lists) {
  const ST_ATTACK_ENTRY& e = attack_entry(sq - to);
  if (!(e.kind & 64)) return;
  int s = sq - e.step;
  while (pos->board[s] == EMPTY_SQUARE) s -= e.step;
  const int code = pos->board[s];
  if (code == OFF_BOARD) return;  // the line left the board
  if (attack_kind_bit[code] & attack_entry(s - to).kind) lists[piece_colour(code)].add(s);
}

// The men of one colour and type in `set` join the list in the order of
// their piece chain, the order in which the exchange takes equal men.
inline void add_type(const ST_POSITION* pos, int code, uint64_t set, AttackerList* list) {
  if (!(set & (set - 1))) {
    list->add(square_88(lowest_bit(set)));
    return;
  }
  for (int s = pos->first_of(code); s < 120; s = pos->next_of(s))
    if (set & square_bit(s)) list->add(s);
}

}  // namespace

int32_t see(const ST_POSITION* pos, int32_t from, int32_t to) {
  const uint8* b = pos->board;
  AttackerList lists[2];
  add_xray(pos, from, to, lists);

  if (b[to - 17] == W_PAWN && to - 17 != from) lists[WHITE].add(to - 17);
  if (b[to - 15] == W_PAWN && to - 15 != from) lists[WHITE].add(to - 15);
  if (b[to + 17] == B_PAWN && to + 17 != from) lists[BLACK].add(to + 17);
  if (b[to + 15] == B_PAWN && to + 15 != from) lists[BLACK].add(to + 15);

  // The pieces that reach `to` with the board as it stands, the mover left out.
  const int t = square_64(to);
  const uint64_t occupied = pos->colour_set[WHITE] | pos->colour_set[BLACK];
  const uint64_t* types = pos->type_set;
  const uint64_t diagonal = bishop_attacks(occupied, t), straight = rook_attacks(occupied, t);
  const uint64_t by_type[7] = {0,
                               0,
                               bitboard_tables.knight[t] & types[KNIGHT],
                               diagonal & types[BISHOP],
                               straight & types[ROOK],
                               (diagonal | straight) & types[QUEEN],
                               bitboard_tables.king[t] & types[KING]};
  const uint64_t reach =
      (by_type[KNIGHT] | by_type[BISHOP] | by_type[ROOK] | by_type[QUEEN] | by_type[KING]) &
      ~square_bit(from);
  for (int c = 0; c < 2; c++) {
    uint64_t mine = reach & pos->colour_set[c];
    for (int type = KNIGHT; mine; type++) {
      const uint64_t set = by_type[type] & mine;
      if (!set) continue;
      add_type(pos, make_piece(c, type), set, &lists[c]);
      mine &= ~set;
    }
  }

  int32_t gains[2 * ATTACKER_ROOM + 2];
  gains[0] = (int32_t)piece_value[b[to]];
  int32_t occupant = (int32_t)piece_value[b[from]];
  int colour = piece_colour(b[from]) ^ 1;
  int n = 1;
  while (lists[colour].n > 0) {
    AttackerList& l = lists[colour];
    int best = 0;
    int32_t best_value = (int32_t)piece_value[b[l.sq[0]]];
    for (int i = 1; i < l.n; i++) {
      const int32_t v = (int32_t)piece_value[b[l.sq[i]]];
      if (v < best_value) {
        best_value = v;
        best = i;
      }
    }
    const int sq = l.sq[best];
    l.sq[best] = l.sq[--l.n];
    add_xray(pos, sq, to, lists);
    gains[n] = occupant - gains[n - 1];
    n++;
    occupant = best_value;
    colour ^= 1;
  }
  for (int k = n - 1; k >= 1; k--)
    if (-gains[k] < gains[k - 1]) gains[k - 1] = -gains[k];
  return gains[0];
}

bool has_capture_threat(const ST_POSITION* pos, int c, int32_t margin) {
  if (margin < 1) return true;
  const uint8* b = pos->board;
  const int o = c ^ 1;
  auto value = [&](int t) { return (int32_t)piece_value[b[t]]; };
  // Wins enough even if the capturer is lost, or by exchange.
  auto wins = [&](int from, int t, int32_t capturer) {
    if (piece_colour(b[t]) != o || value(t) < margin) return false;
    return value(t) - capturer >= margin || see(pos, from, t) >= margin;
  };

  const int pawn = make_piece(c, PAWN);
  for (int sq = pos->first_of(pawn); sq < 120; sq = pos->next_of(sq)) {
    if (relative_rank[c][sq] == 6) return true;
    for (const int32_t* st = step_vectors[pawn]; *st; st++)
      if (wins(sq, sq + *st, (int32_t)piece_value[pawn])) return true;
  }
  const int knight = make_piece(c, KNIGHT);
  for (int sq = pos->first_of(knight); sq < 120; sq = pos->next_of(sq))
    for (const int32_t* st = step_vectors[knight]; *st; st++)
      if (wins(sq, sq + *st, (int32_t)piece_value[knight])) return true;
  for (int type = BISHOP; type <= QUEEN; type++) {
    const int code = make_piece(c, type);
    for (int sq = pos->first_of(code); sq < 120; sq = pos->next_of(sq)) {
      for (const int32_t* st = step_vectors[code]; *st; st++) {
        int t = sq + *st;
        while (b[t] == EMPTY_SQUARE) t += *st;
        if (type == QUEEN) {
          if (piece_colour(b[t]) == o && value(t) >= margin && see(pos, sq, t) >= margin)
            return true;
        } else if (wins(sq, t, (int32_t)piece_value[code])) {
          return true;
        }
      }
    }
  }
  const int king = make_piece(c, KING);
  const int k = pos->king_square(c);
  for (const int32_t* st = step_vectors[king]; *st; st++) {
    const int t = k + *st;
    if (piece_colour(b[t]) == o && value(t) >= margin && !square_attacked(pos, t, o)) return true;
  }
  return false;
}
