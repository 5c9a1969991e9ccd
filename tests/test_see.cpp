// Static exchange evaluation and the capture-threat test. Expected values are
// worked out by hand from the exchange sequence (values 256, N, B, 1280, 2560,
// king 4096; knight and bishop 864 and 832, in the revision 12 program 832 and
// 848).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/fen.h"
#include "core/keys.h"
#include "core/position.h"
#include "core/pst.h"
#include "core/see.h"
#include "uci/engine_init.h"

namespace {

// The static tables are filled once, before the suite's first test, so each test may set up a
// position and call the exchange code without a start-up of its own.
struct Exchange : ::testing::Test {
  static void SetUpTestSuite() { init_static_tables(); }
};

// Turns a square name into the engine's number: "e4" gives file 4 and rank 3, both counted from 0.
// The name isn't checked, so it must be a letter a to h followed by a digit 1 to 8.
int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

// The piece values come from the build, so expectations written with N and B hold for both sets of
// values.
constexpr int N = build::knight_value, B = build::bishop_value;

// Each expected value is the material balance for the side that makes the first capture, with
// either side free to stop when going on would cost it more.
TEST_F(Exchange, SeeTable) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int want;
    const char* why;
  };
  // Two of them traced: the queen wins a pawn and is lost, 256 - 2560 = -2304. With doubled rooks
  // the balance runs +1280, -1280, +1280 and ends at 1280, while without the second rook it stops
  // at 0.
  const Case cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", N, "pawn takes an undefended knight"},
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2", "d5", 256 - 2560,
       "queen takes a pawn defended by a pawn"},
      {"3r2k1/8/8/8/3r4/8/3R4/3R2K1 w - - 0 1", "d2", "d4", 1280,
       "doubled rooks: the rook behind retakes"},
      {"3r2k1/8/8/8/3r4/8/3R4/6K1 w - - 0 1", "d2", "d4", 0, "rook for rook"},
      {"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3", "d5", -N,
       "quiet move onto a pawn-guarded square"},
      {"4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1", "c3", "b5", 0, "quiet move onto a free square"},
      {"4k3/8/5p2/4p3/3B4/2Q5/8/4K3 w - - 0 1", "d4", "e5", 256 - B + 256,
       "the queen behind the moving bishop joins"},
      {"6k1/8/4pn2/3p4/5N2/1B6/Q7/6K1 w - - 0 1", "f4", "d5",
       // black stops after Bxd5 unless Nxd5 Qxd5 costs white more (it does when B > N)
       std::min(256 - N + 256, 256 - N + 256 - B + N),
       "the queen behind a recapturing bishop joins; black stops in time"},
      {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - - 0 1", "b3", "d5", N - B, "bishop for knight"},
      {"4k3/8/2p5/3b4/4N3/8/8/4K3 w - - 0 1", "e4", "d5", B - N, "knight for bishop"},
      {"4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1", "d2", 256 - 4096, "king takes a defended pawn"},
      {"8/8/4k3/3n4/8/8/8/3RK3 w - - 0 1", "d1", "d5", N - 1280, "the king recaptures a lone rook"},
      {"8/8/4k3/3n4/8/1B6/8/3RK3 w - - 0 1", "d1", "d5", N,
       "the king may not recapture into a guard"},
      {"4k3/8/8/3p4/4P3/5P2/8/4K3 b - - 0 1", "d5", "e4", 0, "black pawn takes a guarded pawn"},
      {"1k6/8/8/3r4/8/3R4/3Q4/3RK3 b - - 0 1", "d5", "d3", 1280 - 1280,
       "queen and rook stacked behind the rook"},
  };
  for (const Case& c : cases) {
    // The reader fills the global current_position that the next check uses, so a rejected FEN
    // ends the test instead of judging the position of the case before.
    ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
    EXPECT_EQ(see(&current_position, sq(c.from), sq(c.to)), c.want) << c.why << ": " << c.fen;
  }
}

TEST_F(Exchange, SeeLeavesThePositionAlone) {
  ASSERT_TRUE(set_position_from_fen("6k1/8/4pn2/3p4/5N2/1B6/Q7/6K1 w - - 0 1"));
  // A full copy is taken before the call as the reference. In this position the queen stands
  // behind a bishop that recaptures, so the exchange has to look through a piece that has left its
  // square.
  const ST_POSITION before = current_position;
  // The value is of no interest here; only the board squares and the piece links are compared
  // afterwards.
  see(&current_position, sq("f4"), sq("d5"));
  EXPECT_EQ(std::memcmp(before.squares, current_position.squares, sizeof before.squares), 0);
  EXPECT_EQ(std::memcmp(before.link, current_position.link, sizeof before.link), 0);
}

// The question is whether the given colour has a capture that gains at least the margin. The
// colour is passed on its own and need not be the side to move, as the two cases with a pawn on
// its seventh rank show.
TEST_F(Exchange, CaptureThreatTable) {
  struct Case {
    const char* fen;
    int colour;
    int margin;
    bool want;
    const char* why;
  };
  // A margin of 100000 is more than all the material on the board, so only the pawn rule can
  // answer true there. For the bishop and the guarded knight, N - B is 864 - 832 = 32 with one set
  // of values, which reaches 30, and 832 - 848 = -16 with the other, which doesn't.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, true, "margin below 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 1, false, "nothing to take"},
      {"4k3/6P1/8/8/8/8/8/4K3 b - - 0 1", WHITE, 100000, true, "pawn on its seventh rank"},
      {"4k3/8/8/8/8/8/1p6/4K3 w - - 0 1", BLACK, 100000, true, "black pawn on its seventh rank"},
      {"4k3/8/8/3q4/8/4N3/8/4K3 w - - 0 1", WHITE, 1000, true, "knight takes a free queen"},
      {"4k3/2p5/1p6/2q5/8/3N4/8/4K3 w - - 0 1", WHITE, 1000, true,
       "knight takes a guarded queen: shortcut"},
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", WHITE, 100, false, "queen takes a guarded pawn"},
      {"4k3/8/8/3p4/8/8/3Q4/4K3 w - - 0 1", WHITE, 100, true, "queen takes a free pawn"},
      {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - - 0 1", WHITE, 30, N - B >= 30,
       "bishop takes a guarded knight (N - B), margin 30"},
      {"4k3/8/2p5/3n4/8/1B6/8/4K3 w - - 0 1", WHITE, 100, false,
       "bishop takes a guarded knight, margin 100"},
      {"4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", WHITE, 900, true, "pawn takes a rook"},
      {"4k3/8/8/8/8/4b3/3n4/2K5 w - - 0 1", WHITE, 500, false, "the king's victim is guarded"},
      {"4k3/8/8/8/8/8/3n4/2K5 w - - 0 1", WHITE, 500, true, "the king takes a free knight"},
      {"4k3/8/8/3p4/8/8/8/R3K3 w - - 0 1", WHITE, 100, false, "rook has no capture on its lines"},
      {"4k3/8/8/p7/8/8/8/R3K3 w - - 0 1", WHITE, 200, true,
       "rook takes a free pawn along the file"},
      {"4k3/8/8/p7/8/8/8/R3K3 w - - 0 1", WHITE, 300, false,
       "the pawn is worth less than the margin"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
    // A wrong answer is recorded and the loop goes on, so one run reports every case that differs,
    // with its reason and its FEN.
    EXPECT_EQ(has_capture_threat(&current_position, c.colour, c.margin), c.want)
        << c.why << ": " << c.fen;
  }
}

}  // namespace
