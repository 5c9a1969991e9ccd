// Sets of squares as 64-bit words (bit rank * 8 + file) and the attack sets
// of the pieces, beside the 0x88 board: the evaluation counts mobility and
// attacks on the king's zone with a few word operations instead of walking
// every ray square by square.
#pragma once
#include <cstdint>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "core/types.h"

inline uint64_t square_bit(int sq88) { return 1ull << square_64(sq88); }
// The 0x88 square of a bit index.
constexpr inline int square_88(int s64) { return s64 + (s64 & ~7); }

constexpr uint64_t FILE_A_SET = 0x0101010101010101ull;
constexpr uint64_t FILE_H_SET = FILE_A_SET << 7;

inline int popcount64(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return (int)((x * 0x0101010101010101ull) >> 56);
#endif
}

// Bits of sparse sets, counted one at a time.
inline int popcount_sparse(uint64_t x) {
  int n = 0;
  for (; x; x &= x - 1) n++;
  return n;
}

// The index of the lowest bit of a non-empty set.
inline int lowest_bit(uint64_t x) {
#if defined(_MSC_VER)
  unsigned long i;
  _BitScanForward64(&i, x);
  return (int)i;
#else
  return __builtin_ctzll(x);
#endif
}

// The index of the highest bit of a non-empty set.
inline int highest_bit(uint64_t x) {
#if defined(_MSC_VER)
  unsigned long i;
  _BitScanReverse64(&i, x);
  return (int)i;
#else
  return 63 - __builtin_clzll(x);
#endif
}

inline uint64_t byte_swap64(uint64_t x) {
#if defined(_MSC_VER)
  return _byteswap_uint64(x);
#else
  return __builtin_bswap64(x);
#endif
}

// Lines through each square (the square itself left out), the knight's and
// the king's targets, and the attacks along a rank by the rank's occupancy.
struct ST_BITBOARD_TABLES {
  uint64_t file[64], diagonal[64], anti_diagonal[64];
  uint64_t knight[64], king[64];
  uint8 rank_attacks[8][64];  // by file and the occupancy of files b to g

  constexpr ST_BITBOARD_TABLES()
      : file(), diagonal(), anti_diagonal(), knight(), king(), rank_attacks() {
    for (int s = 0; s < 64; s++) {
      const int r = s >> 3, f = s & 7;
      for (int t = 0; t < 64; t++) {
        if (t == s) continue;
        const int tr = t >> 3, tf = t & 7;
        const uint64_t bit = 1ull << t;
        if (tf == f) file[s] |= bit;
        if (tr - r == tf - f) diagonal[s] |= bit;
        if (tr - r == f - tf) anti_diagonal[s] |= bit;
        const int dr = tr > r ? tr - r : r - tr, df = tf > f ? tf - f : f - tf;
        if ((dr == 1 && df == 2) || (dr == 2 && df == 1)) knight[s] |= bit;
        if (dr <= 1 && df <= 1) king[s] |= bit;
      }
    }
    for (int f = 0; f < 8; f++)
      for (int inner = 0; inner < 64; inner++) {
        const int occ = inner << 1;
        int a = 0;
        for (int t = f + 1; t < 8; t++) {
          a |= 1 << t;
          if (occ >> t & 1) break;
        }
        for (int t = f - 1; t >= 0; t--) {
          a |= 1 << t;
          if (occ >> t & 1) break;
        }
        rank_attacks[f][inner] = (uint8)a;
      }
  }
};
inline constexpr ST_BITBOARD_TABLES bitboard_tables;

// Squares of `line` (through s, s left out) reached from s up to and
// including the first occupied square each way: a line holds one square per
// rank, so flipping the ranks turns the downward search into an upward one.
inline uint64_t line_attacks(uint64_t occupied, uint64_t line, uint64_t s_bit) {
  uint64_t up = occupied & line;
  uint64_t down = byte_swap64(up);
  up -= s_bit;
  down -= byte_swap64(s_bit);
  return (up ^ byte_swap64(down)) & line;
}

inline uint64_t rank_attacks(uint64_t occupied, int s) {
  const int shift = s & 56;
  const int inner = (int)(occupied >> (shift + 1)) & 63;
  return (uint64_t)bitboard_tables.rank_attacks[s & 7][inner] << shift;
}

inline uint64_t bishop_attacks(uint64_t occupied, int s) {
  const uint64_t bit = 1ull << s;
  return line_attacks(occupied, bitboard_tables.diagonal[s], bit) |
         line_attacks(occupied, bitboard_tables.anti_diagonal[s], bit);
}

inline uint64_t rook_attacks(uint64_t occupied, int s) {
  return line_attacks(occupied, bitboard_tables.file[s], 1ull << s) | rank_attacks(occupied, s);
}

// Squares that the pawns of `colour` in `pawns` attack.
inline uint64_t pawn_attacks(uint64_t pawns, int colour) {
  return colour == WHITE ? ((pawns & ~FILE_A_SET) << 7) | ((pawns & ~FILE_H_SET) << 9)
                         : ((pawns & ~FILE_A_SET) >> 9) | ((pawns & ~FILE_H_SET) >> 7);
}

// Squares that a knight, bishop, rook, queen or king on s attacks.
inline uint64_t piece_attack_set(int type, int s, uint64_t occupied) {
  switch (type) {
    case KNIGHT:
      return bitboard_tables.knight[s];
    case BISHOP:
      return bishop_attacks(occupied, s);
    case ROOK:
      return rook_attacks(occupied, s);
    case QUEEN:
      return bishop_attacks(occupied, s) | rook_attacks(occupied, s);
    default:
      return bitboard_tables.king[s];
  }
}
