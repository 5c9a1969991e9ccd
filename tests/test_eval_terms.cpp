// Piece terms, passed pawns, space and outposts, one table per group; every
// expected value is worked from the term definitions in the comment beside it.
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;
using evaltest::sq;

typedef int32_t (ST_EVAL_STATE::*Field)[2];

struct TermCase {
  const char* fen;
  Field field;
  const char* name;
  int colour;
  int32_t want;
};
#define F(x) &ST_EVAL_STATE::x, #x

void check_terms(EvalTest& t, const TermCase* cases, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const TermCase& c = cases[i];
    ST_EVAL_STATE st;
    t.eval(c.fen, &st);
    EXPECT_EQ((st.*c.field)[c.colour], c.want) << c.fen << "  " << c.name << "[" << c.colour << "]";
  }
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(EvalTest, PieceTerms) {
  const TermCase cases[] = {
      // Start position: knights b1/g1 count 1 (two empty targets, the own pawn
      // d2/e2 -1) -> -4 each; bishops and rooks count 0 -> -20 each and -12 each;
      // queen 0 -> -10: mobility mg -82. eg: -4 -4 -20 -20 -20 -20 -20 = -108.
      {START, F(mobility_mg), WHITE, -82},
      {START, F(mobility_eg), BLACK, -108},
      // Knights (n < 3, pst below 10), bishops (n < 3), rooks (n < 4, own pawn on file): 6.
      {START, F(few_moves), WHITE, 6},
      // Knights 2 + 2, bishops 2 + 2 (first rank, n < 3), rook h1 trapped 1 = 9 -> -80.
      {START, F(undeveloped), WHITE, 9},
      {START, F(development), BLACK, -80},
      // Rook h1 shut in by Ke1 with castling rights left: (180 - 16 * 0) / 2.
      {START, F(both_terms), WHITE, -90},
      {START, F(both_terms), BLACK, -90},
      // Seven knights on the first rank: undeveloped 14 reads the last entry, -110.
      {"4k3/8/8/8/8/8/8/NNNNKNNN w - - 0 1", F(undeveloped), WHITE, 14},
      {"4k3/8/8/8/8/8/8/NNNNKNNN w - - 0 1", F(development), WHITE, -110},
      // Rook h1 (g1, f1 empty: n = 2 - 1 = 1) shut in, no castling: 180 - 16 = 164.
      {"4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", F(both_terms), WHITE, -164},
      {"4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", F(undeveloped), WHITE, 1},
      // Short right kept: half, 82.
      {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", F(both_terms), WHITE, -82},
      // No own pawn on the h-file: +30 and no trap test.
      {"4k3/8/8/8/8/8/5PP1/4K2R w - - 0 1", F(both_terms), WHITE, 30},
      {"4k3/8/8/8/8/8/5PP1/4K2R w - - 0 1", F(undeveloped), WHITE, 0},
      // Queen off the first rank with both knights at home: -8 * 4 = -32; material
      // (0 - 6) * 2 * 16 = -192.
      {"4k3/8/8/8/8/3Q4/8/1N2K1N1 w - - 0 1", F(mg_terms), WHITE, -224},
      // Queen d4: 4+4+3+4+3+3+3 empty and c3, b2 before the own king a1: 26.
      {"4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", F(mobility_mg), WHITE, 16},
      {"4k3/8/8/8/3Q4/8/8/K7 w - - 0 1", F(mobility_eg), WHITE, 30},
      // White bishop a7 (n = 2: b8, b6) with black pawns b6 and c7: -300.
      {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", F(both_terms), WHITE, -300},
      // Without c7 both exchanges must lose: Nd7 guards b6 (256 - 832 < 0) and
      // b8 (0 - 832): trapped. Without the knight Bxb6 wins a pawn: free.
      {"4k3/B2n4/1p6/8/8/8/8/4K3 w - - 0 1", F(both_terms), WHITE, -300},
      {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", F(both_terms), WHITE, 0},
      // Bishop a6 (n = 3: b7, c8, b5) against b5 guarded by c6: -120.
      {"4k3/8/B1p5/1p6/8/8/8/4K3 w - - 0 1", F(both_terms), WHITE, -120},
      // Black bishop h2 (n = 2) against g3 and f2: -300 for black.
      {"4k3/8/8/8/8/6P1/5P1b/4K3 b - - 0 1", F(both_terms), BLACK, -300},
      // Knight d3 in front of the d2 pawn -45; outpost d3 V = 8 unsupported, no
      // enemy minors +4 -> 12; material (1 - 6) * 16 = -80: mg -113, eg -68.
      {"4k3/8/8/8/8/3N4/3P4/4K3 w - - 0 1", F(mg_terms), WHITE, -113},
      {"4k3/8/8/8/8/3N4/3P4/4K3 w - - 0 1", F(eg_terms), WHITE, -68},
      // Rook a7: seventh rank 2 -> 32, rook without pawns 5 * 32 = 160; the
      // seventh-rank bonus counts in the endgame only with the king on e8.
      {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", F(mg_terms), WHITE, 192},
      {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", F(eg_terms), WHITE, 192},
      {"8/R7/3k4/8/8/8/8/4K3 w - - 0 1", F(eg_terms), WHITE, 160},
      // Bishops c1 and f1 (both colours), centre class 1: 100, and +30 against
      // no minor pieces.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", F(mg_terms), WHITE, 130},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", F(development), WHITE, -12},
  };
  check_terms(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EvalTest, PassedPawns) {
  const TermCase cases[] = {
      // e5 (base 100) blocked by a black knight: 50, Ke8 in front -25.
      {"4k3/8/4n3/4P3/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 25},
      // e6 (base 160) in front of an own knight: no advance bonus; Ke8 -40.
      {"4k3/4N3/4P3/8/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 120},
      // h5 against a bare Ka6, white to move: t = 3 - 7 < 0, unstoppable in 3:
      // 100 + (20 - 3) * 64.
      {"8/8/k7/7P/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 1188},
      // Kd7 is 4 from h8: t = 3 - 4 = -1 with white to move, 0 with black to move.
      {"8/3k4/8/7P/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 1188},
      {"8/3k4/8/7P/8/8/8/4K3 b - - 0 1", F(passed), WHITE, 100},
      // An own king on h7 on the way: 4 moves, t = 3 - 6 + 1 = -2: 100 + 16 * 64.
      {"8/7K/1k6/7P/8/8/8/8 w - - 0 1", F(passed), WHITE, 1124},
      // a6 against a lone knight: 160 + 40 (rank 5, free square, side to move)
      // = 200, half again on the rook file: 300.
      {"4k3/8/P7/8/8/8/8/4K2n w - - 0 1", F(passed), WHITE, 300},
      // e6 (base 160) with a free, safe front square and no black queen: +40
      // with white to move, and the square rule: t = 2 - 3 = -1, 2 moves:
      // 200 + 18 * 64. Black to move: +16, t = 0: no bonus.
      {"7k/8/4P3/8/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 1352},
      {"7k/8/4P3/8/8/8/8/4K3 b - - 0 1", F(passed), WHITE, 176},
      // e7 (base 256): +200 / +100; unstoppable in 1 either way: +19 * 64.
      {"7k/4P3/8/8/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 1672},
      {"7k/4P3/8/8/8/8/8/4K3 b - - 0 1", F(passed), WHITE, 1572},
      // Kf8 takes on e7 for nothing (exchange -256): no bonus; king in front -40.
      {"5k2/8/4P3/8/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 120},
      // With Kd6 guarding e7 the exchange is 0: +40; Kf8 in front -40; t = 2 - 1.
      {"5k2/8/3KP3/8/8/8/8/8 w - - 0 1", F(passed), WHITE, 160},
      // A black queen stops the bonus; no square rule against pieces.
      {"q6k/8/4P3/8/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 160},
      // d5 and e5 side by side: each 100 + 100 - 25 (Ke8 in front).
      {"4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", F(passed), WHITE, 350},
      // e5 supported from d4: 100 + 100 - 25 = 175; d4 (base 60) - 15 = 45.
      {"4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1", F(passed), WHITE, 220},
      // A black knight on d5 halves the support (+50) and blocks d4 (30 - 15).
      {"4k3/8/8/3nP3/3P4/8/8/4K3 w - - 0 1", F(passed), WHITE, 140},
      // Own rook behind +25, enemy rook behind -25 (Ke8 in front -25 each).
      {"4k3/8/8/4P3/8/8/8/4RK2 w - - 0 1", F(passed), WHITE, 100},
      {"4k3/8/8/4P3/8/8/8/4rK2 w - - 0 1", F(passed), WHITE, 50},
      // Both sides unstoppable: neither gets the bonus.
      {"k7/8/8/7P/p7/7K/8/8 w - - 0 1", F(passed), WHITE, 100},
      {"k7/8/8/7P/p7/7K/8/8 w - - 0 1", F(passed), BLACK, 100},
      // The distance table as built: Kb6 - a8 reads 15 (a difference of -31), so
      // the a4 pawn (base 60) counts as unstoppable in 4: 60 - 15 (king in
      // front) + (20 - 4) * 64.
      {"8/8/1k6/8/P7/8/8/4K3 w - - 0 1", F(passed), WHITE, 1069},
      // The colour mirror reads Kb3 - a1 (+33) as 2: t = 4 - 2 = 2, no bonus.
      {"4k3/8/8/p7/8/1K6/8/8 b - - 0 1", F(passed), BLACK, 45},
  };
  check_terms(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EvalTest, SpaceAndProximity) {
  const TermCase cases[] = {
      // d4 and e4 side by side: (4 + 4) * 2 = 16; npm 8,512: (8,512 - 4,672) * 16 / 256 = 240.
      // Revision 12: npm 8,480, base 4,688: 3,792 * 16 / 256 = 237.
      {"rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 2", F(space), WHITE,
       build::rev12 ? 237 : 240},
      {"rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 2", F(space), BLACK, 0},
      // Ke1 and a pawn on e2: (25 / 2 = 12) + passer 2 * 25 = 62, less 62 / 4: 47.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", F(proximity), WHITE, 47},
  };
  check_terms(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(EvalTest, Outposts) {
  struct Case {
    const char* fen;
    int32_t (*fn)(const ST_POSITION*, int, int);
    const char* square;
    int colour;
    int32_t want;
  };
  const Case cases[] = {
      // Knight e5 (V = 25) supported by d4, no enemy minors: 25 + 6 + 12 + 25.
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", knight_outpost, "e5", WHITE, 68},
      // Unsupported: 25 + 12.
      {"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", knight_outpost, "e5", WHITE, 37},
      // A lone black bishop of the other square colour (d7) cannot challenge it.
      {"4k3/3b4/8/4N3/3P4/8/8/4K3 w - - 0 1", knight_outpost, "e5", WHITE, 68},
      // One of the same colour (c7), or a knight, can: 25 + 6 only.
      {"4k3/2b5/8/4N3/3P4/8/8/4K3 w - - 0 1", knight_outpost, "e5", WHITE, 31},
      {"1n2k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", knight_outpost, "e5", WHITE, 31},
      // Black knight e4 (its fifth rank) supported by d5: the colour mirror, 68.
      {"4k3/8/8/3p4/4n3/8/8/4K3 b - - 0 1", knight_outpost, "e4", BLACK, 68},
      // Bishop on the a-file never counts as supported: V = 10, 10 + 5.
      {"4k3/8/8/B7/1P6/8/8/4K3 w - - 0 1", bishop_outpost, "a5", WHITE, 15},
      // Bishop b5 (V = 12) supported by a4: 12 + 3 + 6 + 12.
      {"k7/8/8/1B6/P7/8/8/4K3 w - - 0 1", bishop_outpost, "b5", WHITE, 33},
      // Rook a5 (V = 10) supported by b4: 12; against a rook +2 +5; against
      // nothing +5 +10; against a minor piece no more.
      {"r3k3/8/8/R7/1P6/8/8/4K3 w - - 0 1", rook_outpost, "a5", WHITE, 19},
      {"4k3/8/8/R7/1P6/8/8/4K3 w - - 0 1", rook_outpost, "a5", WHITE, 27},
      {"4kn2/8/8/R7/1P6/8/8/4K3 w - - 0 1", rook_outpost, "a5", WHITE, 12},
      // A square on the second rank has no outpost value.
      {"4k3/8/8/8/8/8/3N4/4K3 w - - 0 1", knight_outpost, "d2", WHITE, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
    EXPECT_EQ(c.fn(&current_position, sq(c.square), c.colour), c.want) << c.fen;
  }
}

}  // namespace
