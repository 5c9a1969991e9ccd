// Piece-square table: the mirrored black rows and the chain sum.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/position.h"
#include "core/pst.h"

namespace {

struct PstTables : ::testing::Test {
  static void SetUpTestSuite() {
    init_popcount_and_ranks();
    init_black_pst();
  }
};

int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

TEST_F(PstTables, BlackRowsMirrorWhiteRows) {
  struct Case {
    int code;
    const char* square;
    int want;
  };
  // Values read off the white tables at the mirrored square.
  const Case cases[] = {
      {B_KNIGHT, "g8", -22},  // white knight g1
      {B_KING, "g8", 20},     // white king g1
      {B_PAWN, "d5", 29},     // white pawn d4
      {B_ROOK, "a2", 24},     // white rook a7
      {B_QUEEN, "e8", 8},     // white queen e1
      {B_BISHOP, "b7", 28},   // white bishop b2
      {W_KING, "h2", 8},
      {15, "h2", 1},  // endgame king row is not mirrored: h2 holds 1, h7 holds 4
      {15, "h7", 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pst[c.code][sq(c.square)], c.want) << c.code << " " << c.square;
  for (int t = PAWN; t <= KING; t++)
    for (int s = 0; s < 128; s++) ASSERT_EQ(pst[t + 8][s ^ 0x70], pst[t][s]);
  for (int s = 0; s < 128; s++) {
    EXPECT_EQ(pst[0][s], 0);
    EXPECT_EQ(pst[7][s], 0);
    EXPECT_EQ(pst[8][s], 0);
    if (off_board(s)) {
      for (int code = 0; code < 16; code++) ASSERT_EQ(pst[code][s], 0);
    }
  }
}

TEST_F(PstTables, SumOverChain) {
  struct Case {
    const char* fen;
    int white, black;
  };
  const Case cases[] = {
      // pawns 4+6+10+14+14+10+6+4 = 68, knights -22-22, bishops 12+12, rooks 0+0, queen 8, king 0
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 56, 56},
      // white: king g1 20, knight e5 21; black: king h8 (as h1) 12, pawn a2 (as a7) 10
      {"7k/8/8/4N3/8/8/p7/6K1 b - - 0 1", 41, 22},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
    EXPECT_EQ(pst_sum(&current_position, WHITE), c.white) << c.fen;
    EXPECT_EQ(pst_sum(&current_position, BLACK), c.black) << c.fen;
  }
}

}  // namespace
