// Table lengths from the positions that can occur: one more than the largest
// index of such a position is the table's length (at most the length where
// both sides have pawns: those files hold en-passant positions after the rest).
// Legality comes from the engine's attack code, never from the index code.
#include <gtest/gtest.h>

#include <algorithm>

#include "tb_test_board.h"

namespace {

bool pawns_on_both_sides(const TbMaterial& mat) {
  bool p[2] = {false, false};
  for (const auto& m : mat.men) p[m.colour] |= m.type == PAWN;
  return p[0] && p[1];
}

// The largest index over the king pairs kings(mover square, other square)
// accepts, and whether every index was below the length.
template <class Kings>
uint64_t largest_index(int id, int side, Kings&& kings, bool* in_range) {
  const ST_TB_DESC& d = tb_desc[id];
  const TbMaterial mat(d.name);
  uint64_t best = 0;
  bool ok = true;
  for (int k = 0; k < 64; k++)
    for (int o = 0; o < 64; o++) {
      if (!kings(k, o)) continue;
      int sq[2];
      sq[side] = k;
      sq[side ^ 1] = o;
      tb_for_each_position(mat, side, sq, [&](const TbMen& men) {
        uint64_t i = d.index_fn[side](men.sq[0], men.sq[1], TB_NO_EP_SQUARE, 0);
        best = std::max(best, i);
        ok &= i < (uint64_t)d.length[side];
      });
    }
  *in_range = ok;
  return best;
}

void expect_length(int id, int side, uint64_t largest, bool in_range) {
  const ST_TB_DESC& d = tb_desc[id];
  SCOPED_TRACE(std::string(d.name) + (side ? "_b" : "_w"));
  EXPECT_TRUE(in_range);
  if (pawns_on_both_sides(TbMaterial(d.name)))
    EXPECT_LE(largest + 1, (uint64_t)d.length[side]);
  else
    EXPECT_EQ(largest + 1, (uint64_t)d.length[side]);
}

struct TbIndexLengths : ::testing::Test {
  static void SetUpTestSuite() { init_index_tables(); }
};

// Three and four men: every position whose mover's king stands where the frame
// puts it (files a-d with pawns, the a1-d1-d4 triangle without); the others
// are symmetry twins of these (checked by the property tests).
TEST_F(TbIndexLengths, ThreeAndFourMenExhaustive) {
  for (int id = 1; id <= 35; id++)
    for (int side = 0; side < 2; side++) {
      const bool pawns = TbMaterial(tb_desc[id].name).pawns;
      bool in_range;
      uint64_t largest = largest_index(
          id, side,
          [&](int k, int) {
            return id <= 5 || (pawns ? (k & 7) < 4 : (k & 7) < 4 && (k >> 3) <= (k & 7));
          },
          &in_range);
      expect_length(id, side, largest, in_range);
      // The kpkp files hold 25284 en-passant positions after the others.
      if (id == 6) {
        EXPECT_EQ(largest + 1, 3838208u);
      }
    }
}

// Five men: all placements around the last king pairs of both frames (mover's
// king d4 against h8 without pawns; d8 against h8 with pawns, or d1 against
// h1 where the ranked men's frame is flipped), which hold the largest indexes.
TEST_F(TbIndexLengths, FiveMenFromTheLastKingPairs) {
  auto sq = [](const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); };
  const int pairs[3][2] = {{sq("d4"), sq("h8")}, {sq("d8"), sq("h8")}, {sq("d1"), sq("h1")}};
  for (int id = 36; id <= 145; id++)
    for (int side = 0; side < 2; side++) {
      bool in_range;
      uint64_t largest = largest_index(
          id, side,
          [&](int k, int o) {
            for (const auto& p : pairs)
              if (k == p[0] && o == p[1]) return true;
            return false;
          },
          &in_range);
      expect_length(id, side, largest, in_range);
    }
}

}  // namespace
