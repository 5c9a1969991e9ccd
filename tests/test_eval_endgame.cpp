// Endgame recognition: each rule with its scales, alone and after the
// pawnless rule of the evaluation. The revision 12 program evaluates without
// either: its scales stay 128 but for the opposite-bishop rule.
#include <string>

#include "eval/endgame.h"
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;

struct Case {
  const char* fen;
  bool answer;       // recognize_endgame's answer
  int32_t rec[2];    // scales it leaves
  int32_t after[2];  // scales of the evaluation (pawnless rule applied)
};

TEST_F(EvalTest, EndgameRecognition) {
  const Case cases[] = {
      // Bare kings: rule 1 both 0; then 48 each.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, {0, 0}, {48, 48}},
      // Two knights: 0 for them (answer no), bare king 0 then 48.
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false, {0, 0}, {0, 48}},
      // Rook against a bare king: answer yes, no pawnless rule for the king.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true, {128, 0}, {128, 0}},
      // KR v KN: special ending (1280, 864), knight 0 by rule 3.
      {"4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", true, {128, 0}, {128, 0}},
      // KR v KP: special ending (1280, 256).
      {"4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", true, {128, 128}, {128, 128}},
      // KR v KB: general rule 64 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/3b4/R3K3 w - - 0 1", false, {64, 0}, {48, 48}},
      // KRB v KR: 32 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/8/R1B1K2r w - - 0 1", false, {32, 0}, {48, 48}},
      // KR v KR: equal material 0 / 0, then 48 / 48.
      {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1", false, {0, 0}, {48, 48}},
      // Bishop c1 (dark) and a2 against Kb8: the corner a8 is light, the king
      // stands within a file in front of the pawn: 0 (rule 5).
      {"1k6/8/8/8/8/8/P7/2B1K3 w - - 0 1", false, {0, 0}, {0, 48}},
      // The light-squared bishop d1 keeps the win.
      {"1k6/8/8/8/8/8/P7/3BK3 w - - 0 1", false, {128, 0}, {128, 48}},
      // Two h-pawns against Kg8: rule 6.
      {"6k1/8/8/8/8/7P/7P/4K3 w - - 0 1", false, {0, 0}, {0, 48}},
      // Rook, f4 and g5 against rook and g6 with Kg7: no passer, r = 4: 70.
      {"7r/6k1/6p1/6P1/5P2/8/8/R3K3 w - - 0 1", false, {70, 128}, {70, 128}},
      // Queen against rook and e7 with the rook on f6 next to Ke8: 0 for the queen.
      {"4k3/4p3/5r2/8/8/8/8/3QK3 w - - 0 1", false, {0, 128}, {0, 128}},
      // The same with d7: d7 - e8 reads 1 in the distance table.
      {"4k3/3p4/4r3/8/8/8/8/3QK3 w - - 0 1", false, {0, 128}, {0, 128}},
      // With f7 the difference f7 - e8 (-15) reads 15, so the rule misses.
      {"4k3/5p2/4r3/8/8/8/8/3QK3 w - - 0 1", false, {128, 128}, {128, 128}},
      // Bishop and d4 against a bishop of the other colour (h1), the king off
      // the file, the pawn on its fourth rank: 0; the lone bishop 0 by rule 3.
      // (Revision 12: opposite bishops and one pawn, M = 1,696: 64 each.)
      {"4k3/8/8/8/3P4/8/8/2B1K2b w - - 0 1", false, {0, 0}, {0, 48}},
      // Bishop and d4 against a knight, Kd6 in front of the pawn below its
      // sixth rank: 0; the lone knight 0 by rule 3, then 48.
      {"8/8/3k4/8/3P4/8/8/2B1K1n1 w - - 0 1", false, {0, 0}, {0, 48}},
      // Equal material makes white the stronger side: KN v KN, rule 3 and 8.
      {"4k3/8/8/8/8/8/3n4/1N2K3 w - - 0 1", false, {0, 0}, {48, 48}},
  };
  for (const Case& c : cases) {
    ST_EVAL_STATE st;
    eval(c.fen, &st);
    if (build::rev12) {
      const bool opposite_bishops = std::string(c.fen) == "4k3/8/8/8/3P4/8/8/2B1K2b w - - 0 1";
      EXPECT_EQ(st.draw_scale[WHITE], opposite_bishops ? 64 : 128) << c.fen;
      EXPECT_EQ(st.draw_scale[BLACK], opposite_bishops ? 64 : 128) << c.fen;
      continue;  // recognize_endgame is no part of its evaluation
    }
    EXPECT_EQ(st.draw_scale[WHITE], c.after[WHITE]) << c.fen;
    EXPECT_EQ(st.draw_scale[BLACK], c.after[BLACK]) << c.fen;

    int32_t scale[2] = {128, 128};
    const ST_PAWN_ENTRY* e = evaluate_pawns(&current_position, 0);
    EXPECT_EQ(recognize_endgame(&current_position, scale, e), c.answer) << c.fen;
    EXPECT_EQ(scale[WHITE], c.rec[WHITE]) << c.fen;
    EXPECT_EQ(scale[BLACK], c.rec[BLACK]) << c.fen;
  }
}

}  // namespace
