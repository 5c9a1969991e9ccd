// The FEN reader: accepted and rejected texts, the castling, en-passant and
// fifty-move fields, and that a rejected text leaves the position alone.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fen.h"
#include "core/position.h"
#include "core/position_check.h"
#include "test_support.h"
#include "uci/uci.h"

namespace {

constexpr const char* ERR = "Error FEN\n";

struct FenCase {
  const char* fen;
  bool error;
  uint32_t castle_lost;
  uint32_t ep_square;
  uint32_t fifty;
  uint32_t side;
};

const FenCase cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0", false, 0, 0, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 0, 0, 0, WHITE},
    // Ends right after the side to move, as the bench positions do.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", false, 15, 0, 0, BLACK},
    // A letter given twice takes its right back.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKQkq - 0 1", false, 1, 0, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", false, 0, 0, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1", false, 0, 0, 0, BLACK},
    // Half-move clock read; full-move number ignored.
    {"4k3/8/8/8/8/8/8/4K3 b - - 37 80", false, 15, 0, 37, BLACK},
    // Rights the placement cannot honour are dropped: no a1 rook, no h8 rook.
    {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", false, 2 | 4, 0, 0, WHITE},
    // Rights of a king off its home square are dropped.
    {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", false, 1 | 2, 0, 0, WHITE},
    // Shredder letters with the kings on g1/g8 and rooks on b and h.
    {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", false, 0, 0, 0, WHITE},
    // En passant kept only behind a pawn that just made its double step.
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", false, 0, 0x53, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false, 0, 0x24, 0, BLACK},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", false, 0, 0, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", false, 0, 0, 0, WHITE},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 5", false, 0, 0, 5, WHITE},
    // Errors.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", true, 0, 0, 0, 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 0 1", true, 0, 0, 0, 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", true, 0, 0, 0, 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, 0, 0, 0, 0},
    {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true, 0, 0, 0, 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - - 0 1", true, 0, 0, 0, 0},
    {"rnbqkbnrp/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true, 0, 0, 0, 0},
    {"8/8/8/8/8/8/8/8/K6k w - - 0 1", true, 0, 0, 0, 0},          // ninth rank: below rank 1
    {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", true, 0, 0, 0, 0},         // pawn on the eighth rank
    {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", true, 0, 0, 0, 0},         // pawn on the first rank
    {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", true, 0, 0, 0, 0},  // nine pawns
    {"4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/NNNNK3 w - - 0 1", true, 0, 0, 0, 0},  // too many men
    {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", true, 0, 0, 0, 0},  // side not to move is in check
};

TEST(Fen, CaseTable) {
  ensure_engine_init();
  for (const FenCase& c : cases) {
    SCOPED_TRACE(c.fen);
    setup_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    bool ok;
    std::string out = setup_fen(c.fen, &ok);
    EXPECT_EQ(c.error ? ERR : "", out);
    EXPECT_EQ(!c.error, ok);
    if (c.error) continue;
    EXPECT_EQ(c.castle_lost, current_position.castle_lost);
    EXPECT_EQ(c.ep_square, current_position.ep_square);
    EXPECT_EQ(c.fifty, current_position.fifty);
    EXPECT_EQ(c.side, current_position.side);
    EXPECT_EQ(c.side ^ 1, current_position.xside);
    EXPECT_EQ(1u, current_position.last_move);
    EXPECT_EQ(0u, current_position.game_ply);
    EXPECT_STREQ("", position_check(&current_position));
  }
}

TEST(Fen, CastlingGlobals) {
  setup_fen("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1");
  EXPECT_EQ(6u, castle_king_file);
  EXPECT_EQ(7u, castle_rook_file_kingside);
  EXPECT_EQ(1u, castle_rook_file_queenside);
  setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0");
  EXPECT_EQ(4u, castle_king_file);
  EXPECT_EQ(7u, castle_rook_file_kingside);
  EXPECT_EQ(0u, castle_rook_file_queenside);
}

TEST(Fen, RejectedTextLeavesPreviousPositionAndGlobals) {
  setup_fen("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1");
  setup_fen("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1");
  ST_POSITION before = current_position;
  for (const char* bad : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
                          "4k3/8/8/8/8/8/8/4K2r b KQkq - 0 1", "8/8/8/8 w"}) {
    EXPECT_EQ(ERR, setup_fen(bad));
    EXPECT_EQ(0, std::memcmp(before.squares, current_position.squares, sizeof before.squares));
    EXPECT_EQ(before.key, current_position.key);
    EXPECT_EQ(before.castle_lost, current_position.castle_lost);
    EXPECT_EQ(6u, castle_king_file);
    EXPECT_EQ(1u, castle_rook_file_queenside);
  }
}

// The bench positions set up without error, with the rights their castling
// fields grant where king and rook stand at home (entry 20 names "q" with no
// rook on a8, so that right is dropped).
TEST(Fen, BenchPositionsSetUp) {
  int n = 0;
  for (const ST_BENCH_POSITION* b = bench_positions; b->position; b++, n++) {
    SCOPED_TRACE(b->position);
    ASSERT_EQ(0, std::strncmp(b->position, "fen ", 4));
    EXPECT_EQ("", setup_fen(b->position + 4));
    uint32_t want = 15;
    if (n == 0) want = 0;
    if (n == 9 || n == 13) want = 1 | 2;  // "kq"
    if (n == 15) want = 4 | 8;            // "KQ"
    EXPECT_EQ(want, current_position.castle_lost);
    EXPECT_EQ(0u, current_position.ep_square);
    EXPECT_EQ(0u, current_position.fifty);
  }
  EXPECT_EQ(35, n);
}

}  // namespace
