#include "eval/king_safety.h"

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/movegen.h"

const int32_t shelter_weight[7] = {0, 16, 12, 6, 10, 12, 12};

namespace {

// The eight neighbours and the three squares two ranks ahead, for white.
const int zone_offsets[11] = {-17, -16, -15, -1, 1, 15, 16, 17, 31, 32, 33};

// By the king's bit index: its zone (by colour) and the squares the distance
// table reads as next to it: k +- 1, k +- 16 and k +- 17 (k +- 15 is read as
// 15 files away).
uint64_t zone_set[2][64];
uint64_t next_to_king_set[64];

// shelter_value[c][code]: own pawn 4, own knight 1, own bishop 2.
struct ShelterValues {
  uint8 v[2][PIECE_CODE_RANGE];
  constexpr ShelterValues() : v() {
    for (int c = 0; c < 2; c++) {
      v[c][make_piece(c, PAWN)] = 4;
      v[c][make_piece(c, KNIGHT)] = 1;
      v[c][make_piece(c, BISHOP)] = 2;
    }
  }
};
constexpr ShelterValues shelter_value;

// By the king's square seen from its own side, rank 1 first.
const uint8 zone_weight[128] = {
    2,  0,  2,  5,  5,  2,  0,  2,  0,  0,  0,  0,  0,  0,  0,  0,  2,  2,  4,  8,  8,  4,
    2,  2,  0,  0,  0,  0,  0,  0,  0,  0,  7,  10, 12, 12, 12, 12, 10, 7,  0,  0,  0,  0,
    0,  0,  0,  0,  15, 15, 15, 15, 15, 15, 15, 15, 0,  0,  0,  0,  0,  0,  0,  0,  15, 15,
    15, 15, 15, 15, 15, 15, 0,  0,  0,  0,  0,  0,  0,  0,  15, 15, 15, 15, 15, 15, 15, 15,
    0,  0,  0,  0,  0,  0,  0,  0,  15, 15, 15, 15, 15, 15, 15, 15, 0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

constexpr int KING_DANGER_SIZE = 100;
struct KingDanger {
  int32_t v[KING_DANGER_SIZE];
  constexpr KingDanger() : v() {
    const int32_t low[26] = {0,  0,  0,  1,  1,  2,  3,  4,  5,  6,  8,  10, 13,
                             16, 20, 25, 30, 36, 42, 48, 55, 62, 70, 80, 90, 100};
    for (int i = 0; i < 26; i++) v[i] = low[i];
    for (int i = 26; i < KING_DANGER_SIZE; i++) v[i] = i <= 80 ? v[i - 1] + 10 : 650;
  }
};
constexpr KingDanger king_danger;

// By attack flags (pawn 1, knight 2, bishop 4, rook 8, queen 16) and attackers.
const uint8 attack_weight[32][8] = {
    {0, 2, 6, 9, 10, 11, 11, 11},      // 0
    {0, 0, 0, 0, 0, 0, 0, 0},          // 1
    {0, 0, 2, 4, 4, 4, 4, 4},          // 2
    {0, 0, 0, 0, 0, 0, 0, 0},          // 3
    {0, 0, 2, 4, 4, 4, 4, 4},          // 4
    {0, 0, 0, 0, 0, 0, 0, 0},          // 5
    {2, 2, 2, 4, 4, 4, 4, 4},          // 6
    {3, 3, 3, 3, 3, 3, 3, 3},          // 7
    {0, 0, 5, 5, 6, 7, 7, 7},          // 8
    {2, 2, 2, 2, 2, 2, 2, 2},          // 9
    {5, 5, 5, 5, 5, 5, 5, 5},          // 10
    {5, 5, 5, 5, 5, 5, 5, 5},          // 11
    {5, 5, 5, 5, 5, 5, 5, 5},          // 12
    {5, 5, 5, 5, 5, 5, 5, 5},          // 13
    {5, 5, 5, 5, 5, 5, 5, 5},          // 14
    {5, 5, 5, 5, 5, 5, 5, 5},          // 15
    {2, 2, 6, 9, 10, 11, 11, 11},      // 16
    {3, 3, 3, 3, 3, 3, 3, 3},          // 17
    {5, 5, 5, 8, 10, 10, 10, 10},      // 18
    {7, 7, 7, 7, 7, 7, 7, 7},          // 19
    {5, 5, 5, 8, 10, 10, 10, 10},      // 20
    {7, 7, 7, 7, 7, 7, 7, 7},          // 21
    {8, 8, 8, 8, 10, 10, 10, 10},      // 22
    {8, 8, 8, 8, 8, 8, 8, 8},          // 23
    {6, 6, 6, 9, 10, 11, 11, 11},      // 24
    {7, 7, 7, 7, 7, 7, 7, 7},          // 25
    {9, 9, 9, 9, 10, 11, 11, 11},      // 26
    {9, 9, 9, 9, 9, 9, 9, 9},          // 27
    {9, 9, 9, 9, 10, 11, 11, 11},      // 28
    {9, 9, 9, 9, 9, 9, 9, 9},          // 29
    {10, 10, 10, 10, 10, 11, 11, 11},  // 30
    {10, 10, 10, 10, 10, 10, 10, 10},  // 31
};

enum { FLAG_PAWN = 1, FLAG_KNIGHT = 2, FLAG_BISHOP = 4, FLAG_ROOK = 8, FLAG_QUEEN = 16 };

}  // namespace

void init_king_zone_tables() {
  for (int k64 = 0; k64 < 64; k64++) {
    const int k = square_88(k64);
    next_to_king_set[k64] = 0;
    for (int c = 0; c < 2; c++) {
      zone_set[c][k64] = 0;
      for (int z : zone_offsets) {
        const int s = k + (c == WHITE ? z : -z);
        if (s < 0 || off_board(s)) continue;
        zone_set[c][k64] |= square_bit(s);
        if (distance_entry(s - k) == 1) next_to_king_set[k64] |= square_bit(s);
      }
    }
  }
}

void gather_attacks(const ST_POSITION* pos, int c, ST_ATTACK_MAP* map) {
  const uint64_t occupied = pos->colour_set[WHITE] | pos->colour_set[BLACK];
  map->clear();
  map->by_men = pawn_attacks(pos->pawn_set[c], c);
  for (int type = KNIGHT; type <= QUEEN; type++)
    for (int sq = pos->first_of(make_piece(c, type)); sq < 120; sq = pos->next_of(sq))
      map->add(type, sq, piece_attack_set(type, square_64(sq), occupied));
}

int32_t shelter_at(const ST_POSITION* pos, int sq, int c) {
  const int p = pawn_push[c];
  const uint8* T = shelter_value.v[c];
  const uint8* b = pos->board;
  return T[b[sq + 2 * p - 1]] / 2 + T[b[sq + 2 * p + 1]] / 2 + T[b[sq + 2 * p]] / 2 +
         T[b[sq + p - 1]] + T[b[sq + p + 1]] + T[b[sq + p]];
}

int32_t evaluate_king_safety(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o) {
  if (pos->count[c ^ 1][QUEEN] == 0) return 0;
  ST_ATTACK_MAP attacker, defender;
  gather_attacks(pos, c ^ 1, &attacker);
  gather_attacks(pos, c, &defender);
  return king_attack_term(pos, c, shelter, half_open_o, attacker, defender);
}

// Each knight, bishop, rook and queen of the attacker that reaches the
// zone counts once; each of its attacks on a square next to the king counts
// as a hit, and again when no man of c but the king defends that square.
int32_t king_attack_term(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o,
                         const ST_ATTACK_MAP& attacker, const ST_ATTACK_MAP& defender) {
  const int o = c ^ 1;
  if (pos->count[o][QUEEN] == 0) return 0;
  const int k = pos->king_square(c), k64 = square_64(k);
  const uint8* board = pos->board;
  const uint64_t zone = zone_set[c][k64], next_to_king = next_to_king_set[k64];
  const uint64_t undefended_next = next_to_king & ~defender.by_men;
  int attackers = 0, flags = 0, hits = 0, undefended = 0;

  static const int flag_of[7] = {0, FLAG_PAWN, FLAG_KNIGHT, FLAG_BISHOP, FLAG_ROOK, FLAG_QUEEN, 0};
  // A queen or rook counts too when it stands on a file next to the king's
  // or on it, without the attacker's pawns: the files that qualify.
  const int kf = k & 15;
  const unsigned near_files = half_open_o & (7u << kf >> 1);
  // Written without branches on the attacks: which piece reaches the zone
  // is as good as random to the processor.
  for (int i = 0; i < attacker.count; i++) {
    const uint64_t set = attacker.piece[i].set;
    const int type = attacker.piece[i].type;
    hits += popcount_sparse(set & next_to_king);
    undefended += popcount_sparse(set & undefended_next);
    const bool heavy = type == QUEEN || type == ROOK;
    const bool counts =
        (set & zone) != 0 || (heavy && (near_files >> (attacker.piece[i].square & 15) & 1));
    attackers += counts;
    flags |= counts ? flag_of[type] : 0;
  }

  if (hits >= 1) {
    // Enemy pawns close in front of the king: offsets for a white king,
    // negated for a black one.
    const int dir = c == WHITE ? 1 : -1;
    const int enemy_pawn = make_piece(o, PAWN);
    auto test = [&](int s) {
      if (!square_attacked_no_king(pos, s, c)) undefended++;
    };
    auto at = [&](int off) { return board[k + dir * off] == enemy_pawn; };
    if (at(16)) {
      hits += 2;
      test(k + 1);
      test(k - 1);
      flags |= FLAG_PAWN;
    }
    if (at(32)) {
      hits += 2;
      test(k + dir * 17);
      test(k + dir * 15);
      flags |= FLAG_PAWN;
    }
    if (at(31)) {
      hits += 1;
      test(k + dir * 16);
      flags |= FLAG_PAWN;
    }
    if (at(33)) {
      hits += 1;
      test(k + dir * 16);
      flags |= FLAG_PAWN;
    }
    if (at(30)) {
      hits += 1;
      test(k + dir * 15);
      flags |= FLAG_PAWN;
    }
    if (at(34)) {
      hits += 1;
      test(k + dir * 17);
      flags |= FLAG_PAWN;
    }
  }

  int i = zone_weight[k ^ (112 * c)] + 2 * attack_weight[flags][attackers < 7 ? attackers : 7] +
          3 * (hits + undefended) - shelter / 2;
  if (i < 0) i = 0;
  // Heavy attacks on many undefended squares can run past the table.
  if (i >= KING_DANGER_SIZE) i = KING_DANGER_SIZE - 1;
  const int32_t npm = pos->material[o] - 256 * (int32_t)pos->count[o][PAWN];
  return -((npm * king_danger.v[i]) / 4096);
}
