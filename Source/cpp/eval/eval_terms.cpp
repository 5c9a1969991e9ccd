// Piece terms, passed pawns, king nearness to pawns and space.
#include "eval/eval_terms.h"

#include <cstdlib>

#include "build_config.h"
#include "core/bitboard.h"
#include "core/pst.h"
#include "core/see.h"

namespace {

// Indexed by mobility_count, which runs from 0 to 8 for a knight; the middlegame and endgame sums
// both take this value.
const int32_t knight_mobility[9] = {-10, -4, 2, 8, 14, 18, 22, 24, 25};
const int32_t bishop_mobility[16] = {-20, -10, 0,  10, 20, 30, 38, 44,
                                     48,  52,  54, 57, 58, 59, 60, 60};
const int32_t rook_mobility_mg[16] = {-12, -8, -4, 0, 4, 8, 11, 14, 16, 18, 19, 20, 21, 22, 23, 24};
const int32_t rook_mobility_eg[16] = {-20, -12, -4, 4,  12, 20, 28, 36,
                                      44,  50,  54, 56, 57, 58, 59, 60};
const int32_t queen_mobility_mg[32] = {-10, -8, -6, -4, -2, 0,  2,  4,  6,  8,  10,
                                       12,  13, 14, 15, 16, 16, 16, 16, 16, 16, 16,
                                       16,  16, 16, 16, 16, 16, 16, 16, 16, 16};
const int32_t queen_mobility_eg[32] = {-20, -15, -10, -5, 0,  5,  10, 15, 19, 23, 27,
                                       29,  30,  30,  30, 30, 30, 30, 30, 30, 30, 30,
                                       30,  30,  30,  30, 30, 30, 30, 30, 30, 30};

// By the square seen from the piece's own side, rank 1 first.
const int32_t knight_outpost_table[128] = {
    0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    0, 2,  8,  8,  8,  8,  2,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    0, 8,  15, 20, 20, 15, 8,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    0, 12, 22, 25, 25, 22, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    0, 4,  12, 15, 15, 12, 4,  0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
};
// The index is a 0x88 square, so the right half of each row is padding; the last two ranks are not
// listed and are therefore zero.
const int32_t bishop_outpost_table[128] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    4,  6,  6,  6,  6,  6,  6,  4,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    8,  10, 12, 14, 14, 12, 10, 8,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    10, 12, 14, 16, 16, 14, 12, 10, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    4,  6,  8,  8,  8,  8,  6,  4,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
};
const int32_t rook_outpost_table[128] = {
    0,  0,  0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    0,  0,  0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    0,  0,  0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    6,  6,  2, 2, 2, 2, 6,  6,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    10, 10, 4, 2, 2, 4, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    6,  6,  4, 4, 4, 4, 6,  6,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
};

constexpr int DEVELOPMENT_SIZE = 13, FEW_MOVES_SIZE = 8, SEVENTH_SIZE = 32;
const int32_t development_penalty[DEVELOPMENT_SIZE] = {0,   -4,  -12, -20, -30,  -40, -50,
                                                       -60, -70, -80, -90, -100, -110};
// Indexed by seventh_count, where a rook adds 2 and a queen 1: two rooks give index 4 and 110, a
// rook and a queen index 3 and 64.
const int32_t seventh_rank_bonus[SEVENTH_SIZE] = {
    0,   16,  32,  64,  110, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150,
    150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150};
const int32_t few_moves_penalty[FEW_MOVES_SIZE] = {0, 2, 6, 20, 50, 80, 120, 120};
const int32_t bishop_pair_bonus[7] = {0, 100, 80, 0, 30, 70, 60};  // by centre class 1..6
const int32_t passed_base[8] = {0, 30, 30, 60, 100, 160, 256, 0};

// By king square minus white pawn square (pawn minus king for a black pawn),
// d = 16 * dr + df, centred at 119.
struct KingPawnProximity {
  // Two squares on the 0x88 board differ by at most 0x77 = 119 either way, which makes 239
  // entries.
  int32_t v[239];
  // v() zeroes the whole table first, so a king more than three files away, or outside the listed
  // ranks, counts 0.
  constexpr KingPawnProximity() : v() {
    const int32_t rows[8][7] = {
        {0, 0, 5, 8, 5, 0, 0},         // dr -3
        {0, 5, 10, 15, 10, 5, 0},      // dr -2
        {5, 13, 22, 25, 22, 13, 5},    // dr -1
        {8, 20, 30, 0, 30, 20, 8},     // dr 0
        {10, 25, 40, 40, 40, 25, 10},  // dr +1
        {10, 22, 33, 35, 33, 22, 10},  // dr +2
        {7, 14, 22, 22, 22, 14, 7},    // dr +3
        {2, 7, 10, 10, 10, 7, 2},      // dr +4
    };
    for (int dr = -3; dr <= 4; dr++)
      for (int df = -3; df <= 3; df++) v[119 + 16 * dr + df] = rows[dr + 3][df + 3];
  }
};
constexpr KingPawnProximity king_pawn_proximity;
// A white king one rank ahead of a white pawn gives d = 16 and 40; one rank behind it, d = -16 and
// 25.
inline int32_t proximity_at(int d) { return king_pawn_proximity.v[119 + d]; }

inline int clamp_index(int i, int size) { return i < size ? i : size - 1; }
inline int square_colour(int sq) { return ((sq & 15) + (sq >> 4)) & 1; }

// What the target squares are worth to a piece: an empty square or an
// enemy man (king included) +1, an own pawn -1, another own man 0. A
// negative count is taken as 0.
inline int mobility_count(uint64_t targets, uint64_t own, uint64_t own_pawns) {
  // With 8 targets of which 3 hold own men, 2 of them pawns, this gives 5 - 2 = 3.
  const int n = popcount64(targets & ~own) - popcount_sparse(targets & own_pawns);
  return n < 0 ? 0 : n;
}

// True when no enemy pawn on a neighbouring file could still advance to attack the square. On
// files 0 and 7 it reads entries -1 and 8, so pawn_files_ptr must point into an array with a spare
// entry at each end.
inline bool outpost_candidate(const ST_POSITION* pos, int sq, int c) {
  const uint8* enemy = pos->pawn_files_ptr[c ^ 1];
  const int f = sq & 15;
  return (ahead_mask[c][sq >> 4] & (enemy[f - 1] | enemy[f + 1])) == 0;
}

// The outpost functions call this only after a nonzero table value, which confines sq to the third
// to sixth rank of c and keeps the squares behind it inside the board array.
inline bool pawn_supports(const ST_POSITION* pos, int sq, int c) {
  const int own = make_piece(c, PAWN), behind = sq - pawn_push[c];
  return pos->board[behind - 1] == own || pos->board[behind + 1] == own;
}

// Shared by the knight and bishop outposts: the bonus grows when no enemy
// minor piece can challenge the square.
int32_t minor_outpost(const ST_POSITION* pos, int sq, int c, int32_t V, bool supported) {
  const int o = c ^ 1;
  // With V = 20 and a supporting pawn the value is 25, and 25 + 10 + 20 = 55 when no enemy minor
  // piece can challenge; without the pawn it is 20 or 30.
  int32_t value = supported ? V + V / 4 : V;
  const uint32_t bishops = pos->count[o][BISHOP], knights = pos->count[o][KNIGHT];
  if (bishops) {
    const bool lone_other_colour =
        bishops == 1 && knights == 0 &&
        square_colour(pos->first_of(make_piece(o, BISHOP))) != square_colour(sq);
    if (!lone_other_colour) return value;
  } else if (knights) {
    return value;
  }
  value += V / 2;
  if (supported) value += V;
  return value;
}

// A bishop shut in on the enemy side by a pawn chain; squares as seen from
// white, mirrored for black.
int32_t trapped_bishop(const ST_POSITION* pos, int sq, int c) {
  const int m = 112 * c;
  const int enemy_pawn = make_piece(c ^ 1, PAWN);
  auto has = [&](int white_sq) { return pos->board[white_sq ^ m] == enemy_pawn; };
  // see works on the real board, so the mirrored squares are turned back first; XOR with 112 is
  // its own inverse.
  auto loses = [&](int from, int to) { return see(pos, from ^ m, to ^ m) < 0; };
  const int a7 = 0x60, h7 = 0x67, a6 = 0x50, h6 = 0x57;
  switch (sq ^ m) {
    case a7:
      // The pawn on b6 closes the way back from a7. The bishop counts as trapped if a pawn on c7
      // guards b6, or if see finds that both taking on b6 and stepping to b8 lose material.
      if (has(0x51) && (has(0x62) || (loses(a7, 0x51) && loses(a7, 0x71)))) return -300;
      break;
    case h7:
      if (has(0x56) && (has(0x65) || (loses(h7, 0x56) && loses(h7, 0x76)))) return -300;
      break;
    case a6:
      if (has(0x41) && loses(a6, 0x41)) return -120;
      break;
    case h6:
      if (has(0x46) && loses(h6, 0x46)) return -120;
      break;
  }
  return 0;
}

// A rook with little room on a file with an own pawn, shut in by its own king
// on the same wing, with every file on that side of the king still holding an
// own pawn. Counts as undeveloped; the penalty halves while castling remains.
void trapped_rook(ST_EVAL_STATE* st, int sq, int c, int n) {
  const ST_POSITION* pos = st->pos;
  const int k = pos->king_square(c), kf = k & 15, f = sq & 15;
  const uint8 half_open = st->pawns->half_open[c];
  const bool rank_ok = relative_rank[c][k] == 0 || (sq >> 4) == (k >> 4);
  if (!rank_ok) return;
  int missing;
  // Collects the files beyond the king, on the rook's side, that hold no own pawn: for a king on
  // file 6 the mask is 0x80.
  if (kf >= 4 && f > kf)
    missing = half_open & (0xFF << (kf + 1)) & 0xFF;
  else if (kf <= 3 && f < kf)
    missing = half_open & ((1 << kf) - 1);
  else
    return;
  if (missing) return;
  // The less room, the larger the penalty: 180 with n = 0, 116 with n = 4, the most the caller
  // passes.
  const int p = 180 - 16 * n;
  const uint32_t both_rights = 3u << (2 * c);
  // eval_pieces calls this in its rook loop, before the queen loop and the development penalty
  // read the count.
  st->undeveloped[c]++;
  st->both_terms[c] -= (pos->castle_lost & both_rights) == both_rights ? p : p / 2;
}

}  // namespace

int32_t knight_outpost(const ST_POSITION* pos, int sq, int c) {
  const int32_t V = knight_outpost_table[sq ^ (112 * c)];
  if (V == 0) return 0;
  return minor_outpost(pos, sq, c, V, pawn_supports(pos, sq, c));
}

int32_t bishop_outpost(const ST_POSITION* pos, int sq, int c) {
  const int32_t V = bishop_outpost_table[sq ^ (112 * c)];
  if (V == 0) return 0;
  const int f = sq & 15;
  const bool supported = f != 0 && f != 7 && pawn_supports(pos, sq, c);
  return minor_outpost(pos, sq, c, V, supported);
}

int32_t rook_outpost(const ST_POSITION* pos, int sq, int c) {
  const int32_t V = rook_outpost_table[sq ^ (112 * c)];
  if (V == 0) return 0;
  const int o = c ^ 1;
  const bool supported = pawn_supports(pos, sq, c);
  int32_t value = supported ? V + V / 4 : V;
  // With V = 10 and a supporting pawn the result is 12 while an enemy minor piece remains, 12 + 2
  // + 5 = 19 if only rooks do, and 12 + 5 + 10 = 27 with neither.
  if (pos->count[o][BISHOP] || pos->count[o][KNIGHT]) return value;
  if (pos->count[o][ROOK]) {
    value += V / 4;
    if (supported) value += V / 2;
  } else {
    value += V / 2;
    if (supported) value += V;
  }
  return value;
}

void eval_pawn_proximity(ST_EVAL_STATE* st) {
  const ST_POSITION* pos = st->pos;
  const int kw = pos->king_square(WHITE), kb = pos->king_square(BLACK);
  // Both kings in one walk over each colour's pawns.
  int32_t sum_w = 0, sum_b = 0;
  for (int p = pos->first_of(W_PAWN); p < 120; p = pos->next_of(p)) {
    sum_w += proximity_at(kw - p);
    sum_b += proximity_at(kb - p);
  }
  for (int p = pos->first_of(B_PAWN); p < 120; p = pos->next_of(p)) {
    // The difference is reversed for black pawns, so that a king ahead of the pawn in its
    // direction of travel gives a positive d for either colour.
    sum_w += proximity_at(p - kw);
    sum_b += proximity_at(p - kb);
  }
  // These assignments overwrite, so the call has to come before eval_passed_pawns, which adds to
  // the same fields.
  st->proximity[WHITE] = sum_w / 2;
  st->proximity[BLACK] = sum_b / 2;
}

// Sums the terms of c's pieces type by type and fills its attack map. The frame runs it for both
// colours first, since king_attack_term reads both maps. Queens come last because their penalty
// reads the undeveloped count that the earlier loops build.
void eval_pieces(ST_EVAL_STATE* st, int c) {
  const ST_POSITION* pos = st->pos;
  const uint8* board = pos->board;
  const uint64_t occupied = pos->colour_set[WHITE] | pos->colour_set[BLACK];
  const uint64_t own = pos->colour_set[c], own_pawns = pos->pawn_set[c];
  ST_ATTACK_MAP& attacks = st->attacks[c];
  // evaluate_uncached zeroes the state only up to the attacks member, so the map must be cleared
  // here.
  attacks.clear();
  attacks.by_men = pawn_attacks(own_pawns, c);
  // Each call also enters the piece in the attack map, so it must run once for each piece.
  auto count = [&](int type, int sq) {
    const uint64_t set = piece_attack_set(type, square_64(sq), occupied);
    attacks.add(type, sq, set);
    return mobility_count(set, own, own_pawns);
  };
  const int push = pawn_push[c];
  const int own_pawn = make_piece(c, PAWN);
  const uint8* own_files = pos->pawn_files_ptr[c];
  // Knight or bishop in front of an own centre pawn that has not moved.
  const int blocked_a = c == WHITE ? 0x23 : 0x53, blocked_b = c == WHITE ? 0x24 : 0x54;

  const int knight = make_piece(c, KNIGHT);
  for (int sq = pos->first_of(knight); sq < 120; sq = pos->next_of(sq)) {
    if (relative_rank[c][sq] == 0) st->undeveloped[c] += 2;
    if ((sq == blocked_a || sq == blocked_b) && board[sq - push] == own_pawn) st->mg_terms[c] -= 45;
    const int n = count(KNIGHT, sq);
    st->mobility_mg[c] += knight_mobility[n];
    st->mobility_eg[c] += knight_mobility[n];
    if (n < 3 && pst[knight][sq] < 10) st->few_moves[c]++;
    if (outpost_candidate(pos, sq, c)) {
      const int32_t v = knight_outpost(pos, sq, c);
      st->mg_terms[c] += v;
      st->eg_terms[c] += v;
    }
  }

  const int bishop = make_piece(c, BISHOP);
  for (int sq = pos->first_of(bishop); sq < 120; sq = pos->next_of(sq)) {
    // Bit 1 stands for squares whose file and rank sum is odd, bit 0 for the others; 3 means
    // bishops on both colours.
    st->bishop_colours[c] |= square_colour(sq) ? 2 : 1;
    if ((sq == blocked_a || sq == blocked_b) && board[sq - push] == own_pawn) st->mg_terms[c] -= 45;
    const int n = count(BISHOP, sq);
    st->mobility_mg[c] += bishop_mobility[n];
    st->mobility_eg[c] += bishop_mobility[n];
    if (n < 3) st->few_moves[c]++;
    if (relative_rank[c][sq] == 0) st->undeveloped[c] += n < 3 ? 2 : 1;
    if (n <= 3) st->both_terms[c] += trapped_bishop(pos, sq, c);
    if (outpost_candidate(pos, sq, c)) {
      const int32_t v = bishop_outpost(pos, sq, c);
      st->mg_terms[c] += v;
      st->eg_terms[c] += v;
    }
  }

  const int rook = make_piece(c, ROOK);
  for (int sq = pos->first_of(rook); sq < 120; sq = pos->next_of(sq)) {
    const int n = count(ROOK, sq);
    st->mobility_mg[c] += rook_mobility_mg[n];
    st->mobility_eg[c] += rook_mobility_eg[n];
    const bool own_pawn_on_file = own_files[sq & 15] != 0;
    if (n < 4 && own_pawn_on_file) st->few_moves[c]++;
    if (relative_rank[c][sq] >= 6) st->seventh_count[c] += 2;
    // trapped_rook is reached only with an own pawn on the rook's file, as its rule requires.
    if (st->pawns->half_open[c] >> (sq & 15) & 1)
      st->both_terms[c] += 30;
    else if (n <= 4)
      trapped_rook(st, sq, c, n);
    if (outpost_candidate(pos, sq, c)) {
      const int32_t v = rook_outpost(pos, sq, c);
      st->mg_terms[c] += v;
      st->eg_terms[c] += v;
    }
  }

  const int queen = make_piece(c, QUEEN);
  for (int sq = pos->first_of(queen); sq < 120; sq = pos->next_of(sq)) {
    if (relative_rank[c][sq] >= 6) st->seventh_count[c] += 1;
    // A queen off its first rank while the count stands at 5 costs 40, in the middlegame only.
    if (relative_rank[c][sq] != 0) st->mg_terms[c] -= 8 * st->undeveloped[c];
    const int n = count(QUEEN, sq);
    st->mobility_mg[c] += queen_mobility_mg[n];
    st->mobility_eg[c] += queen_mobility_eg[n];
  }

  // Promoted knights and bishops on the first rank can count past the table.
  st->development[c] = development_penalty[clamp_index(st->undeveloped[c], DEVELOPMENT_SIZE)];
}

void eval_piece_summary(ST_EVAL_STATE* st, int c) {
  const ST_POSITION* pos = st->pos;
  const int o = c ^ 1;
  const int32_t seventh = seventh_rank_bonus[clamp_index(st->seventh_count[c], SEVENTH_SIZE)];
  st->mg_terms[c] += seventh;
  if (relative_rank[o][pos->king_square(o)] == 0) st->eg_terms[c] += seventh;

  st->mg_terms[c] -= few_moves_penalty[clamp_index(st->few_moves[c], FEW_MOVES_SIZE)];

  if (st->bishop_colours[c] == 3) {
    int32_t v = bishop_pair_bonus[st->pawns->centre_class];
    if (pos->count[o][KNIGHT] == 0 && pos->count[o][BISHOP] == 0) v += 30;
    st->mg_terms[c] += v;
    st->eg_terms[c] += v;
  }

  const int32_t P = pos->count[c][PAWN], N = pos->count[c][KNIGHT], R = pos->count[c][ROOK],
                Q = pos->count[c][QUEEN];
  // Rooks gain as pawns fall below 5, knights as they rise above 6. With 8 pawns, 2 knights, 2
  // rooks and a queen this is -192 + 64, and the next line's -48 makes it -176.
  int32_t adjust = (5 - P) * R * 32 + (P - 6) * N * 16;
  if (R > 0) adjust += (2 - 2 * R - Q) * 16;
  st->mg_terms[c] += adjust;
  st->eg_terms[c] += adjust;
}

void eval_space(ST_EVAL_STATE* st, int c) {
  // Space counts in proportion to the piece material above the base; a negative product becomes 0,
  // so the term never costs a side.
  const int32_t v = ((st->npm[c] - build::space_npm_base) * st->pawns->space[c]) / 256;
  st->space[c] = v > 0 ? v : 0;
}

// Values each pawn in passers[c] from a base for its rank, adjusted for blockers, support, rooks
// and kings. It also records pawns that win the race against a bare or pawns-only enemy, so it
// must run for both colours before eval_unstoppable.
void eval_passed_pawns(ST_EVAL_STATE* st, int c) {
  const ST_POSITION* pos = st->pos;
  const uint8* board = pos->board;
  const int o = c ^ 1, push = pawn_push[c];
  const int own_pawn = make_piece(c, PAWN), own_rook = make_piece(c, ROOK),
            enemy_rook = make_piece(o, ROOK);
  const uint32_t* oc = pos->count[o];
  const int ko = pos->king_square(o), kw = pos->king_square(WHITE), kb = pos->king_square(BLACK);
  const bool c_to_move = pos->side == (uint32_t)c;
  const bool lone_knight = oc[QUEEN] == 0 && oc[ROOK] == 0 && oc[BISHOP] == 0 && oc[KNIGHT] == 1;
  // Enemy king, bishop or knight: pieces that halve a diagonal support.
  auto blocker = [&](int sq) {
    const int code = board[sq];
    return (code >> 3) == o && (code & 7) != 0 &&
           ((code & 7) == KING || (code & 7) == BISHOP || (code & 7) == KNIGHT);
  };

  for (int i = 0; i < 8; i++) {
    const int p = st->pawns->passers[c][i];
    // A 0 ends the list early; it cannot be a pawn, since square 0 lies on the first rank.
    if (p == 0) break;
    const int r = relative_rank[c][p], f = p + push;
    const int32_t base = passed_base[r];
    int32_t v = base;

    if ((board[f] >> 3) == o) {
      v = base / 2;
    } else if (r >= 5 && board[f] == EMPTY_SQUARE && oc[QUEEN] == 0 && see(pos, p, f) == 0) {
      v += c_to_move ? (r == 6 ? 200 : 40) : (r == 6 ? 100 : 16);
    }

    if (board[p - 1] == own_pawn || board[p + 1] == own_pawn) {
      v += base;
    } else {
      for (int side = -1; side <= 1; side += 2) {
        if (board[p - push + side] != own_pawn) continue;
        // Each supporting pawn counts by itself: at r = 4 two of them add 100 each, or 50 each
        // with a blocker in front of the passer. A blocker on p + side stands in front of one
        // supporter and halves that one alone.
        v += (blocker(f) || blocker(p + side)) ? base / 2 : base;
      }
    }

    const int kf_gap = std::abs((ko & 15) - (p & 15));
    // Applies when the enemy king is within one file and level with the pawn or ahead of it;
    // multiplying by push makes the test fit both directions.
    if (kf_gap <= 1 && ((ko >> 4) - (p >> 4)) * push >= 0) v -= base / 4;

    // The walk back needs no bounds test, because OFF_BOARD differs from EMPTY_SQUARE and ends it.
    int s = p - push;
    while (board[s] == EMPTY_SQUARE) s -= push;
    if (board[s] == own_rook)
      v += base / 4;
    else if (board[s] == enemy_rook)
      v -= base / 4;

    if (lone_knight && ((p & 15) == 0 || (p & 15) == 7)) v += v / 2;

    st->passed[c] += v;

    if (st->npm[o] == 0) {
      const int q = (p & 15) + (c == WHITE ? 0x70 : 0);
      // Race to the promotion square: a white pawn on 0x44 is 3 away and a black king on 0x70 is 4
      // away, so t = -1 with white to move and the pawn gets through; with black to move t = 0 and
      // it does not.
      int t = distance_entry(p - q) - distance_entry(ko - q) + (c_to_move ? 0 : 1);
      if (t < 0) {
        int steps = 7 - r;
        for (int w = f; !off_board(w); w += push)
          if (board[w] != EMPTY_SQUARE) {
            // A man in the way costs one more move, which may lose the race.
            steps++;
            t++;
          }
        if (t < 0) {
          st->unstoppable_count[c]++;
          if (steps < st->unstoppable_steps[c]) st->unstoppable_steps[c] = steps;
        }
      }
    }

    if (c == WHITE) {
      // This comes on top of the half share from eval_pawn_proximity, and applies even when the
      // frame skipped that call.
      st->proximity[WHITE] += 2 * proximity_at(kw - p);
      st->proximity[BLACK] += 2 * proximity_at(kb - p);
    } else {
      st->proximity[WHITE] += 2 * proximity_at(p - kw);
      st->proximity[BLACK] += 2 * proximity_at(p - kb);
    }
  }
}

// A side gets the bonus only if the other has no such pawn; with 3 steps left it is 17 * 64 =
// 1088. It must run before the frame copies passed into info.
void eval_unstoppable(ST_EVAL_STATE* st) {
  const int32_t* n = st->unstoppable_count;
  if (n[WHITE] > 0 && n[BLACK] == 0)
    st->passed[WHITE] += (20 - st->unstoppable_steps[WHITE]) * 64;
  else if (n[BLACK] > 0 && n[WHITE] == 0)
    st->passed[BLACK] += (20 - st->unstoppable_steps[BLACK]) * 64;
}
