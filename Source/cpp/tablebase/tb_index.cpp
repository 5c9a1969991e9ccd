/*
 * Builds the lookup tables that the index functions read, and supplies an allocator that ends the
 * program when memory runs out. The squares each piece class allows around a king are numbered
 * first; their counts then give the size of each king pair's block of positions, and running sums
 * of those sizes become the offsets. The index routine adds its ranked digits to such an offset,
 * so square order and slot numbering must agree with it.
 */
#include "tablebase/tb_index.h"

#include <cstdio>
#include <cstdlib>

uint8_t square_rank[TB_CLASS_COUNT][64][64];
uint8_t square_count[TB_CLASS_COUNT][64];
uint32_t* kk_offset_1[2][TB_CLASS_COUNT];
uint32_t* kk_offset_2[2][TB_CLASS_COUNT * TB_CLASS_COUNT];
uint32_t* kk_offset_3[2][TB_CLASS_COUNT * TB_CLASS_COUNT * TB_CLASS_COUNT];

void tb_out_of_memory(uint64_t bytes) {
  std::printf("*** No se pueden reservar %llu bytes de memoria\n", (unsigned long long)bytes);
  // _Exit need not flush stdio buffers, so the message could be lost without this.
  std::fflush(stdout);
  std::_Exit(1);
}

void* tb_malloc(uint64_t bytes) {
  void* p = bytes <= SIZE_MAX ? std::malloc((size_t)bytes) : nullptr;
  if (!p) tb_out_of_memory(bytes);
  return p;
}

namespace {

// Whether class c excludes square s (besides the king's own square) relative to king k.
bool class_excludes(int c, int k, int s) {
  int df = (s & 7) - (k & 7), dr = (s >> 3) - (k >> 3);
  int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
  switch (c) {
    case TB_CLASS_PAWN_NOCHECK:
      // The file tests stop wraparound: without them a pawn on a2 (8) would seem to check h2 (15).
      // A king on e4 (28) excludes d3 (19) and f3 (21).
      return ((s & 7) > 0 && s + 7 == k) || ((s & 7) < 7 && s + 9 == k);
    case TB_CLASS_KNIGHT:
      return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case TB_CLASS_BISHOP:
      return adf == 1 && adr == 1;
    case TB_CLASS_ROOK:
      return adf + adr == 1;
    case TB_CLASS_QUEEN:
      return adf <= 1 && adr <= 1;
    default:
      return false;
  }
}

// Squares class c allows relative to k2, less k1 when it is one of them.
uint64_t class_range(const uint8_t* count, const uint8_t (*rank)[64], int k1, int k2) {
  // Rook class, k2 on a1: 64 squares less a1, a2 and b1 leave 61; with k1 on c1, an allowed
  // square, 60 remain.
  return count[k2] - (rank[k2][k1] != 255);
}

// Each numbered king pair starts where the previous one's block ended, the first at 0. Undefined
// pairs take no space.
template <typename PerPair>
void build_offsets(uint32_t* offsets, const int16_t kk_table[64][64], PerPair per_pair) {
  uint64_t sum = 0;
  for (int k1 = 0; k1 < 64; k1++)
    for (int k2 = 0; k2 < 64; k2++) {
      int n = kk_table[k1][k2];
      if (n == TB_KK_NONE) continue;
      offsets[n] = (uint32_t)sum;
      sum += per_pair(k1, k2);
    }
}

uint32_t* new_offsets(int variant) {
  return (uint32_t*)tb_malloc(sizeof(uint32_t) * TB_KK_PAIRS[variant]);
}

bool built = false;

}  // namespace

void build_square_ranks(int c, uint8_t rank_table[64][64], uint8_t counts[64]) {
  for (int k = 0; k < 64; k++)
    for (int s = 0; s < 64; s++) rank_table[k][s] = 255;
  int lo = c <= TB_CLASS_PAWN_NOCHECK ? 8 : 0, hi = c <= TB_CLASS_PAWN_NOCHECK ? 55 : 63;
  for (int k = 0; k < 64; k++) {
    int n = 0;
    // Numbers must rise with the square: the index routine closes the gap left by the mover's king
    // by subtracting 1 from men on higher squares.
    for (int s = lo; s <= hi; s++)
      if (s != k && !class_excludes(c, k, s)) rank_table[k][s] = (uint8_t)n++;
    counts[k] = (uint8_t)n;
  }
}

void build_pair_offsets(uint32_t* offsets, const int16_t kk_table[64][64], const uint8_t* count_i,
                        const uint8_t (*rank_i)[64], const uint8_t* count_j,
                        const uint8_t (*rank_j)[64]) {
  // Like classes are recognised by pointer, so callers must pass the same count array for both.
  // Like men are interchangeable: 60 squares give 1770 placements, not 3600.
  const bool like = count_i == count_j;
  build_offsets(offsets, kk_table, [&](int k1, int k2) {
    uint64_t ri = class_range(count_i, rank_i, k1, k2);
    return like ? tb_comb2(ri) : ri * class_range(count_j, rank_j, k1, k2);
  });
}

void build_triple_offsets(uint32_t* offsets, const int16_t kk_table[64][64], const uint8_t* count_i,
                          const uint8_t (*rank_i)[64], const uint8_t* count_j,
                          const uint8_t (*rank_j)[64], const uint8_t* count_k,
                          const uint8_t (*rank_k)[64]) {
  // Classes arrive in descending order, so equal outer classes imply an equal middle one and need
  // no test.
  const bool ij = count_i == count_j, jk = count_j == count_k;
  build_offsets(offsets, kk_table, [&](int k1, int k2) {
    uint64_t ri = class_range(count_i, rank_i, k1, k2);
    uint64_t rj = class_range(count_j, rank_j, k1, k2);
    uint64_t rk = class_range(count_k, rank_k, k1, k2);
    if (ij && jk) return tb_comb3(ri);
    if (ij) return tb_comb2(ri) * rk;
    if (jk) return ri * tb_comb2(rj);
    return ri * rj * rk;
  });
}

void init_index_tables() {
  if (built) return;
  built = true;
  // Must precede the offsets, which are summed from these counts.
  for (int c = 0; c < TB_CLASS_COUNT; c++) build_square_ranks(c, square_rank[c], square_count[c]);
  const int16_t(*kk[2])[64] = {kk_index_pawns, kk_index_nopawns};
  for (int i = 0; i < TB_CLASS_COUNT; i++) {
    // Class 0 combines only with itself; the pawnless tables use classes 2-5.
    const int low = i > 0 ? 1 : 0;
    const int variants = i >= TB_CLASS_KNIGHT ? 2 : 1;
    for (int v = 0; v < variants; v++) {
      uint32_t* o = kk_offset_1[v][i] = new_offsets(v);
      build_offsets(o, kk[v], [&](int k1, int k2) {
        return class_range(square_count[i], square_rank[i], k1, k2);
      });
    }
    for (int j = low; j <= i; j++) {
      for (int v = 0; v < (j >= TB_CLASS_KNIGHT ? 2 : 1); v++) {
        uint32_t* o = kk_offset_2[v][6 * i + j] = new_offsets(v);
        build_pair_offsets(o, kk[v], square_count[i], square_rank[i], square_count[j],
                           square_rank[j]);
      }
      for (int k = low; k <= j; k++)
        for (int v = 0; v < (k >= TB_CLASS_KNIGHT ? 2 : 1); v++) {
          // The slot has to equal tb_make_rule's offset_slot: queen, rook and pawn give 36 * 5 + 6
          // * 4 + 1 = 205.
          uint32_t* o = kk_offset_3[v][36 * i + 6 * j + k] = new_offsets(v);
          build_triple_offsets(o, kk[v], square_count[i], square_rank[i], square_count[j],
                               square_rank[j], square_count[k], square_rank[k]);
        }
    }
  }
}
