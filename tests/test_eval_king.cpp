// King shelter, pawn storms and the attack on the king.
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;
using evaltest::sq;

struct AttackCase {
  const char* fen;
  int colour;       // the king examined
  int32_t shelter;  // passed in as the shelter at the king's square
  int32_t want;
};

TEST_F(EvalTest, KingAttack) {
  // i = zone_weight + 2 * attack_weight[flags][attackers] + 3 * (hits +
  // undefended) - shelter / 2; result -(npm of the attacker * king_danger[i]) / 4096.
  const AttackCase cases[] = {
      // Start position: nothing reaches a zone, i = 5 - 6 < 0 -> 0.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE, 12, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", BLACK, 12, 0},
      // No queen: no attack, whatever stands near the king.
      {"4k1r1/8/8/8/7r/8/5PPP/6K1 w - - 0 1", WHITE, 0, 0},
      // Qh4 reaches the zone (g3, f2, h3) and sees h2 next to the king, which
      // Ng4 defends: hits 1. Rg8 is blocked by the knight but stands on a file
      // without black pawns by the king: an attacker all the same. Flags Q+R,
      // 2 attackers -> 6. i = 0 + 12 + 3 - 6 = 9 -> 6; -(3,840 * 6) / 4096 = -5.
      {"4k1r1/8/8/8/6Nq/8/5PPP/6K1 w - - 0 1", WHITE, 12, -5},
      // Without the knight h2 is undefended and the rook reaches g3 and g2:
      // hits 2, undefended 2. i = 12 + 12 - 6 = 18 -> 42; -(3,840 * 42) / 4096 = -39.
      {"4k1r1/8/8/8/7q/8/5PPP/6K1 w - - 0 1", WHITE, 12, -39},
      // A rook on the a-file is too far to count: queen alone, weight 2:
      // i = 4 + 3 + 3 - 6 = 4 -> 1; -(3,840 * 1) / 4096 = 0.
      {"r3k3/8/8/8/7q/8/5PPP/6K1 w - - 0 1", WHITE, 12, 0},
      // Black pawn g3 two ranks in front of Kg1: hits +2 and h2, f2 tested (both
      // undefended); flags Q + pawn, 1 attacker -> 3. Queen: h2 hit, undefended.
      // i = 0 + 6 + 3 * (3 + 3) - 8 / 2 = 20 -> 55; -(2,560 * 55) / 4096 = -34.
      {"4k3/8/8/8/7q/6p1/5P1P/6K1 w - - 0 1", WHITE, 8, -34},
      // Kh1 with a black pawn on h2: the pattern tests h1 + 1, off the board,
      // and g1. Queen g3 hits g1 and h2 (g2 is k + 15: in the zone, not next
      // to the king). i = 2 + 6 + 3 * (4 + 4) - 0 = 32 -> 170;
      // -(2,560 * 170) / 4096 = -106.
      {"4k3/8/8/8/8/6q1/7p/7K w - - 0 1", WHITE, 0, -106},
      // The colour mirror is not symmetric: for Kh8 the diagonal neighbour g7
      // is k - 17, which the distance table reads as 1, so the queen's visit
      // there counts as a hit too (g7, g8, h7: 3 hits, 3 undefended, pattern
      // +2 and 2 more). i = 2 + 6 + 3 * (5 + 5) = 38 -> 230;
      // -(2,560 * 230) / 4096 = -143.
      {"7k/7P/6Q1/8/8/8/8/4K3 b - - 0 1", BLACK, 0, -143},
  };
  for (const AttackCase& c : cases) {
    ASSERT_TRUE(set_position_from_fen(c.fen)) << c.fen;
    alloc_pawn_tables(1);
    const ST_PAWN_ENTRY* e = evaluate_pawns(&current_position, 0);
    EXPECT_EQ(
        evaluate_king_safety(&current_position, c.colour, c.shelter, e->half_open[c.colour ^ 1]),
        c.want)
        << c.fen;
  }
}

TEST_F(EvalTest, ShelterAndStorm) {
  ST_EVAL_STATE st;
  // Ke1 with both rights: d2 bishop 2 + f2 pawn 4 = 6 at e1, f2 g2 h2 = 12 at
  // g1, b2 c2 + d2 bishop = 10 at c1.
  eval("4k3/8/8/8/8/8/PPPB1PPP/R3K2R w KQ - 0 1", &st);
  EXPECT_EQ(st.shelter[WHITE], 6);
  EXPECT_EQ(st.shelter_short[WHITE], 12);
  EXPECT_EQ(st.shelter_long[WHITE], 10);
  // Without rights both castled values are the king's own.
  eval("4k3/8/8/8/8/8/PPPB1PPP/R3K2R w - - 0 1", &st);
  EXPECT_EQ(st.shelter_short[WHITE], 6);
  EXPECT_EQ(st.shelter_long[WHITE], 6);
  // Second-row shelter counts half: knight f3 (1 / 2 = 0) and pawns g3, h3 (2 each).
  eval("4k3/8/8/8/8/5NPP/8/6K1 w - - 0 1", &st);
  EXPECT_EQ(st.shelter[WHITE], 4);

  // Kings on opposite wings, M > 6,656: white (Kb1) storms with its king-side
  // sum, no pawns on f, g, h: 30 + 30 + 20; black (Kg8) with its queen-side
  // sum: a, b, c open 20 + 30 + 20.
  eval("rq4k1/5ppp/8/8/8/8/PPP5/1K1R3Q w - - 0 1", &st);
  EXPECT_EQ(st.storm[WHITE], 80);
  EXPECT_EQ(st.storm[BLACK], 70);
  // Kings on one wing: no storm.
  eval("rq4k1/5ppp/8/8/8/8/5PPP/3R2KQ w - - 0 1", &st);
  EXPECT_EQ(st.storm[WHITE], 0);
  EXPECT_EQ(st.storm[BLACK], 0);
}

TEST_F(EvalTest, KingSafetyOnlyWithMiddlegameMaterial) {
  ST_EVAL_STATE st;
  int32_t info[4] = {1, 1, 1, 1};
  // The attack of the -39 case above, with M = 3,840: not computed.
  ASSERT_TRUE(set_position_from_fen("4k1r1/8/8/8/7q/8/5PPP/6K1 w - - 0 1"));
  evaluate_uncached(&current_position, info, 0, &st);
  EXPECT_EQ(st.king_safety[WHITE], 0);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(info[1], 0);
}

}  // namespace
