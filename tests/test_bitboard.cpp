// The square sets beside the 0x88 board: attack sets against a walk along
// the board's rays, and the sets that make and unmake keep.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/position_check.h"
#include "uci/engine_init.h"

namespace {

// Compares the 64-bit square sets with slow walks over the 0x88 board. One test loads positions
// from an EPD file into current_position and checks piece_attack_set and pawn_attacks against sets
// built step by step from step_vectors. The other works on a copy of a position, makes and takes
// back its legal moves, and checks the stored sets after each. The static tables must be filled
// first, which the fixture does once for the suite.
std::vector<std::string> perft_fens() {
  std::ifstream in(std::string(ZEMBA_TESTDATA_DIR) + "/perft-random.epd");
  std::vector<std::string> fens;
  std::string line;
  // The FEN is the text before the first ';'. A line without one is kept whole, since find then
  // returns npos.
  while (std::getline(in, line))
    if (!line.empty()) fens.push_back(line.substr(0, line.find(';')));
  return fens;
}

// What a piece of the type on sq attacks, walked on the 0x88 board: each
// ray up to and including the first man.
uint64_t walked(const ST_POSITION& pos, int type, int sq) {
  // The white code serves both colours, because knights to kings step alike for either.
  const int code = make_piece(WHITE, type);
  const bool slider = type == BISHOP || type == ROOK || type == QUEEN;
  uint64_t set = 0;
  for (const int32_t* st = step_vectors[code]; *st; st++)
    for (int t = sq + *st; !off_board(t); t += *st) {
      set |= square_bit(t);
      // A knight or king ends after one step; a slider keeps the blocker's square, of either
      // colour, and then ends.
      if (!slider || pos.board[t] != EMPTY_SQUARE) break;
    }
  return set;
}

struct Bitboard : ::testing::Test {
  static void SetUpTestSuite() { init_static_tables(); }
};

TEST_F(Bitboard, AttackSetsEqualRayWalks) {
  const std::vector<std::string> fens = perft_fens();
  // An unreadable file gives an empty list, and the loop below would then pass without testing
  // anything.
  ASSERT_GE(fens.size(), 100u);
  for (const std::string& fen : fens) {
    ASSERT_TRUE(set_position_from_fen(fen.c_str())) << fen;
    const ST_POSITION& pos = current_position;
    const uint64_t occupied = pos.colour_set[WHITE] | pos.colour_set[BLACK];
    for (int sq = 0; sq < 128; sq++) {
      if (off_board(sq)) continue;
      for (int type = KNIGHT; type <= KING; type++)
        ASSERT_EQ(piece_attack_set(type, square_64(sq), occupied), walked(pos, type, sq))
            << fen << " type " << type << " square " << sq;
    }
    for (int c = 0; c < 2; c++) {
      uint64_t want = 0;
      const int pawn = make_piece(c, PAWN);
      // Values from 120 up are list links, not squares, so they end the pawn walk.
      for (int p = pos.first_of(pawn); p < 120; p = pos.next_of(p))
        for (const int32_t* st = step_vectors[pawn]; *st; st++)
          if (!off_board(p + *st)) want |= square_bit(p + *st);
      EXPECT_EQ(pawn_attacks(pos.pawn_set[c], c), want) << fen << " colour " << c;
    }
  }
}

TEST_F(Bitboard, MakeAndUnmakeKeepTheSets) {
  // Castling of both kinds, en passant, promotions with and without capture.
  const char* const fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
  };
  for (const char* fen : fens) {
    ASSERT_TRUE(set_position_from_fen(fen)) << fen;
    ST_POSITION pos = current_position;
    ST_MOVE_ENTRY list[MAX_MOVES];
    // A side in check needs the evasion generator. Either list can still hold illegal moves, hence
    // the is_legal filter below.
    ST_MOVE_ENTRY* end = pos.checkers ? generate_evasions(&pos, list) : generate_moves(&pos, list);
    for (ST_MOVE_ENTRY* e = list; e < end; e++) {
      if (!is_legal(&pos, e->move)) continue;
      const ST_POSITION before = pos;
      ST_UNDO undo;
      make_move(&pos, e->move, &undo);
      EXPECT_STREQ(position_check(&pos), "") << fen << " after move " << e->move;
      unmake_move(&pos, e->move, &undo);
      for (int c = 0; c < 2; c++) {
        EXPECT_EQ(pos.colour_set[c], before.colour_set[c]) << fen;
        EXPECT_EQ(pos.pawn_set[c], before.pawn_set[c]) << fen;
      }
      for (int t = PAWN; t <= KING; t++) EXPECT_EQ(pos.type_set[t], before.type_set[t]) << fen;
    }
  }
}

}  // namespace
