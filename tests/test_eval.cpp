// Whole evaluations worked out by hand, draw scales and the blend.
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;

struct ScoreCase {
  const char* fen;
  int32_t score;
  int32_t score12;  // the revision 12 program
};

TEST_F(EvalTest, WholeScoresAtDefaultWeights) {
  // Working, with s the side to move: base = d(material) + d(pst); eg swaps
  // each king's middlegame value for its endgame value; tempo mg 40, eg 10;
  // weights 128ths (mobility 204 mg / 192 eg, structure 192, passed 128 / 179).
  // The revision 12 program: knight 832, bishop 848, draw scales 128 but for
  // opposite bishops, no space term, blend from 6,656 to 13,728.
  const ScoreCase cases[] = {
      // Start position, either side: every term cancels, M = 17,024 takes mg = 40.
      // (16,960 in the revision 12 program.)
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 40, 40},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 40, 40},
      // Bare kings on e1/e8: scales 0 by recognition, 48 by the pawnless rule;
      // eg = 10, e = 10 * 48 / 128 = 3, M = 0 takes e, rounded down to 0.
      // Revision 12: scale 128, e = 10 -> 8.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 8},
      // Ka1 (mg 12, eg 0) against Kd5 (mg -36, eg 56), white to move:
      // base 48, eg = 48 + 0 - 12 - 56 - 36 + 10 = -46, favours black so black's
      // scale 48: e = -2208 / 128 = -17, rounded toward minus infinity: -20.
      // Revision 12: e = -46 -> -48.
      {"8/8/8/3k4/8/8/8/K7 w - - 0 1", -20, -48},
      // The same, black to move: base -48, eg = -48 + 56 + 36 + 0 + 12 + 10 = 66,
      // e = 66 * 48 / 128 = 24. Revision 12: 66 -> 64.
      {"8/8/8/3k4/8/8/8/K7 b - - 0 1", 24, 64},
      // King and pawn e2 against king e8, white to move (material sum 256: no
      // recognition, scales 128). base = 256 + 14 = 270. Pawn: isolated e-file
      // -20 each phase, passer base 30 - 30/4 (king in front) = 23.
      // Proximity: Ke1 - e2 = -16 -> 25, /2 = 12; passer adds 2 * 25 = 50 -> 62,
      // less a quarter -> 47. eg = 270 + (-20*192)/128 + (23*179)/128 + 47
      //   = 270 - 30 + 32 + 47 = 319, +10 = 329.
      // Shelter: pawn e2 in front of Ke1 = 4 (no castling) -> sh 4 against 0,
      // centre class 1 weight 16: +64. mg = 270 - 30 + 23 + 64 + 40 = 367.
      // M = 0 takes e = 329 -> 328.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 328, 328},
      // King and knight c3 against king: recognition gives both scales 0 (rule
      // 1, lone minor), the pawnless rule 48 each: not a draw.
      // base = 864 + 10 (knight c3). Knight: mobility 8 -> 25; outpost c3 V = 8,
      // no enemy minors: 8 + 4 = 12 (mg and eg); material a = (0 - 6) * 1 * 16 = -96.
      // eg = 874 + (25*192)/128 + 12 - 96 + 10 = 874 + 37 - 84 + 10 = 837,
      // e = 837 * 48 / 128 = 313 -> 312.
      // Revision 12: base 832 + 10, eg = 842 + 37 - 84 + 10 = 805, scale 128 -> 804.
      {"4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", 312, 804},
      // Queen and rook each, M = 7,680 (blend). base: pst 100 - 64 = 36; eg swaps
      // the kings (g1 and g8 alike): 36.
      // Pawns: white e5 candidate (33 / 2 mg, 33 eg), f2 g2 h2 supported +30:
      // mg 46, eg 63; black f7 g7 h7 +30, a5 isolated -7: 23. Centre class 1.
      // Mobility: Rd1 5 (8 / 20), Qd2 18 (16 / 30); Rd8 11 (20 / 56), Qc7 13 (14 / 30).
      // Both rooks on files without own pawns +30 each; material (5-4)*32 - 16 = 16 each.
      // Passer a5 (base 60): 60. Proximity: white (0+22+25+22)/2 = 34 -> 26,
      // black (14 + 22+25+22)/2 = 41 -> 31. King attacks 0 (Qd2 reaches h6 alone:
      // i < 0), shelter 12 each, space (3,840 - 4,672 < 0) 0, storm 0 (same wing).
      // eg = 36 + (-36*192)/128 + (40*192)/128 + (-60*179)/128 - 5 + 10
      //    = 36 - 54 + 60 - 83 - 5 + 10 = -36.
      // mg = 36 + (23*192)/128 + (-10*204)/128 - 60 + 40 = 36 + 34 - 15 - 60 + 40 = 35.
      // r = (6,016 * -36) / 7,040 + (1,024 * 35) / 7,040 = -30 + 5 = -25 -> -28.
      // Revision 12: (6,048 * -36) / 7,072 + (1,024 * 35) / 7,072 = -30 + 5 -> -28.
      {"3r2k1/2q2ppp/8/p3P3/8/8/3Q1PPP/3R2K1 w - - 0 1", -28, -28},
      // M = 15,328: the middlegame sum alone. Material 10,304 - 8,096 = 2,208,
      // pst 194 - 100: base 2,302.
      // Pawns: white d4 and f2 candidates (20 / 2 + 10 / 2), six supported: 75;
      // black five supported: 50; (25 * 192) / 128 = 37.
      // Mobility: Ne5 6 (22), Nc3 6 (22), Be3 3 (10), Bd3 7 (44), Rf1 3 (0),
      // Ra1 3 (0), Qf3 12 (13): 111; Nc6 4 (14), Be6 10 (54), Rh8 2 (-4),
      // Rd8 7 (14), Qe7 9 (8): 86; (25 * 204) / 128 = 39.
      // mg_terms: Ne5 outpost 25 + 6 (a black knight and bishop remain) = 31,
      // Be3 outpost 6 + 1 = 7, few moves (Rf1, Ra1) -6, bishop pair (class 1)
      // 100, material (5-7)*2*32 + (7-6)*2*16 - 48 = -144: -12. Black: few moves
      // (Rh8) -2, material -16 - 48: -66. d = 54.
      // both_terms: Rd8 on a file without black pawns: -30 for white.
      // Space: (8,512 - 4,672) * 4 / 256 = 60.
      // King: black Kc8 attacked by Qf3 (reaches c6) and Ne5 (d7, c6): flags
      // Q+N, 2 attackers -> 5; i = 2 + 10 - 8 / 2 = 8 -> 5; -(8,512 * 5) / 4096
      // = -10, weighed (0 - 166 * -10) / 128 = 12. Shelter 12 against 8: 4 * 16.
      // Storm (opposite wings): white queen side -53, black king side -58 + 20 = -38: -15.
      // mg = 2,302 + 60 + 37 + 39 + 54 - 30 + 12 + 64 - 15 + 40 = 2,563 -> 2,560.
      // Revision 12: M = 15,280; material 10,272 - 8,080 (16 less), no space
      // term, the king term -(8,480 * 5) / 4096 = -10 as before: 2,487 -> 2,484.
      {"2kr3r/ppp1q1pp/2n1b3/4N3/3P4/2NBBQ2/PPP2PPP/R4RK1 w - - 0 1", 2560, 2484},
  };
  for (const ScoreCase& c : cases)
    EXPECT_EQ(eval(c.fen), build::rev12 ? c.score12 : c.score) << c.fen;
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
  int32_t white12, black12;  // the revision 12 program: only the opposite-bishop rule
};

TEST_F(EvalTest, DrawScales) {
  const ScaleCase cases[] = {
      // Lone pawn: neither recognition nor the pawnless rule.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 128, 128, 128, 128},
      // KR v KR: recognition 0 / 0, then the pawnless rule 48 / 48.
      {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1", 48, 48, 128, 128},
      // K+2N v K: knights 0 (lead above 864 keeps the rule away), bare king 48.
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, 48, 128, 128},
      // KR v KN: recognised special ending, no pawnless rule: 128 / 0.
      {"4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", 128, 0, 128, 128},
      // KR v KB: general rule 64 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/3b4/R3K3 w - - 0 1", 48, 48, 128, 128},
      // KRB v KR: general rule 32 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/8/R1B1K2r w - - 0 1", 48, 48, 128, 128},
      // One bishop each on opposite colours (c2 odd, e7 even), only pawns
      // besides: M = 1,664 (1,696 with bishops of 848).
      {"4k3/4bp2/8/8/8/8/2B1P3/4K3 w - - 0 1", 64, 64, 64, 64},
      // The same with a rook each: 96.
      {"4k2r/4bp2/8/8/8/8/2B1P3/4K2R w - - 0 1", 96, 96, 96, 96},
      // Bishops on one colour (c2, d7): no change.
      {"4k3/3b1p2/8/8/8/8/2B1P3/4K3 w - - 0 1", 128, 128, 128, 128},
  };
  for (const ScaleCase& c : cases) {
    ST_EVAL_STATE st;
    eval(c.fen, &st);
    EXPECT_EQ(st.draw_scale[WHITE], build::rev12 ? c.white12 : c.white) << c.fen;
    EXPECT_EQ(st.draw_scale[BLACK], build::rev12 ? c.black12 : c.black) << c.fen;
  }
  // Two knights cannot win against a bare king: the endgame sum favours the
  // knights, whose scale is 0, and M = 1,728 takes the endgame sum alone. The
  // revision 12 program keeps the knights' whole lead.
  const int32_t w = eval("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
  const int32_t b = eval("4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1");
  if (build::rev12) {
    EXPECT_GT(w, build::knight_value);
    EXPECT_LT(b, -build::knight_value);
  } else {
    EXPECT_EQ(w, 0);
    EXPECT_EQ(b, 0);
  }
}

TEST_F(EvalTest, BlendByPhase) {
  // The blend runs from M = 6,656 (the endgame sum alone) to 13,696 (the
  // middlegame sum alone); in the revision 12 program to 13,728.
  const int32_t top = build::rev12 ? 13728 : 13696, span = top - 6656;
  ST_EVAL_STATE st;
  // Queen, two rooks and two knights each: M = 13,696, the middlegame sum
  // alone; 13,568 with knights of 832, 160 short of the top.
  int32_t r = eval("1nrqkr1n/pppppppp/8/8/8/8/PPPPPPPP/1NRQKR1N w - - 0 1", &st);
  ASSERT_EQ(st.M, build::rev12 ? 13568 : 13696);
  int32_t e = (st.eg * st.draw_scale[WHITE]) / 128;
  if (build::rev12)
    EXPECT_EQ(r, ((160 * e) / span + (6912 * st.mg) / span) & ~3);
  else
    EXPECT_EQ(r, st.mg & ~3);
  // Queen, knight and two bishops each: M = 10,176 in both revisions, each
  // share of each sum truncated on its own.
  r = eval("2bqkbn1/pppppppp/8/8/8/8/PPPPPPPP/2BQKBN1 w - - 0 1", &st);
  ASSERT_EQ(st.M, 10176);
  e = (st.eg * st.draw_scale[WHITE]) / 128;
  EXPECT_EQ(r, (((top - 10176) * e) / span + (3520 * st.mg) / span) & ~3);
  // Five rooks: M = 6,400, the scaled endgame sum alone.
  r = eval("r3k2r/8/8/8/8/8/8/RR2K2R w - - 0 1", &st);
  ASSERT_EQ(st.M, 6400);
  EXPECT_EQ(r, ((st.eg * st.draw_scale[st.eg > 0 ? WHITE : BLACK]) / 128) & ~3);
}

}  // namespace

namespace {

// What differs in the 12 revision: no endgame recognition, pawnless rule or
// zero test, its own blend bound, opposite-bishop material and space base.
TEST(EvalRevision, DrawScalesAndConstants) {
  evaltest::init_tables();
  evaltest::default_weights();
  alloc_pawn_tables(1);
  auto run = [](const char* fen, ST_EVAL_STATE* st) {
    EXPECT_TRUE(set_position_from_fen(fen)) << fen;
    int32_t info[4];
    return evaluate_uncached(&current_position, info, 0, st);
  };
  ST_EVAL_STATE st;
  // KR v KR: 48 each after recognition and the pawnless rule; 128 without them.
  run("4k3/8/8/8/8/8/8/R3K2r w - - 0 1", &st);
  EXPECT_EQ(st.draw_scale[WHITE], build::rev12 ? 128 : 48);
  EXPECT_EQ(st.draw_scale[BLACK], build::rev12 ? 128 : 48);
  // One bishop each on opposite colours and pawns: M is the bishops' sum
  // (1,664, or 1,696 with bishops of 848): 64 in both revisions.
  run("4k3/4bp2/8/8/8/8/2B1P3/4K3 w - - 0 1", &st);
  EXPECT_EQ(st.M, 2 * build::bishop_value);
  EXPECT_EQ(st.draw_scale[WHITE], 64);
  EXPECT_EQ(st.draw_scale[BLACK], 64);
  // Space after d4, e4: npm less the base, times 16, over 256.
  const char* space_fen = "rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 2";
  run(space_fen, &st);
  const int32_t space = ((2 * build::knight_value + 2 * build::bishop_value + 2 * 1280 + 2560) -
                         (build::rev12 ? 4688 : 4672)) *
                        16 / 256;
  EXPECT_EQ(st.space[WHITE], space);
  // Its weight: the 12 revision always counts it 0.
  const int32_t mg = st.mg;
  search_params.SPACE = 0;
  run(space_fen, &st);
  EXPECT_EQ(mg - st.mg, build::rev12 ? 0 : -space);  // black to move
}

}  // namespace
