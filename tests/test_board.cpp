// Static board tables and the piece chains of a set-up position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/position.h"
#include "test_support.h"

namespace {

// Checks the precomputed attack, distance, rank and bit-count tables, then the piece lists and
// totals of a set-up position and the way a position is copied. Expected attack entries come from
// direct_kinds, which works from file and rank differences instead of the table. The table tests
// call ensure_engine_init first; the position tests go through setup_fen, which leaves its result
// in current_position.
int sgn(int v) { return (v > 0) - (v < 0); }

// Which attack kinds reach `to` from `from` on an empty board, derived from
// board geometry alone.
unsigned direct_kinds(int from, int to, int* step) {
  // 0x34 to 0x45 gives df = 1 and dr = 1, so the bits are 1 + 8 + 16 + 64 = 89 and the step is 16
  // + 1 = 17.
  int df = file_of(to) - file_of(from), dr = rank_of(to) - rank_of(from);
  unsigned k = 0;
  *step = 0;
  if (dr == 1 && std::abs(df) == 1) k |= 1;   // white pawn
  if (dr == -1 && std::abs(df) == 1) k |= 2;  // black pawn
  if ((std::abs(df) == 1 && std::abs(dr) == 2) || (std::abs(df) == 2 && std::abs(dr) == 1)) {
    k |= 4;
    *step = to - from;
  }
  if (std::max(std::abs(df), std::abs(dr)) == 1) k |= 8;
  bool diag = std::abs(df) == std::abs(dr) && df != 0;
  bool straight = (df == 0) != (dr == 0);
  if (diag) k |= 16 | 64;
  if (straight) k |= 32 | 64;
  // A knight's jump is neither diagonal nor straight, so this never overwrites the step set above.
  if (diag || straight) *step = sgn(dr) * 16 + sgn(df);
  return k;
}

TEST(BoardTables, AttackTableMatchesGeometryForAllSquarePairs) {
  ensure_engine_init();
  for (int f = 0; f < 128; f++) {
    if (off_board(f)) continue;
    for (int t = 0; t < 128; t++) {
      if (off_board(t) || t == f) continue;
      int step;
      unsigned want = direct_kinds(f, t, &step);
      // The entry depends on from minus to alone, so many square pairs read the same one and it
      // has to suit them all.
      const ST_ATTACK_ENTRY& e = attack_entry(f - t);
      ASSERT_EQ(want, (unsigned)e.kind) << "from " << f << " to " << t;
      if (want) {
        ASSERT_EQ(step, e.step) << "from " << f << " to " << t;
      }
    }
  }
}

TEST(BoardTables, PawnOnE4AttackingF5) {
  ensure_engine_init();
  const ST_ATTACK_ENTRY& e = attack_entry(0x34 - 0x45);  // -17
  EXPECT_TRUE(e.kind & 1);
  EXPECT_FALSE(e.kind & 2);
  EXPECT_TRUE(e.kind & 8);
  EXPECT_TRUE(e.kind & 16);
  EXPECT_TRUE(e.kind & 64);
  EXPECT_EQ(17, e.step);
}

TEST(BoardTables, DistanceTableKeepsItsOffBoardEntries) {
  ensure_engine_init();
  for (int d : {-1, 1, -16, 16, -17, 17}) EXPECT_EQ(1, distance_entry(d)) << d;
  // The +-15 entries are last written by pairs with an off-board square.
  EXPECT_EQ(15, distance_entry(15));
  EXPECT_EQ(15, distance_entry(-15));
  EXPECT_EQ(0, distance_entry(0));
  // 0x77 is a1 to h8: seven files and seven ranks, so seven king moves.
  EXPECT_EQ(7, distance_entry(0x77));
}

TEST(BoardTables, RelativeRankAndPopcount) {
  ensure_engine_init();
  EXPECT_EQ(0, relative_rank[0][0x04]);
  EXPECT_EQ(7, relative_rank[1][0x04]);
  EXPECT_EQ(6, relative_rank[1][0x14]);
  EXPECT_EQ(6, relative_rank[0][0x64]);
  EXPECT_EQ(8, popcount8[255]);
  EXPECT_EQ(4, popcount8[0xa5]);
}

std::vector<int> chain_of(const ST_POSITION& p, int colour) {
  std::vector<int> out;
  // One chain runs from the king through the list heads of the other types; values of 120 and
  // above are heads and are left out.
  for (int n = p.link[list_head(make_piece(colour, KING))][1]; n != PIECE_LIST_END;
       n = p.link[n][1])
    if (n < 120) out.push_back(n);
  return out;
}

TEST(BoardTables, StartPositionChainOrder) {
  setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const ST_POSITION& p = current_position;
  // King, queen, rooks h then a, bishops f then c, knights g then b, pawns h down to a.
  std::vector<int> white = {0x04, 0x03, 0x07, 0x00, 0x05, 0x02, 0x06, 0x01,
                            0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x10};
  EXPECT_EQ(white, chain_of(p, WHITE));
  std::vector<int> black;
  for (int sq : white) black.push_back(sq ^ 0x70);
  EXPECT_EQ(black, chain_of(p, BLACK));
  EXPECT_EQ(0x04, p.king_square(WHITE));
  EXPECT_EQ(0x74, p.king_square(BLACK));
  for (int c = 0; c < 2; c++) {
    // The pointer starts inside the array, so files -1 and 8 can be read and are empty; neighbours
    // of the edge files need no special case.
    EXPECT_EQ(0, p.pawn_files_ptr[c][-1]);
    EXPECT_EQ(0, p.pawn_files_ptr[c][8]);
    // A file's entry has one bit per rank: 1 << 1 = 2 for White's pawns, 1 << 6 = 64 for Black's.
    for (int f = 0; f < 8; f++) EXPECT_EQ(c == 0 ? 2 : 64, p.pawn_files_ptr[c][f]);
  }
  EXPECT_EQ(8u, p.count[WHITE][PAWN]);
  EXPECT_EQ(2u, p.count[BLACK][KNIGHT]);
  EXPECT_EQ(0u, p.count[BLACK][KING]);
  EXPECT_EQ(8 * 256 + 2 * build::knight_value + 2 * build::bishop_value + 2 * 1280 + 2560,
            p.material[WHITE]);
}

TEST(BoardTables, CopyIsIndependentOfItsSource) {
  setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ST_POSITION copy = current_position;
  // board and pawn_files_ptr point into the position itself, so a copy must aim them at its own
  // arrays; otherwise the writes below would change current_position.
  EXPECT_EQ(&copy.squares[64], copy.board);
  EXPECT_EQ(&copy.pawn_files[0][4], copy.pawn_files_ptr[0]);
  EXPECT_EQ(&copy.pawn_files[1][4], copy.pawn_files_ptr[1]);
  copy.board[0x14] = EMPTY_SQUARE;
  copy.pawn_files_ptr[WHITE][4] = 0;
  EXPECT_EQ(W_PAWN, current_position.board[0x14]);
  EXPECT_EQ(2, current_position.pawn_files_ptr[WHITE][4]);
  ST_POSITION assigned;
  assigned = current_position;
  EXPECT_EQ(&assigned.squares[64], assigned.board);
}

}  // namespace
