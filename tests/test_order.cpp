// Move ordering: score bands, selection, history and killers.
#include <gtest/gtest.h>

#include <vector>

#include "core/fen.h"
#include "search/order.h"
#include "uci/engine_init.h"

namespace {

constexpr int sq(const char* s) { return (s[1] - '1') * 16 + (s[0] - 'a'); }
T_MOVE mv(const char* from, const char* to, int piece, int captured = 0, int promotion = 0) {
  return make_move_word(sq(from), sq(to), piece, captured, promotion);
}

constexpr int N = build::knight_value, B = build::bishop_value;

// White to move; black's last move put a knight on e4 (not defended by black).
//   8 r . . . . . . k     the rook guards b8 and a4
//   7 . P . . . . . .
//   5 . p . . . . p .     b5 guards a4, g5 guards h4
//   4 p . . . n . . n     e4 guards g5
//   3 . . . P . N N .
//   2 . . . . b . . P
//   1 . . . Q . . K .
constexpr const char* FIXTURE = "r6k/1P6/8/1p4p1/p3n2n/3P1NN1/4b2P/3Q2K1 w - - 0 1";

struct Scored {
  T_MOVE move;
  int32_t main;
  int32_t quiescence;
};

// Expected scores worked out by hand from the exchange sequences on each square.
const T_MOVE nxg5 = mv("f3", "g5", KNIGHT, PAWN);        // the table move, given as bits 0-16 only
const T_MOVE ng3xe4 = mv("g3", "e4", KNIGHT, KNIGHT);    // mate killer and a capture
const T_MOVE bxa8q = mv("b7", "a8", PAWN, ROOK, QUEEN);  // winning queen promotion
const T_MOVE dxe4 = mv("d3", "e4", PAWN, KNIGHT);        // recapture, exchange +N
const T_MOVE qxe2 = mv("d1", "e2", QUEEN, BISHOP);       // undefended bishop, +B
const T_MOVE nxh4 = mv("f3", "h4", KNIGHT, KNIGHT);      // knight for knight, exchange 0
const T_MOVE qd2 = mv("d1", "d2", QUEEN);                // killer 1
const T_MOVE b8q = mv("b7", "b8", PAWN, 0, QUEEN);       // killer 2, loses the pawn to the rook
const T_MOVE kh1 = mv("g1", "h1", KING);                 // killer 1 two plies up
const T_MOVE h3 = mv("h2", "h3", PAWN);                  // killer 2 two plies up
const T_MOVE qc2 = mv("d1", "c2", QUEEN);                // history 12345
const T_MOVE b8n = mv("b7", "b8", PAWN, 0, KNIGHT);      // history of b7-b8: 777
const T_MOVE qb3 = mv("d1", "b3", QUEEN);                // no history
const T_MOVE qxa4 = mv("d1", "a4", QUEEN, PAWN);         // b5xa4 wins the queen for a pawn

const std::vector<Scored> fixture_moves = {
    {nxg5, 1000000000, 100000000},
    {ng3xe4, 999999999, 10000000 - KNIGHT},
    {bxa8q, 100000000 + ROOK, 10000000 + ROOK},
    {dxe4, 100000000 + N, 10000000 - PAWN},
    {qxe2, 90000000 + B, 9000000 + B - QUEEN},
    {nxh4, 90000000, 9000000 + N - KNIGHT},
    {qd2, 90000000, 0},
    {b8q, 89999999, 0},
    {kh1, 89999998, 0},
    {h3, 89999997, 0},
    {qc2, 12345, 0},
    {b8n, 777, 0},
    {qb3, 0, 0},
    {qxa4, 256 - 2560, 9000000 + 256 - QUEEN},
};

class Ordering : public ::testing::Test {
 protected:
  static constexpr int PLY = 2;
  static void SetUpTestSuite() { init_static_tables(); }
  void SetUp() override {
    ASSERT_TRUE(set_position_from_fen(FIXTURE));
    pos = current_position;
    history_clear();
    history[WHITE][square_64(sq("d1"))][square_64(sq("c2"))].store(12345);
    history[WHITE][square_64(sq("b7"))][square_64(sq("b8"))].store(777);
    history[BLACK][square_64(sq("d1"))][square_64(sq("b3"))].store(999);  // other colour: unused
    for (auto& e : stack) {
      e.killer1 = e.killer2 = e.mate_killer = MOVE_NONE;
      e.current_move = MOVE_NONE;
      e.in_check = 0;
      e.recapture = 0;
    }
    stack[PLY - 1].current_move = mv("f6", "e4", KNIGHT);
    stack[PLY].killer1 = qd2;
    stack[PLY].killer2 = b8q;
    stack[PLY].mate_killer = ng3xe4;
    stack[PLY - 2].killer1 = kh1;
    stack[PLY - 2].killer2 = h3;
  }
  void load(const std::vector<T_MOVE>& moves) {
    stack[PLY].move_list = list;
    for (size_t i = 0; i < moves.size(); i++) list[i] = {moves[i], -1};
    stack[PLY + 1].move_list = list + moves.size();
  }
  void load_fixture() {
    std::vector<T_MOVE> moves;
    for (auto& s : fixture_moves) moves.push_back(s.move);
    load(moves);
  }
  ST_POSITION pos;
  ST_SEARCH_PLY stack[MAX_PLY];
  ST_MOVE_ENTRY list[MAX_MOVES];
};

TEST_F(Ordering, MainSearchScoreBands) {
  load_fixture();
  score_moves(&pos, stack, PLY, nxg5 & MOVE_KEY_MASK);
  for (size_t i = 0; i < fixture_moves.size(); i++)
    EXPECT_EQ(list[i].score, fixture_moves[i].main) << "entry " << i;
  EXPECT_EQ(stack[PLY].recapture, 1) << "d3xe4 wins material on the square just moved to";
}

TEST_F(Ordering, QuiescenceScoreBands) {
  load_fixture();
  score_captures(&pos, stack, PLY, nxg5 & MOVE_KEY_MASK);
  for (size_t i = 0; i < fixture_moves.size(); i++)
    EXPECT_EQ(list[i].score, fixture_moves[i].quiescence) << "entry " << i;
}

TEST_F(Ordering, CheckEvasionsInQuiescenceScoreAsMainSearch) {
  load_fixture();
  stack[PLY].in_check = 1;
  score_captures(&pos, stack, PLY, nxg5 & MOVE_KEY_MASK);
  for (size_t i = 0; i < fixture_moves.size(); i++)
    EXPECT_EQ(list[i].score, fixture_moves[i].main) << "entry " << i;
}

TEST_F(Ordering, TableMoveRecaptureSetsTheFlag) {
  struct {
    T_MOVE ordering;
    T_MOVE last;
    uint8 recapture;
  } cases[] = {
      {ng3xe4 & MOVE_KEY_MASK, mv("f6", "e4", KNIGHT), 1},  // onto the square just moved to, +N
      {ng3xe4 & MOVE_KEY_MASK, mv("f6", "d5", KNIGHT), 0},  // elsewhere
      {nxg5 & MOVE_KEY_MASK, mv("h6", "g5", PAWN), 0},      // onto it, but the exchange loses
  };
  for (auto& c : cases) {
    load({c.ordering == (nxg5 & MOVE_KEY_MASK) ? nxg5 : ng3xe4});
    stack[PLY].mate_killer = MOVE_NONE;
    stack[PLY].recapture = 0;
    stack[PLY - 1].current_move = c.last;
    score_moves(&pos, stack, PLY, c.ordering);
    EXPECT_EQ(list[0].score, 1000000000);
    EXPECT_EQ(stack[PLY].recapture, c.recapture);
  }
}

TEST_F(Ordering, KillersAndMateKillerCompareAllBits) {
  // Killers and mate killer that match only in bits 0-16 are no match; the ordering move is.
  stack[PLY].killer1 = qc2 & MOVE_KEY_MASK;
  stack[PLY].killer2 = qb3 & MOVE_KEY_MASK;
  stack[PLY].mate_killer = qd2 & MOVE_KEY_MASK;
  load({qc2, qb3, qd2, h3});
  score_moves(&pos, stack, PLY, MOVE_NONE);
  EXPECT_EQ(list[0].score, 12345);
  EXPECT_EQ(list[1].score, 0);
  EXPECT_EQ(list[2].score, 0);
  EXPECT_EQ(list[3].score, 89999997);
}

TEST_F(Ordering, NoOrderingMoveStillMatchesA1B1) {
  // The value 1 (no move) equals bits 0-16 of a move from a1 to b1.
  ASSERT_TRUE(set_position_from_fen("7k/8/8/8/8/8/8/R5K1 w - - 0 1"));
  pos = current_position;
  const T_MOVE ra1b1 = mv("a1", "b1", ROOK), ra1c1 = mv("a1", "c1", ROOK);
  load({ra1c1, ra1b1});
  score_moves(&pos, stack, PLY, MOVE_NONE);
  EXPECT_EQ(list[1].score, 1000000000);
  score_captures(&pos, stack, PLY, MOVE_NONE);
  EXPECT_EQ(list[0].score, 0);
  EXPECT_EQ(list[1].score, 100000000);
}

TEST_F(Ordering, OnlyPlyTwoAndDeeperSeeKillersTwoPliesUp) {
  load({kh1, h3});
  stack[0].killer1 = MOVE_NONE;
  stack[0].killer2 = MOVE_NONE;
  stack[1].killer1 = kh1;  // ply 1 has no ply - 2; its own killers still count
  stack[1].killer2 = MOVE_NONE;
  stack[1].mate_killer = MOVE_NONE;
  stack[0].current_move = mv("f6", "e4", KNIGHT);
  stack[1].move_list = list;
  stack[2].move_list = list + 2;
  score_moves(&pos, stack, 1, MOVE_NONE);
  EXPECT_EQ(list[0].score, 90000000);
  EXPECT_EQ(list[1].score, 0);
}

std::vector<T_MOVE> drain(ST_MOVE_ENTRY* begin, ST_MOVE_ENTRY* end, bool select) {
  std::vector<T_MOVE> out;
  ST_MOVE_ENTRY* cursor = begin;
  while (T_MOVE m = next_move(&cursor, end, select)) out.push_back(m);
  return out;
}

TEST_F(Ordering, SelectionOnTheFixture) {
  load_fixture();
  score_moves(&pos, stack, PLY, nxg5 & MOVE_KEY_MASK);
  // The capture with exchange 0 ties with killer 1 and stands first in the list.
  const std::vector<T_MOVE> expected = {nxg5, ng3xe4, dxe4, bxa8q, qxe2, nxh4, qd2,
                                        b8q,  kh1,    h3,   qc2,   b8n,  qb3,  qxa4};
  EXPECT_EQ(drain(list, list + fixture_moves.size(), true), expected);
}

TEST(NextMove, SelectsBestAndSwapsIntoPlace) {
  // Each pick is swapped with the cursor entry, so later ties follow the swapped order.
  ST_MOVE_ENTRY l[] = {{101, 10}, {102, 5}, {103, 5}, {104, 9}};
  EXPECT_EQ(drain(l, l + 4, true), (std::vector<T_MOVE>{101, 104, 103, 102}));
  EXPECT_EQ(l[1].move, 104u);
  EXPECT_EQ(l[1].score, 9);

  ST_MOVE_ENTRY m[] = {{201, 3}, {202, 7}, {203, 1}};
  EXPECT_EQ(drain(m, m + 3, false), (std::vector<T_MOVE>{201, 202, 203}));

  ST_MOVE_ENTRY* cursor = m + 3;
  EXPECT_EQ(next_move(&cursor, m + 3, true), 0u);
  EXPECT_EQ(cursor, m + 3);
}

TEST(NextMove, SelectionStopsAtMinusTenMillion) {
  ST_MOVE_ENTRY l[] = {{301, -10000000}, {302, -10000001}, {303, -9999999}, {304, INT32_MIN}};
  ST_MOVE_ENTRY* cursor = l;
  EXPECT_EQ(next_move(&cursor, l + 4, true), 303u);
  EXPECT_EQ(next_move(&cursor, l + 4, true), 0u);
  EXPECT_EQ(cursor, l + 1);
  // Without selection the rest still comes in list order.
  EXPECT_EQ(next_move(&cursor, l + 4, false), 302u);

  ST_MOVE_ENTRY none[] = {{401, -10000000}, {402, -20000000}};
  cursor = none;
  EXPECT_EQ(next_move(&cursor, none + 2, true), 0u);
  EXPECT_EQ(cursor, none);
}

class HistoryKillers : public ::testing::Test {
 protected:
  void SetUp() override {
    history_clear();
    for (auto& e : stack) e.killer1 = e.killer2 = e.mate_killer = MOVE_NONE;
  }
  static std::atomic<uint32_t>& counter(int side, T_MOVE m) {
    return history[side][square_64(move_from(m))][square_64(move_to(m))];
  }
  ST_SEARCH_PLY stack[MAX_PLY];
};

TEST_F(HistoryKillers, QuietMovesRaiseHistoryAndShiftKillers) {
  const int ply = 3;
  update_history_killers(stack, ply, qd2, WHITE, 372, 50);
  EXPECT_EQ(counter(WHITE, qd2).load(), 372u);
  EXPECT_EQ(counter(BLACK, qd2).load(), 0u);
  EXPECT_EQ(stack[ply].killer1, qd2);
  EXPECT_EQ(stack[ply].killer2, MOVE_NONE);
  update_history_killers(stack, ply, h3, WHITE, 62, 50);
  update_history_killers(stack, ply, h3, WHITE, 62, 50);  // already killer 1: no shift
  EXPECT_EQ(stack[ply].killer1, h3);
  EXPECT_EQ(stack[ply].killer2, qd2);
  EXPECT_EQ(counter(WHITE, h3).load(), 124u);
  update_history_killers(stack, ply, qd2, BLACK, 10, 50);
  EXPECT_EQ(counter(BLACK, qd2).load(), 10u);
  EXPECT_EQ(stack[ply].killer1, qd2);
  EXPECT_EQ(stack[ply].killer2, h3);
  EXPECT_EQ(stack[ply].mate_killer, MOVE_NONE);
  EXPECT_EQ(stack[ply + 1].killer1, MOVE_NONE);
}

TEST_F(HistoryKillers, CapturesAndPromotionsOnlyBecomeMateKillers) {
  const int ply = 3;
  update_history_killers(stack, ply, dxe4, WHITE, 124, 29995);
  update_history_killers(stack, ply, b8q, WHITE, 124, 29995);
  update_history_killers(stack, ply, b8n, WHITE, 124, 29995);
  EXPECT_EQ(counter(WHITE, dxe4).load(), 0u);
  EXPECT_EQ(counter(WHITE, b8q).load(), 0u);
  EXPECT_EQ(stack[ply].killer1, MOVE_NONE);
  EXPECT_EQ(stack[ply].mate_killer, MOVE_NONE) << "29995 is no mate in one from ply 3";

  update_history_killers(stack, ply, dxe4, WHITE, 124, 29996);  // mates at once
  EXPECT_EQ(stack[ply].mate_killer, dxe4);
  EXPECT_EQ(stack[ply].killer1, MOVE_NONE);
  EXPECT_EQ(counter(WHITE, dxe4).load(), 0u);
  update_history_killers(stack, ply, qd2, WHITE, 124, 29996);  // a quiet mate is both
  EXPECT_EQ(stack[ply].mate_killer, qd2);
  EXPECT_EQ(stack[ply].killer1, qd2);
}

TEST_F(HistoryKillers, HalvingAtTheLowestKillerScore) {
  counter(WHITE, qd2).store(89999997 - 62 - 1);
  counter(WHITE, h3).store(1001);
  counter(BLACK, qc2).store(3);
  update_history_killers(stack, 1, qd2, WHITE, 62, 0);
  EXPECT_EQ(counter(WHITE, qd2).load(), 89999996u) << "one below the limit: no halving";
  EXPECT_EQ(counter(WHITE, h3).load(), 1001u);
  update_history_killers(stack, 1, qd2, WHITE, 1, 0);
  EXPECT_EQ(counter(WHITE, qd2).load(), 89999997u / 2) << "the counter that reached it halves too";
  EXPECT_EQ(counter(WHITE, h3).load(), 500u);
  EXPECT_EQ(counter(BLACK, qc2).load(), 1u);
}

TEST(ReductionStats, ClearAndEntries) {
  reduction_entry(W_KNIGHT, sq("f3")).cutoffs.store(5);
  relaxed_increment(reduction_entry(B_KING, sq("h8")).tries);
  EXPECT_EQ(reduction_stats[W_KNIGHT - 1][21].cutoffs.load(), 5u);
  EXPECT_EQ(reduction_stats[B_KING - 1][63].tries.load(), 1u);
  reduction_stats_clear();
  for (auto& row : reduction_stats)
    for (auto& e : row) ASSERT_TRUE(e.cutoffs.load() == 0 && e.tries.load() == 0);
}

}  // namespace
