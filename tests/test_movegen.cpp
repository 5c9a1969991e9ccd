// Move generation order, make/unmake bookkeeping, attack and check tests.
// Counts and legality are covered by the perft runs (tests/perft.cmake); these
// cases pin the orders, the blind spots and the record fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/position_check.h"
#include "core/pst.h"
#include "uci/engine_init.h"

namespace {

int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

std::string text(T_MOVE m) {
  std::string t;
  t += (char)('a' + file_of(move_from(m)));
  t += (char)('1' + rank_of(move_from(m)));
  t += (char)('a' + file_of(move_to(m)));
  t += (char)('1' + rank_of(move_to(m)));
  if (move_promotion(m)) t += " pnbrqk"[move_promotion(m)];
  return t;
}

using Gen = ST_MOVE_ENTRY* (*)(ST_POSITION*, ST_MOVE_ENTRY*);

std::vector<std::string> moves_of(Gen gen, int only_piece = 0) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = gen(&current_position, list);
  std::vector<std::string> out;
  for (ST_MOVE_ENTRY* e = list; e < end; e++)
    if (!only_piece || move_piece(e->move) == only_piece) out.push_back(text(e->move));
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& m : v) s += (s.empty() ? "" : " ") + m;
  return s;
}

bool contains(const std::vector<std::string>& v, const std::string& m) {
  for (const auto& x : v)
    if (x == m) return true;
  return false;
}

T_MOVE find_move(const char* t) {
  T_MOVE m = parse_move_text(t);
  EXPECT_NE(m, 0u) << t;
  return m;
}

struct MoveGen : ::testing::Test {
  static void SetUpTestSuite() { init_static_tables(); }
  void set(const char* fen) { ASSERT_TRUE(set_position_from_fen(fen)) << fen; }
};

TEST_F(MoveGen, GoldenOrders) {
  struct Case {
    const char* fen;
    Gen gen;
    int piece;
    const char* want;
  };
  const Case cases[] = {
      // Knights g1 before b1, then pawns h2 down to a2, single push before double.
      {START_FEN, generate_moves, 0,
       "g1h3 g1f3 b1c3 b1a3 h2h3 h2h4 g2g3 g2g4 f2f3 f2f4 e2e3 e2e4 d2d3 d2d4 c2c3 c2c4 b2b3 b2b4 "
       "a2a3 a2a4"},
      // Black after 1. e4: the black lists also run from the h-file side.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", generate_moves, 0,
       "g8f6 g8h6 b8a6 b8c6 h7h6 h7h5 g7g6 g7g5 f7f6 f7f5 e7e6 e7e5 d7d6 d7d5 c7c6 c7c5 b7b6 b7b5 "
       "a7a6 a7a5"},
      // Promotion push first, then the captures on d8, then on f8, each as Q R B N.
      {"3r1n1k/4P3/8/8/8/8/8/K7 w - - 0 1", generate_moves, PAWN,
       "e7e8q e7e8r e7e8b e7e8n e7d8q e7d8r e7d8b e7d8n e7f8q e7f8r e7f8b e7f8n"},
      {"3r1n1k/4P3/8/8/8/8/8/K7 w - - 0 1", generate_captures, 0, "e7e8q e7d8q e7f8q"},
      // Captures: pawns, knights, bishops, rooks, queens, king, then en passant.
      {"4k3/8/8/2pPp3/1q1r1n2/2P1B3/3Q4/7K w - c6 0 1", generate_captures, 0,
       "c3b4 c3d4 e3f4 e3d4 d2d4 d5c6"},
      // Each piece's captures in its step order: a knight's from the highest
      // target down; a queen's diagonals north-east, north-west, south-east,
      // south-west (a7 lies above e5, c3 above g1), then its straight lines.
      {"4k3/8/5p2/2p5/4N3/6p1/3p4/4K3 w - - 0 1", generate_captures, 0, "e4f6 e4c5 e4g3 e4d2 e1d2"},
      {"3r4/n7/7k/4p3/p2Q3b/2p5/7K/3b2r1 w - - 0 1", generate_captures, 0,
       "d4e5 d4a7 d4g1 d4c3 d4d8 d4h4 d4a4 d4d1 h2g1"},
      // Castling last, short before long.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", generate_moves, KING,
       "e1f2 e1e2 e1d2 e1f1 e1d1 e1g1 e1c1"},
      // Double check: king moves only, in the fixed step order.
      {"4k3/8/5N2/8/8/8/8/3QRK2 b - - 0 1", generate_evasions, 0, "e8f8 e8f7"},
      // Single check by a slider: king moves, then captures and blocks piece by piece.
      {"4k3/8/8/b7/7R/8/2P5/RN2K3 w - - 0 1", generate_evasions, 0,
       "e1f2 e1e2 e1f1 e1d1 h4b4 a1a5 b1c3 b1d2 c2c3"},
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(joined(moves_of(c.gen, c.piece)), c.want) << c.fen;
  }
}

TEST_F(MoveGen, CastlingConditions) {
  struct Case {
    const char* fen;
    bool short_ok, long_ok;
    const char* why;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true, "free"},
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", false, true, "f1 attacked"},
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", false, true, "g1 attacked"},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true, "b1 attacked: the king does not cross it"},
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", false, false, "pieces between king and rook"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true, "nothing in the way"},
      {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", false, false, "in check"},
      {"1rk4r/8/8/8/8/8/8/qRK4R w HBhb - 0 1", true, false, "enemy queen behind the b1 rook"},
      {"1rk4r/8/8/8/8/8/8/1RK4R w HBhb - 0 1", true, true, "b1 rook, empty corner"},
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", true, true, "king already on g1"},
  };
  for (const Case& c : cases) {
    set(c.fen);
    const int home = 0, kf = (int)castle_king_file;
    ST_MOVE_ENTRY list[MAX_MOVES];
    bool found_short = false, found_long = false;
    for (ST_MOVE_ENTRY *e = list, *end = generate_moves(&current_position, list); e < end; e++) {
      if (!move_is_castle(e->move)) continue;
      EXPECT_EQ(move_from(e->move), home + kf);
      if (move_to(e->move) == home + 6) found_short = true;
      if (move_to(e->move) == home + 2) found_long = true;
    }
    EXPECT_EQ(found_short, c.short_ok) << c.why;
    EXPECT_EQ(found_long, c.long_ok) << c.why;
  }
}

TEST_F(MoveGen, CastlingNeedsTheKingAndRookInPlace) {
  // Rights that the board no longer honours must not create or destroy a piece.
  set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  current_position.board[sq("h1")] = EMPTY_SQUARE;
  current_position.board[sq("h2")] = W_ROOK;
  build_piece_lists(&current_position);
  for (const auto& m : moves_of(generate_moves, KING)) EXPECT_NE(m, "e1g1");
  EXPECT_TRUE(contains(moves_of(generate_moves, KING), "e1c1"));
  current_position.board[sq("e1")] = EMPTY_SQUARE;
  current_position.board[sq("f1")] = W_KING;
  build_piece_lists(&current_position);
  ST_MOVE_ENTRY list[MAX_MOVES];
  for (ST_MOVE_ENTRY *e = list, *end = generate_moves(&current_position, list); e < end; e++)
    EXPECT_FALSE(move_is_castle(e->move)) << text(e->move);
}

TEST_F(MoveGen, EvasionsAndPins) {
  // The knight on d2 could take the checker on f3 but is pinned by the bishop.
  set("4k3/8/8/8/1b6/5n2/3N4/4K3 w - - 0 1");
  EXPECT_EQ(current_position.checkers, 1u);
  EXPECT_TRUE(contains(moves_of(generate_moves), "d2f3"));
  for (const auto& m : moves_of(generate_evasions)) EXPECT_NE(m.substr(0, 2), "d2") << m;
  EXPECT_EQ(std::abs(pin_direction(&current_position, sq("d2"))), 15);
  set("4k3/8/8/8/8/5n2/3N4/4K3 w - - 0 1");
  EXPECT_EQ(pin_direction(&current_position, sq("d2")), 0);
  EXPECT_TRUE(contains(moves_of(generate_evasions), "d2f3"));

  // En passant that leaves the king attacked along the rank: listed by
  // generate_moves, refused by is_legal.
  set("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
  T_MOVE ep = find_move("e5d6");
  EXPECT_TRUE(move_is_ep(ep));
  EXPECT_FALSE(is_legal(&current_position, ep));
  // The same through the victim's diagonal.
  set("8/1b6/8/3pP3/8/8/8/k6K w - d6 0 1");
  EXPECT_FALSE(is_legal(&current_position, find_move("e5d6")));
  set("8/8/8/3pP3/8/8/8/k6K w - d6 0 1");
  EXPECT_TRUE(is_legal(&current_position, find_move("e5d6")));

  // In check a pseudo-legal move that ignores the check still passes is_legal:
  // callers in check use the evasion list.
  set("4k3/8/8/8/4r3/8/P7/4K3 w - - 0 1");
  EXPECT_TRUE(is_legal(&current_position, find_move("a2a3")));
  EXPECT_FALSE(contains(moves_of(generate_evasions), "a2a3"));

  // A double push that blocks a check along the fourth rank.
  set("8/8/8/8/K5rk/8/1P6/8 w - - 0 1");
  EXPECT_EQ(joined(moves_of(generate_evasions)), "a4b5 a4a5 a4b3 a4a3 b2b4");
}

TEST_F(MoveGen, QuietChecks) {
  struct Case {
    const char* fen;
    const char* want;
    const char* why;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K1N1 w - - 0 1", "a1a8", "direct: the rook along the eighth rank"},
      {"4k3/8/8/8/8/4B3/8/4RK2 w - - 0 1", "e3f4 e3g5 e3h6 e3d4 e3c5 e3b6 e3a7 e3f2 e3g1 e3d2 e3c1",
       "discovered: every bishop move off the e-file"},
      {"7k/8/6P1/8/8/2P5/1B3P2/K7 w - - 0 1", "g6g7 c3c4",
       "a direct pawn check, then a pawn uncovering the bishop"},
      {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", "",
       "a push along the rook's own file discovers nothing"},
      {"8/8/8/8/8/6k1/1P6/K7 w - - 0 1", "", "no checks"},
      {"8/8/8/2k5/8/8/1P6/K7 w - - 0 1", "b2b4", "the double push checks"},
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(joined(moves_of(generate_quiet_checks)), c.want) << c.why;
  }
}

TEST_F(MoveGen, MakeUnmakeBookkeeping) {
  ST_UNDO undo;
  set(START_FEN);
  make_move(&current_position, find_move("e2e4"), &undo);
  EXPECT_EQ(current_position.fifty, 0u);
  EXPECT_EQ(current_position.ep_square, 0u) << "no black pawn beside e4";
  ST_UNDO undo2;
  make_move(&current_position, find_move("g8f6"), &undo2);
  EXPECT_EQ(current_position.fifty, 1u);
  EXPECT_EQ(current_position.game_ply, 2u);

  // A knight capturing the rook on h8 takes black's short right only.
  set("r3k2r/8/6N1/8/8/8/8/4K3 w kq - 0 1");
  EXPECT_EQ(current_position.castle_lost, 3u);
  make_move(&current_position, find_move("g6h8"), &undo);
  EXPECT_EQ(current_position.castle_lost, 7u);
  // A king move takes both rights of its colour.
  set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  make_move(&current_position, find_move("e1f1"), &undo);
  EXPECT_EQ(current_position.castle_lost, 3u);

  // Promotion with capture: counts, material and the pawn mask, and back.
  set("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  const ST_POSITION before = current_position;
  T_MOVE promo = find_move("a7b8n");
  EXPECT_EQ(move_promotion(promo), KNIGHT);
  make_move(&current_position, promo, &undo);
  EXPECT_EQ(current_position.count[WHITE][PAWN], 0u);
  EXPECT_EQ(current_position.count[WHITE][KNIGHT], 1u);
  EXPECT_EQ(current_position.count[BLACK][ROOK], 0u);
  EXPECT_EQ(current_position.material[WHITE], (int32_t)piece_value[W_KNIGHT]);
  EXPECT_EQ(current_position.material[BLACK], 0);
  EXPECT_EQ(current_position.pawn_files_ptr[WHITE][0], 0);
  EXPECT_STREQ(position_check(&current_position), "");
  unmake_move(&current_position, promo, &undo);
  EXPECT_EQ(std::memcmp(before.squares, current_position.squares, sizeof before.squares), 0);
  EXPECT_EQ(std::memcmp(before.count, current_position.count, sizeof before.count), 0);
  EXPECT_EQ(current_position.material[WHITE], before.material[WHITE]);
  EXPECT_EQ(current_position.material[BLACK], before.material[BLACK]);
  EXPECT_EQ(current_position.key, before.key);
  EXPECT_STREQ(position_check(&current_position), "");

  // En passant removes the passed pawn, and castling moves the rook, nothing else.
  set("4k3/8/8/3pP3/8/8/8/R3K3 w Q d6 0 1");
  make_move(&current_position, find_move("e5d6"), &undo);
  EXPECT_EQ(current_position.board[sq("d5")], EMPTY_SQUARE);
  EXPECT_EQ(current_position.count[BLACK][PAWN], 0u);
  set("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  make_move(&current_position, find_move("e1a1"), &undo);
  EXPECT_EQ(current_position.board[sq("c1")], W_KING);
  EXPECT_EQ(current_position.board[sq("d1")], W_ROOK);
  EXPECT_EQ(current_position.board[sq("a1")], EMPTY_SQUARE);
  EXPECT_EQ(current_position.board[sq("e1")], EMPTY_SQUARE);
  EXPECT_STREQ(position_check(&current_position), "");
}

TEST_F(MoveGen, CheckersAndCheckTests) {
  ST_UNDO undo;
  // Discovered double check: the moved knight first, then the rook.
  set("4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1");
  T_MOVE nf6 = find_move("e4f6");
  EXPECT_TRUE(gives_check(&current_position, nf6));
  make_move(&current_position, nf6, &undo);
  EXPECT_EQ(current_position.checkers, 2u);
  EXPECT_EQ(current_position.checker_sq[0], (uint32_t)sq("f6"));
  EXPECT_EQ(current_position.checker_sq[1], (uint32_t)sq("e1"));
  EXPECT_TRUE(last_move_gives_check(&current_position, nf6));
  // last_move_gives_check reads the piece on the destination of the move given.
  EXPECT_FALSE(last_move_gives_check(&current_position, make_move_word(sq("a1"), sq("a2"), ROOK)));

  // The documented blind spots of gives_check.
  struct Case {
    const char* fen;
    const char* move;
    bool claims;
    bool really;
    const char* why;
  };
  const Case cases[] = {
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", false, true, "the promoted piece's attack"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false, true, "the castling rook"},
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6", false, true, "the line the victim opens"},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", false, false, "no check"},
      {"4k3/8/8/8/8/4B3/8/4RK2 w - - 0 1", "e3c5", true, true, "discovered by the bishop"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true, true, "direct rook check"},
  };
  for (const Case& c : cases) {
    set(c.fen);
    T_MOVE m = find_move(c.move);
    EXPECT_EQ(gives_check(&current_position, m), c.claims) << c.why;
    make_move(&current_position, m, &undo);
    EXPECT_EQ(current_position.checkers != 0, c.really) << c.why;
    EXPECT_EQ(last_move_gives_check(&current_position, m), c.really) << c.why;
  }

  // Attack tests with and without the king.
  set("4k3/8/8/8/8/8/3K4/8 w - - 0 1");
  EXPECT_TRUE(square_attacked(&current_position, sq("e3"), WHITE));
  EXPECT_FALSE(square_attacked_no_king(&current_position, sq("e3"), WHITE));
  set("4k3/8/8/8/8/2n5/3p4/4K2b w - - 0 1");
  EXPECT_TRUE(square_attacked_no_king(&current_position, sq("e1"), BLACK));  // pawn d2
  EXPECT_TRUE(square_attacked_no_king(&current_position, sq("b1"), BLACK));  // knight c3
  EXPECT_TRUE(square_attacked_no_king(&current_position, sq("g2"), BLACK));  // bishop h1
  EXPECT_TRUE(square_attacked_no_king(&current_position, sq("f3"), BLACK));  // bishop h1 over g2
  EXPECT_FALSE(square_attacked_no_king(&current_position, sq("f1"), BLACK));
}

TEST_F(MoveGen, DiscoveryDirection) {
  set("4k3/8/8/8/8/4B3/8/4RK2 w - - 0 1");
  EXPECT_EQ(std::abs(discovery_direction(&current_position, sq("e3"))), 16);
  EXPECT_EQ(discovery_direction(&current_position, sq("f1")), 0);
  set("4k3/8/8/8/8/4B3/8/4QK2 w - - 0 1");
  EXPECT_EQ(std::abs(discovery_direction(&current_position, sq("e3"))), 16);
  set("4k3/8/8/8/8/4B3/8/4BK2 w - - 0 1");
  EXPECT_EQ(discovery_direction(&current_position, sq("e3")), 0)
      << "a bishop does not move along a file";
}

}  // namespace
