// Tablebase index scheme: the index-function contract, the fixed symmetry and
// king-pair tables, and the class numbering and king-pair offset tables that
// init_index_tables builds once.
#pragma once
#include <cstdint>
#include <type_traits>

#include "build_config.h"

// Indexes and table lengths: 64 bits (six-man tables pass 2^32), 32 bits in
// the build that knows no table that long.
typedef std::conditional<build::tb_index_32, uint32_t, uint64_t>::type tb_index_t;

// Square arrays handed to an index function: 16 squares 0..63 per colour of
// the table, slots 0-2 pawns, 3-5 knights, 6-8 bishops, 9-11 rooks, 12-14
// queens, 15 the king.
constexpr int TB_SLOT_KING = 15;
constexpr int tb_first_slot(int type) { return (type - 1) * 3; }  // type 1 pawn .. 5 queen

// ep_square is 127 (none) at every call and never read; invert is 1 when the
// colours were exchanged (tables with pawns then flip all ranks).
typedef tb_index_t (*T_TB_INDEX_FN)(const uint32_t first[16], const uint32_t second[16],
                                    uint32_t ep_square, int32_t invert);
constexpr uint32_t TB_NO_EP_SQUARE = 127;

// Piece classes: the squares a man may stand on relative to one king.
enum : int {
  TB_CLASS_PAWN = 0,          // a2-h7 but the king's square
  TB_CLASS_PAWN_NOCHECK = 1,  // and not the two squares a pawn checks it from
  TB_CLASS_KNIGHT = 2,
  TB_CLASS_BISHOP = 3,
  TB_CLASS_ROOK = 4,
  TB_CLASS_QUEEN = 5
};
constexpr int TB_CLASS_COUNT = 6;

// King-pair numbering: variant 0 for tables with pawns, 1 for tables without.
enum : int { TB_KK_PAWNS = 0, TB_KK_NOPAWNS = 1 };
constexpr int TB_KK_PAIRS[2] = {1806, 462};
constexpr int16_t TB_KK_NONE = 4000;

// Fixed tables, built by the compiler.
struct tb_fixed_tables {
  uint32_t invert_flip[2];
  uint32_t file_mirror[64];      // XOR mask that brings the king to files a-d
  uint32_t quadrant_mirror[64];  // XOR mask that brings a square into a1-d4
  uint8_t in_triangle[64];       // a1-d1-d4
  uint8_t file_ge_rank[64];      // on the a1-h8 diagonal or below it
  uint8_t off_diagonal[64];
  uint32_t transpose[64];  // reflection in the a1-h8 diagonal
  // King-pair numbers [mover's king][other king], TB_KK_NONE where undefined.
  int16_t kk_index_pawns[64][64];
  int16_t kk_index_nopawns[64][64];
};

constexpr bool tb_kings_apart(int a, int b) {
  int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
  return df * df > 1 || dr * dr > 1;
}

constexpr tb_fixed_tables tb_make_fixed_tables() {
  tb_fixed_tables t{};
  t.invert_flip[0] = 0;
  t.invert_flip[1] = 56;
  for (int s = 0; s < 64; s++) {
    int file = s & 7, rank = s >> 3;
    t.file_mirror[s] = file >= 4 ? 7 : 0;
    t.quadrant_mirror[s] = (file >= 4 ? 7 : 0) ^ (rank >= 4 ? 56 : 0);
    t.in_triangle[s] = rank <= file && file <= 3;
    t.file_ge_rank[s] = file >= rank;
    t.off_diagonal[s] = file != rank;
    t.transpose[s] = (uint32_t)(8 * file + rank);
  }
  int pawns = 0, nopawns = 0;
  for (int k1 = 0; k1 < 64; k1++)
    for (int k2 = 0; k2 < 64; k2++) {
      t.kk_index_pawns[k1][k2] = t.kk_index_nopawns[k1][k2] = TB_KK_NONE;
      if (!tb_kings_apart(k1, k2)) continue;
      if ((k1 & 7) <= 3) t.kk_index_pawns[k1][k2] = (int16_t)pawns++;
      if (t.in_triangle[k1] && (t.off_diagonal[k1] || t.file_ge_rank[k2]))
        t.kk_index_nopawns[k1][k2] = (int16_t)nopawns++;
    }
  return t;
}

inline constexpr tb_fixed_tables tb_fixed = tb_make_fixed_tables();
inline constexpr const uint32_t (&invert_flip)[2] = tb_fixed.invert_flip;
inline constexpr const uint32_t (&file_mirror)[64] = tb_fixed.file_mirror;
inline constexpr const uint32_t (&quadrant_mirror)[64] = tb_fixed.quadrant_mirror;
inline constexpr const uint8_t (&in_triangle)[64] = tb_fixed.in_triangle;
inline constexpr const uint8_t (&file_ge_rank)[64] = tb_fixed.file_ge_rank;
inline constexpr const uint8_t (&off_diagonal)[64] = tb_fixed.off_diagonal;
inline constexpr const uint32_t (&transpose)[64] = tb_fixed.transpose;
inline constexpr const int16_t (&kk_index_pawns)[64][64] = tb_fixed.kk_index_pawns;
inline constexpr const int16_t (&kk_index_nopawns)[64][64] = tb_fixed.kk_index_nopawns;

// Built tables. square_rank[c][K][s]: the number of square s among the squares
// class c allows relative to king K (255 where not allowed); square_count[c][K]
// how many there are.
extern uint8_t square_rank[TB_CLASS_COUNT][64][64];
extern uint8_t square_count[TB_CLASS_COUNT][64];
// Offsets per king-pair number, [variant][classes]: one class c; a pair of
// classes i >= j in slot 6i + j; a triple i >= j >= k in slot 36i + 6j + k.
// Only the combinations the tables use are built (null elsewhere).
extern uint32_t* kk_offset_1[2][TB_CLASS_COUNT];
extern uint32_t* kk_offset_2[2][TB_CLASS_COUNT * TB_CLASS_COUNT];
extern uint32_t* kk_offset_3[2][TB_CLASS_COUNT * TB_CLASS_COUNT * TB_CLASS_COUNT];

void build_square_ranks(int c, uint8_t rank_table[64][64], uint8_t counts[64]);
void build_pair_offsets(uint32_t* offsets, const int16_t kk_table[64][64], const uint8_t* count_i,
                        const uint8_t (*rank_i)[64], const uint8_t* count_j,
                        const uint8_t (*rank_j)[64]);
void build_triple_offsets(uint32_t* offsets, const int16_t kk_table[64][64], const uint8_t* count_i,
                          const uint8_t (*rank_i)[64], const uint8_t* count_j,
                          const uint8_t (*rank_j)[64], const uint8_t* count_k,
                          const uint8_t (*rank_k)[64]);
// Builds every table above the first time; later calls return at once.
void init_index_tables();

// Allocation that never returns null: on failure it prints the byte count and
// ends the program with exit code 1.
void* tb_malloc(uint64_t bytes);
// That failure: the message with the whole byte count, then exit code 1.
[[noreturn]] void tb_out_of_memory(uint64_t bytes);

constexpr uint64_t tb_comb2(uint64_t n) { return n * (n - 1) / 2; }
constexpr uint64_t tb_comb3(uint64_t n) { return n * (n - 1) * (n - 2) / 6; }
