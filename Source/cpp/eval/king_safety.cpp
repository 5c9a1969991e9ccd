#include "eval/king_safety.h"

#include "core/attacks.h"
#include "core/movegen.h"

const int32_t shelter_weight[7] = {0, 16, 12, 6, 10, 12, 12};

uint8 king_zone_mark[2][256];
uint8 zone_directions[16][256];

namespace {

// The eight neighbours and the three squares two ranks ahead, for white.
const int zone_offsets[11] = {-17, -16, -15, -1, 1, 15, 16, 17, 31, 32, 33};

struct ST_DIRECTION_STEP {
  int8_t step;
  uint8 rest;  // the mask without its lowest bit
};
ST_DIRECTION_STEP direction_iterator[16][256];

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
  for (int c = 0; c < 2; c++) {
    for (int d = 0; d < 256; d++) king_zone_mark[c][d] = 0;
    for (int z : zone_offsets) king_zone_mark[c][128 + (c == WHITE ? z : -z)] = 1;
  }

  int lowest_bit[256] = {0};
  for (int m = 1; m < 256; m++) {
    int b = 0;
    while (!(m >> b & 1)) b++;
    lowest_bit[m] = b;
  }
  for (int code = 1; code <= 13; code++)
    for (int m = 1; m < 256; m++) {
      direction_iterator[code][m].step = (int8_t)step_vectors[code][lowest_bit[m]];
      direction_iterator[code][m].rest = (uint8)(m & (m - 1));
    }

  // Union over every king square: a bit is set when some king square has a
  // zone square on that ray, so a scan never misses a ray that can reach it.
  for (int code = 0; code < 16; code++)
    for (int d = 0; d < 256; d++) zone_directions[code][d] = 0;
  for (int k = 0; k < 120; k++) {
    for (int a = 0; a < 2; a++) {
      bool zone[128] = {false};
      for (int z : zone_offsets) {
        int s = k + (a == BLACK ? z : -z);  // zone of the other colour's king
        if (s >= 0 && s < 128) zone[s] = true;
      }
      for (int q = 0; q < 120; q++) {
        if (q == k) continue;
        for (int type = PAWN; type <= QUEEN; type++) {
          const int code = make_piece(a, type);
          for (int i = 0; step_vectors[code][i]; i++) {
            const int step = step_vectors[code][i];
            for (int t = q + step; t >= 0 && !off_board(t); t += step) {
              if (zone[t]) zone_directions[code][128 + q - k] |= (uint8)(1 << i);
              if (!slider_kind[code]) break;
            }
          }
        }
      }
    }
  }
}

int32_t shelter_at(const ST_POSITION* pos, int sq, int c) {
  const int p = pawn_push[c];
  const uint8* T = shelter_value.v[c];
  const uint8* b = pos->board;
  return T[b[sq + 2 * p - 1]] / 2 + T[b[sq + 2 * p + 1]] / 2 + T[b[sq + 2 * p]] / 2 +
         T[b[sq + p - 1]] + T[b[sq + p + 1]] + T[b[sq + p]];
}

int32_t evaluate_king_safety(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o) {
  const int o = c ^ 1;
  if (pos->count[o][QUEEN] == 0) return 0;
  const int k = pos->king_square(c);
  const uint8* board = pos->board;
  const uint8* zone = &king_zone_mark[c][128];
  int attackers = 0, flags = 0, hits = 0, undefended = 0;

  auto visit = [&](int s, bool& reached) {
    if (zone[s - k]) reached = true;
    if (distance_entry(s - k) == 1) {
      hits++;
      if (!square_attacked_no_king(pos, s, c)) undefended++;
    }
  };

  static const int order[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
  static const int flag_of[7] = {0, FLAG_PAWN, FLAG_KNIGHT, FLAG_BISHOP, FLAG_ROOK, FLAG_QUEEN, 0};
  for (int type : order) {
    const int code = make_piece(o, type);
    const ST_DIRECTION_STEP* iter = direction_iterator[code];
    for (int q = pos->first_of(code); q < 120; q = pos->next_of(q)) {
      bool reached = false;
      for (int m = zone_directions[code][128 + q - k]; m; m = iter[m].rest) {
        const int step = iter[m].step;
        if (type == KNIGHT) {
          if (board[q + step] != OFF_BOARD) visit(q + step, reached);
          continue;
        }
        int s = q + step;
        while (board[s] == EMPTY_SQUARE) {
          visit(s, reached);
          s += step;
        }
        if (board[s] != OFF_BOARD) visit(s, reached);
      }
      if (reached) {
        attackers++;
        flags |= flag_of[type];
      } else if ((type == QUEEN || type == ROOK) && (half_open_o >> (q & 15) & 1)) {
        const int df = (q & 15) - (k & 15);
        if (df >= -1 && df <= 1) {
          attackers++;
          flags |= flag_of[type];
        }
      }
    }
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
