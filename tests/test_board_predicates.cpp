// Move and pawn predicates: the king-safety test of a move (every program),
// and the predicates that the revision 12 program carries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/attacks.h"
#include "core/board_predicates.h"
#include "core/fen.h"
#include "core/position_check.h"
#include "test_support.h"

namespace {

// Every piece list in order, heads included.
std::vector<int> chains(const ST_POSITION* pos) {
  std::vector<int> out;
  for (int colour = WHITE; colour <= BLACK; colour++)
    for (int s = list_head(make_piece(colour, KING)); s != PIECE_LIST_END; s = pos->next_of(s)) {
      out.push_back(s);
      if (out.size() > 64) break;
    }
  return out;
}

T_MOVE move_in(const char* fen, const char* text) {
  bool ok = false;
  setup_fen(fen, &ok);
  EXPECT_TRUE(ok) << fen;
  T_MOVE m = parse_move_text(text);
  EXPECT_NE(m, 0u) << fen << " " << text;
  return m;
}

TEST(BoardPredicates, MoveLeavesKingSafe) {
  struct Case {
    const char* fen;
    const char* move;
    bool safe;
  };
  const Case cases[] = {
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},  // pinned knight
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},   // along the pin
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d1", false},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f2", true},
      // en passant takes both pawns off the fifth rank
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", "b5c6", false},
  };
  for (const Case& c : cases) {
    T_MOVE m = move_in(c.fen, c.move);
    const ST_POSITION before = current_position;
    EXPECT_EQ(move_leaves_king_safe(&current_position, m), c.safe) << c.fen << " " << c.move;
    EXPECT_EQ(std::memcmp(before.squares, current_position.squares, sizeof before.squares), 0);
    EXPECT_EQ(chains(&before), chains(&current_position));
    EXPECT_EQ(before.key, current_position.key);
    EXPECT_EQ(before.side, current_position.side);
    EXPECT_EQ(before.game_ply, current_position.game_ply);
    EXPECT_STREQ(position_check(&current_position), "");
  }
}

#if defined(ZEMBA_REV12_EXTRAS)

int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

TEST(BoardPredicates, MoveResetsFifty) {
  struct Case {
    const char* fen;
    const char* move;
    bool resets;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", true},
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", true},  // en passant
      {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3d5", true},
      {"4k3/p7/8/8/8/8/8/R3K3 w Q - 0 1", "a1a7", true},
      {"4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", "c3e4", false},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},  // castling
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(move_resets_fifty(move_in(c.fen, c.move)), c.resets) << c.fen << " " << c.move;
}

TEST(BoardPredicates, CountPieces) {
  bool ok = false;
  setup_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &ok);
  ASSERT_TRUE(ok);
  const ST_POSITION* p = &current_position;
  const uint32_t start[7] = {0, 8, 2, 2, 2, 1, 1};
  for (int c = WHITE; c <= BLACK; c++)
    for (int t = PAWN; t <= KING; t++) EXPECT_EQ(count_pieces(p, c, t), start[t]) << c << t;

  setup_fen("k7/8/8/8/8/2QQ4/8/3K3q w - - 0 1", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(count_pieces(p, WHITE, QUEEN), 2u);
  EXPECT_EQ(count_pieces(p, BLACK, QUEEN), 1u);
  EXPECT_EQ(count_pieces(p, WHITE, KING), 1u);
  EXPECT_EQ(count_pieces(p, BLACK, PAWN), 0u);
  EXPECT_EQ(count_pieces(p, WHITE, ROOK), 0u);
  for (int t = PAWN; t <= QUEEN; t++) EXPECT_EQ(count_pieces(p, WHITE, t), p->count[WHITE][t]);
}

TEST(BoardPredicates, PawnShape) {
  bool ok = false;
  // White: a2, c2, e2, e4, h3. Black: b7, e7, e5, g6.
  setup_fen("4k3/1p2p3/6p1/4p3/4P3/7P/P1P1P3/4K3 w - - 0 1", &ok);
  ASSERT_TRUE(ok);
  const ST_POSITION* p = &current_position;
  struct Case {
    const char* square;
    int colour;
    bool isolated, behind;
  };
  const Case cases[] = {
      {"a2", WHITE, true, false},  // an edge file has the b-file only
      {"c2", WHITE, true, false}, {"e4", WHITE, true, true},
      {"e2", WHITE, true, false}, {"h3", WHITE, true, false},
      {"b7", BLACK, true, false}, {"e5", BLACK, true, true},  // black: e7 stands behind e5
      {"e7", BLACK, true, false}, {"g6", BLACK, true, false},
      {"e3", WHITE, true, true},  // any square of a file with pawns
      {"e6", BLACK, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pawn_is_isolated(p, sq(c.square), c.colour), c.isolated) << c.square;
    EXPECT_EQ(pawn_has_own_pawn_behind(p, sq(c.square), c.colour), c.behind) << c.square;
  }
  // Neighbours: a pawn on b3 joins a2 and c2; f6 joins e7 and g6.
  setup_fen("4k3/1p2p3/5pp1/4p3/4P3/1P5P/P1P1P3/4K3 w - - 0 1", &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(pawn_is_isolated(p, sq("a2"), WHITE));
  EXPECT_FALSE(pawn_is_isolated(p, sq("c2"), WHITE));
  EXPECT_TRUE(pawn_is_isolated(p, sq("h3"), WHITE));
  EXPECT_FALSE(pawn_is_isolated(p, sq("e7"), BLACK));
  EXPECT_FALSE(pawn_is_isolated(p, sq("g6"), BLACK));
  EXPECT_TRUE(pawn_is_isolated(p, sq("b7"), BLACK));
  // The other colour's pawns count for nothing.
  EXPECT_TRUE(pawn_has_own_pawn_behind(p, sq("c3"), WHITE));
  EXPECT_FALSE(pawn_has_own_pawn_behind(p, sq("c3"), BLACK));
}

#endif

}  // namespace
