// Positions of one table's material for the index-function tests: men placed
// on the engine's board (so that legality comes from its own attack code, not
// from the index code) and on the square arrays an index function reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/position.h"
#include "tb_test_men.h"
#include "uci/engine_init.h"

// The men of a table name besides the kings, in name order per colour.
struct TbMaterial {
  struct Man {
    int colour, type;
  };
  std::vector<Man> men;
  bool pawns = false;
  explicit TbMaterial(const std::string& name) {
    int colour = -1;
    for (char ch : name) {
      if (ch == 'k') {
        colour++;
        continue;
      }
      int type = (int)(std::string(" pnbrq").find(ch));
      men.push_back({colour, type});
      pawns |= type == 1;
    }
  }
};

class TbBoard {
 public:
  TbBoard() {
    init_static_tables();
    for (int i = 0; i < 256; i++) {
      int sq = i - 64;
      pos_.squares[i] = (sq >= 0 && sq < 128 && !off_board(sq)) ? EMPTY_SQUARE : OFF_BOARD;
    }
    pos_.reaim();
    build_piece_lists(&pos_);
  }
  static int x88(int sq64) { return (sq64 >> 3) * 16 + (sq64 & 7); }
  bool empty(int sq64) const { return pos_.board[x88(sq64)] == EMPTY_SQUARE; }
  void put(int colour, int type, int sq64) {
    int s = x88(sq64), code = make_piece(colour, type);
    pos_.board[s] = (uint8)code;
    chain_insert_after_head(&pos_, code, s);
    flip_sets(code, s);
    if (type == KING) king_[colour] = s;
  }
  void take(int sq64) {
    int s = x88(sq64);
    chain_unlink(&pos_, s);
    flip_sets(pos_.board[s], s);
    pos_.board[s] = EMPTY_SQUARE;
  }
  // With `side` to move: the other king is not attacked.
  bool other_king_safe(int side) const { return !square_attacked(&pos_, king_[side ^ 1], side); }

 private:
  // The attack tests read the square sets beside the board.
  void flip_sets(int code, int s) {
    const uint64_t bit = square_bit(s);
    pos_.colour_set[piece_colour(code)] ^= bit;
    pos_.type_set[piece_type(code)] ^= bit;
    if (piece_type(code) == PAWN) pos_.pawn_set[piece_colour(code)] ^= bit;
  }

  ST_POSITION pos_;
  int king_[2] = {0, 0};
};

// The square under one of the eight board symmetries: g & 3 selects the
// mirror mask (none, a-h, 1-8, both), g >= 4 reflects in a1-h8 first. Only
// g = 0 and 1 (identity, a-h mirror) keep pawns moving up the board.
inline int tb_board_symmetry(int s, int g) {
  static const int masks[4] = {0, 7, 56, 63};
  int t = g >= 4 ? 8 * (s & 7) + (s >> 3) : s;
  return t ^ masks[g & 3];
}

inline bool tb_kings_adjacent(int a, int b) {
  int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
  return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

// Calls f(men) for every position that can occur of a table's material with
// `side` to move and the kings on k[0] (white) and k[1] (black): men on
// distinct squares, pawns on ranks 2-7, the side not to move not in check.
template <class F>
void tb_for_each_position(const TbMaterial& mat, int side, const int k[2], F&& f) {
  if (tb_kings_adjacent(k[0], k[1])) return;
  TbBoard board;
  TbMen men;
  board.put(0, KING, k[0]);
  board.put(1, KING, k[1]);
  men.put(0, 6, k[0]);
  men.put(1, 6, k[1]);
  int slot[8];
  int next[2][6] = {};
  for (size_t i = 0; i < mat.men.size(); i++) {
    const TbMaterial::Man& m = mat.men[i];
    slot[i] = tb_first_slot(m.type) + next[m.colour][m.type]++;
  }
  const size_t n = mat.men.size();
  auto place = [&](auto&& self, size_t i) -> void {
    if (i == n) {
      if (board.other_king_safe(side)) f(men);
      return;
    }
    const TbMaterial::Man& m = mat.men[i];
    const int lo = m.type == PAWN ? 8 : 0, hi = m.type == PAWN ? 55 : 63;
    for (int s = lo; s <= hi; s++) {
      if (!board.empty(s)) continue;
      board.put(m.colour, m.type, s);
      men.sq[m.colour][slot[i]] = (uint32_t)s;
      self(self, i + 1);
      board.take(s);
    }
  };
  place(place, 0);
}

// A random position that can occur of a table's material with `side` to move;
// with `kings` given, the white and black kings stand there.
template <class Rng>
TbMen tb_random_position(const TbMaterial& mat, int side, Rng& rng, const int* kings = nullptr) {
  for (;;) {
    TbBoard board;
    TbMen men;
    int k[2];
    k[0] = kings ? kings[0] : (int)(rng() % 64);
    k[1] = kings ? kings[1] : (int)(rng() % 64);
    if (tb_kings_adjacent(k[0], k[1])) continue;
    board.put(0, KING, k[0]);
    board.put(1, KING, k[1]);
    men.put(0, 6, k[0]);
    men.put(1, 6, k[1]);
    for (const TbMaterial::Man& m : mat.men) {
      int s;
      do s = m.type == PAWN ? 8 + (int)(rng() % 48) : (int)(rng() % 64);
      while (!board.empty(s));
      board.put(m.colour, m.type, s);
      men.put(m.colour, m.type, s);
    }
    if (board.other_king_safe(side)) return men;
  }
}

// The same men with every square mapped.
template <class Map>
TbMen tb_mapped(const TbMen& men, Map&& map) {
  TbMen out = men;
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 16; i++) out.sq[c][i] = (uint32_t)map((int)men.sq[c][i]);
  return out;
}
