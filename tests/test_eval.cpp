// Whole evaluations worked out by hand, draw scales and the blend.
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;

struct ScoreCase {
  const char* fen;
  int32_t score;
};

TEST_F(EvalTest, WholeScoresAtDefaultWeights) {
  // Working, with s the side to move: base = d(material) + d(pst); eg swaps
  // each king's middlegame value for its endgame value; tempo mg 40, eg 10;
  // weights 128ths (mobility 204 mg / 192 eg, structure 192, passed 128 / 179).
  const ScoreCase cases[] = {
      // Start position, either side: every term cancels, M = 17,024 takes mg = 40.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 40},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 40},
      // Bare kings on e1/e8: scales 0 by recognition, 48 by the pawnless rule;
      // eg = 10, e = 10 * 48 / 128 = 3, M = 0 takes e, rounded down to 0.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      // Ka1 (mg 12, eg 0) against Kd5 (mg -36, eg 56), white to move:
      // base 48, eg = 48 + 0 - 12 - 56 - 36 + 10 = -46, favours black so black's
      // scale 48: e = -2208 / 128 = -17, rounded toward minus infinity: -20.
      {"8/8/8/3k4/8/8/8/K7 w - - 0 1", -20},
      // The same, black to move: base -48, eg = -48 + 56 + 36 + 0 + 12 + 10 = 66,
      // e = 66 * 48 / 128 = 24.
      {"8/8/8/3k4/8/8/8/K7 b - - 0 1", 24},
      // King and pawn e2 against king e8, white to move (material sum 256: no
      // recognition, scales 128). base = 256 + 14 = 270. Pawn: isolated e-file
      // -20 each phase, passer base 30 - 30/4 (king in front) = 23.
      // Proximity: Ke1 - e2 = -16 -> 25, /2 = 12; passer adds 2 * 25 = 50 -> 62,
      // less a quarter -> 47. eg = 270 + (-20*192)/128 + (23*179)/128 + 47
      //   = 270 - 30 + 32 + 47 = 319, +10 = 329.
      // Shelter: pawn e2 in front of Ke1 = 4 (no castling) -> sh 4 against 0,
      // centre class 1 weight 16: +64. mg = 270 - 30 + 23 + 64 + 40 = 367.
      // M = 0 takes e = 329 -> 328.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 328},
      // King and knight c3 against king: recognition gives both scales 0 (rule
      // 1, lone minor), the pawnless rule 48 each: not a draw.
      // base = 864 + 10 (knight c3). Knight: mobility 8 -> 25; outpost c3 V = 8,
      // no enemy minors: 8 + 4 = 12 (mg and eg); material a = (0 - 6) * 1 * 16 = -96.
      // eg = 874 + (25*192)/128 + 12 - 96 + 10 = 874 + 37 - 84 + 10 = 837,
      // e = 837 * 48 / 128 = 313 -> 312.
      {"4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", 312},
  };
  for (const ScoreCase& c : cases) EXPECT_EQ(eval(c.fen), c.score) << c.fen;
}

TEST_F(EvalTest, ScoreIsAMultipleOfFour) {
  const char* fens[] = {
      "8/8/8/3k4/8/8/8/K7 w - - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "8/5pk1/6p1/8/5PP1/8/8/6K1 b - - 0 1",
  };
  for (const char* fen : fens) EXPECT_EQ(eval(fen) % 4, 0) << fen;
}

struct ScaleCase {
  const char* fen;
  int32_t white, black;
};

TEST_F(EvalTest, DrawScales) {
  const ScaleCase cases[] = {
      // Lone pawn: neither recognition nor the pawnless rule.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 128, 128},
      // KR v KR: recognition 0 / 0, then the pawnless rule 48 / 48.
      {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1", 48, 48},
      // K+2N v K: knights 0 (lead above 864 keeps the rule away), bare king 48.
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, 48},
      // KR v KN: recognised special ending, no pawnless rule: 128 / 0.
      {"4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", 128, 0},
      // KR v KB: general rule 64 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/3b4/R3K3 w - - 0 1", 48, 48},
      // KRB v KR: general rule 32 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/8/R1B1K2r w - - 0 1", 48, 48},
      // One bishop each on opposite colours (c2 odd, e7 even), only pawns besides: M = 1,664.
      {"4k3/4bp2/8/8/8/8/2B1P3/4K3 w - - 0 1", 64, 64},
      // The same with a rook each: 96.
      {"4k2r/4bp2/8/8/8/8/2B1P3/4K2R w - - 0 1", 96, 96},
      // Bishops on one colour (c2, d7): no change.
      {"4k3/3b1p2/8/8/8/8/2B1P3/4K3 w - - 0 1", 128, 128},
  };
  for (const ScaleCase& c : cases) {
    ST_EVAL_STATE st;
    eval(c.fen, &st);
    EXPECT_EQ(st.draw_scale[WHITE], c.white) << c.fen;
    EXPECT_EQ(st.draw_scale[BLACK], c.black) << c.fen;
  }
  // Two knights cannot win against a bare king: the endgame sum favours the
  // knights, whose scale is 0, and M = 1,728 takes the endgame sum alone.
  EXPECT_EQ(eval("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1"), 0);
  EXPECT_EQ(eval("4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1"), 0);
}

TEST_F(EvalTest, BlendByPhase) {
  ST_EVAL_STATE st;
  // Queen, two rooks and two knights each: M = 13,696, the middlegame sum alone.
  int32_t r = eval("1nrqkr1n/pppppppp/8/8/8/8/PPPPPPPP/1NRQKR1N w - - 0 1", &st);
  ASSERT_EQ(st.M, 13696);
  EXPECT_EQ(r, st.mg & ~3);
  // Queen, knight and two bishops each: M = 10,176, half of each sum, each
  // half truncated on its own.
  r = eval("2bqkbn1/pppppppp/8/8/8/8/PPPPPPPP/2BQKBN1 w - - 0 1", &st);
  ASSERT_EQ(st.M, 10176);
  const int32_t e = (st.eg * st.draw_scale[WHITE]) / 128;
  EXPECT_EQ(r, ((3520 * e) / 7040 + (3520 * st.mg) / 7040) & ~3);
  // Five rooks: M = 6,400, the scaled endgame sum alone.
  r = eval("r3k2r/8/8/8/8/8/8/RR2K2R w - - 0 1", &st);
  ASSERT_EQ(st.M, 6400);
  EXPECT_EQ(r, ((st.eg * st.draw_scale[st.eg > 0 ? WHITE : BLACK]) / 128) & ~3);
}

}  // namespace
