// Pawn structure classes, storms, the centre class and the per-thread tables.
#include "eval_fixture.h"

namespace {

using evaltest::EvalTest;
using evaltest::sq;

const ST_PAWN_ENTRY* pawns_of(const char* fen, uint32_t thread = 0) {
  EXPECT_TRUE(set_position_from_fen(fen)) << fen;
  alloc_pawn_tables(1);
  return evaluate_pawns(&current_position, thread);
}

TEST_F(EvalTest, PawnStructureClasses) {
  struct Case {
    const char* fen;
    int16_t mg[2], eg[2];
  };
  const Case cases[] = {
      // Start: every pawn has one beside it, +10 each.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {80, 80}, {80, 80}},
      // c3 and c4 alone: two isolated (-14 each), one doubled (-14), three
      // weaknesses -10: -52. No black pawns: 0.
      {"4k3/8/8/8/2P5/2P5/8/4K3 w - - 0 1", {-52, 0}, {-52, 0}},
      // e5 supported by d4 (+10) and a candidate (one black pawn ahead on d/f,
      // d4 beside-behind): mg 33 / 2, eg 33. Black f7 isolated -14.
      {"4k3/5p2/8/4P3/3P4/8/8/4K3 w - - 0 1", {26, -14}, {43, -14}},
      // d3 backward (c4 ahead of it, e5 controls d4): -20; c4 supported by d3
      // +10. Black e5 isolated -20.
      {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", {-10, -20}, {-10, -20}},
      // Four isolated pawns on a, c, e, g: 4 * -(7, 14, 20, 10) and weakness
      // table [4] = 25: -7 - 14 - 20 - 10 - 25 = -76.
      {"4k3/8/8/8/8/8/P1P1P1P1/4K3 w - - 0 1", {-76, 0}, {-76, 0}},
  };
  for (const Case& c : cases) {
    const ST_PAWN_ENTRY* e = pawns_of(c.fen);
    for (int col = 0; col < 2; col++) {
      EXPECT_EQ(e->structure_mg[col], c.mg[col]) << c.fen << " colour " << col;
      EXPECT_EQ(e->structure_eg[col], c.eg[col]) << c.fen << " colour " << col;
    }
  }
}

TEST_F(EvalTest, ManyWeaknessesReadTheLastEntry) {
  // Three isolated pairs (a, c, e files) and g2: 7 pawns, 6 isolated, 3
  // doubled, g2 isolated: 10 weaknesses, read as 8 -> 60.
  // a: 2 * -7 - 7, c: 2 * -14 - 14, e: 2 * -20 - 20, g: -10: -21 - 42 - 60 - 10 = -133.
  const ST_PAWN_ENTRY* e = pawns_of("4k3/8/8/8/P1P1P3/P1P1P3/6P1/4K3 w - - 0 1");
  EXPECT_EQ(e->structure_mg[WHITE], -133 - 60);
}

TEST_F(EvalTest, PassersCandidatesAndHalfOpenFiles) {
  const ST_PAWN_ENTRY* e = pawns_of("4k3/5p2/8/4P3/3P4/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e->passers[WHITE][0], sq("d4"));
  EXPECT_EQ(e->passers[WHITE][1], 0);
  EXPECT_EQ(e->passers[BLACK][0], 0);
  EXPECT_EQ(e->half_open[WHITE], 0xFF & ~(1 << 3) & ~(1 << 4));
  EXPECT_EQ(e->half_open[BLACK], 0xFF & ~(1 << 5));

  // e5 against d7 and f7: not passed, and with two enemy pawns ahead on the
  // neighbouring files not a candidate either; with f7 alone it is one.
  ASSERT_TRUE(set_position_from_fen("4k3/3p1p2/8/4P3/3P4/8/8/4K3 w - - 0 1"));
  EXPECT_FALSE(is_candidate_passer(&current_position, sq("e5"), WHITE));
  ASSERT_TRUE(set_position_from_fen("4k3/5p2/8/4P3/3P4/8/8/4K3 w - - 0 1"));
  EXPECT_TRUE(is_candidate_passer(&current_position, sq("e5"), WHITE));
  // An own pawn ahead on the file rules it out.
  ASSERT_TRUE(set_position_from_fen("4k3/5p2/4P3/4P3/3P4/8/8/4K3 w - - 0 1"));
  EXPECT_FALSE(is_candidate_passer(&current_position, sq("e5"), WHITE));
}

TEST_F(EvalTest, StormSums) {
  struct Case {
    const char* fen;
    int colour;
    int kingside, queenside;
  };
  const Case cases[] = {
      // Start: d2 -3, e2 -9, f2 -18, g2 -31, h2 -27; a2 -22, b2 -25, c2 -18, d2 -9, e2 -3.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE, -88, -77},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", BLACK, -88, -77},
      // No pawns: the open files alone, 30 + 30 + 20 and 20 + 30 + 20.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, 80, 70},
      // f6, g6, h6 against g7, h7: 22 + 46 + 36; queen side: open a, b, c files 70.
      {"4k3/6pp/5PPP/8/8/8/8/4K3 w - - 0 1", WHITE, 104, 70},
      // Plus g5 (18 + 9 + 4) and h5 (18 + 9): 162 kept modulo 256 reads -94.
      {"4k3/6pp/5PPP/6PP/8/8/8/4K3 w - - 0 1", WHITE, -94, 70},
      // An unflanked enemy pawn doubles the h-pawn's value: h3 (-12) finds g7
      // alone: -24; a-, b-, c- files open: 70, f-file open +20, g-file open +30.
      {"4k3/6p1/8/8/8/7P/8/4K3 w - - 0 1", WHITE, -24 + 20 + 30, 70},
  };
  for (const Case& c : cases) {
    const ST_PAWN_ENTRY* e = pawns_of(c.fen);
    EXPECT_EQ(e->storm_kingside[c.colour], c.kingside) << c.fen;
    EXPECT_EQ(e->storm_queenside[c.colour], c.queenside) << c.fen;
  }
}

TEST_F(EvalTest, CentreClass) {
  struct Case {
    const char* fen;
    int cls;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},                             // no centre pawns
      {"4k3/3p4/8/8/8/8/3P4/4K3 w - - 0 1", 2},                         // two, open
      {"4k3/8/8/4p3/3pP3/3P4/8/4K3 w - - 0 1", 3},                      // four, both blocked
      {"4k3/4p3/8/3p4/3P4/8/4P3/4K3 w - - 0 1", 4},                     // four, d blocked
      {"4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1", 4},                         // two, blocked
      {"4k3/8/8/4p3/3P4/8/8/4K3 w - - 0 1", 5},                         // lever d4 x e5
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},  // four, open
  };
  for (const Case& c : cases) EXPECT_EQ(pawns_of(c.fen)->centre_class, c.cls) << c.fen;
}

TEST_F(EvalTest, SpaceCounts) {
  // d4, e4 side by side: 4 + 4 each; c4 + d3 behind-beside: c4 2 + 1, d3 2 + 0.
  EXPECT_EQ(pawns_of("4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1")->space[WHITE], 16);
  EXPECT_EQ(pawns_of("4k3/8/8/8/2P5/3P4/8/4K3 w - - 0 1")->space[WHITE], 3 + 2);
  // Black mirrors: d5, e5.
  EXPECT_EQ(pawns_of("4k3/8/8/3pp3/8/8/8/4K3 w - - 0 1")->space[BLACK], 16);
  // Capped at 24: c4 d4 e4 f4 (2+2, 4+4, 4+4, 2+2) and d3 e3 (2+1 each) = 30.
  EXPECT_EQ(pawns_of("4k3/8/8/8/2PPPP2/3PP3/8/4K3 w - - 0 1")->space[WHITE], 24);
}

TEST_F(EvalTest, PawnTableSlots) {
  // A never-written slot carries key 0, the key of the formation without
  // pawns: it must be computed, not read as zeros.
  const ST_PAWN_ENTRY* e = pawns_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(current_position.pawn_key, 0u);
  EXPECT_EQ(e->half_open[WHITE], 0xFF);
  EXPECT_EQ(e->storm_kingside[BLACK], 80);
  EXPECT_EQ(e->storm_queenside[WHITE], 70);
  EXPECT_EQ(e->centre_class, 1);

  // Two formations sharing one slot: each lookup returns its own values.
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/8/2P5/2P5/8/4K3 w - - 0 1"));
  ST_POSITION a = current_position;
  ASSERT_TRUE(set_position_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  ST_POSITION b = current_position;
  a.pawn_key = 0x12345;
  b.pawn_key = 0x12345 + (1ull << 32);
  alloc_pawn_tables(1);
  for (int round = 0; round < 2; round++) {
    const ST_PAWN_ENTRY* ea = evaluate_pawns(&a, 0);
    EXPECT_EQ(ea->structure_mg[WHITE], -52);
    EXPECT_EQ(ea->pawn_key, a.pawn_key);
    const ST_PAWN_ENTRY* eb = evaluate_pawns(&b, 0);
    EXPECT_EQ(eb, ea);  // the same slot
    EXPECT_EQ(eb->structure_mg[WHITE], 80);
  }
}

TEST_F(EvalTest, PawnTablesPerThread) {
  alloc_pawn_tables(3);
  for (uint32_t t = 0; t < 3; t++) EXPECT_EQ(pawn_table_entries(t), (uint32_t)PAWN_TABLE_ENTRIES);
  // Threads without a table of their own still evaluate, on a small one.
  for (uint32_t t = 3; t < MAX_THREADS; t++) EXPECT_GT(pawn_table_entries(t), 0u);
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/8/2P5/2P5/8/4K3 w - - 0 1"));
  for (uint32_t t = 0; t < MAX_THREADS; t++)
    EXPECT_EQ(evaluate_pawns(&current_position, t)->structure_mg[WHITE], -52) << t;
  pawn_tables_free();
  EXPECT_EQ(evaluate_pawns(&current_position, 0)->structure_mg[WHITE], -52);
  alloc_pawn_tables(1);
}

}  // namespace
