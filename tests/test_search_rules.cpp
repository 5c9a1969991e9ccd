// The rule predicates of the search and the draw test, on small fixtures.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fen.h"
#include "core/keys.h"
#include "core/position.h"
#include "core/pst.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search.h"
#include "search/search_control.h"
#include "eval/search_params.h"
#include "uci/engine_init.h"

namespace {

void init_tables() { init_static_tables(); }

int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

ST_POSITION from_fen(const char* fen) {
  init_tables();
  EXPECT_TRUE(set_position_from_fen(fen)) << fen;
  return current_position;
}

T_MOVE mv(const char* from, const char* to, int piece, int captured = 0, int promotion = 0) {
  return make_move_word(sq(from), sq(to), piece, captured, promotion);
}

void clear_stats() {
  for (auto& row : reduction_stats)
    for (auto& e : row) {
      e.cutoffs.store(0);
      e.tries.store(0);
    }
}

class SearchRules : public ::testing::Test {
 protected:
  void SetUp() override {
    init_tables();
    search_params = ST_SEARCH_PARAMS{};
    search_params.LATE_MOVE_REDUCTION = MODE_ALL;
    search_params.REDUCE_ON = REDUCE_KNOWLEDGE | REDUCE_HISTORY;
    search_params.NULLMOVE = 1;
    search_params.STATIC_PRUNING_DEPTH = 3 * ONE_PLY;
    clear_stats();
  }
  void TearDown() override { clear_stats(); }
};

TEST_F(SearchRules, MoveGain) {
  ST_POSITION p = from_fen(START_FEN);
  EXPECT_EQ(pst[W_KNIGHT][sq("f3")] - pst[W_KNIGHT][sq("g1")],
            move_gain(&p, mv("g1", "f3", KNIGHT)));

  // A pawn takes a queen: the queen's value and its square, plus the pawn's step.
  p = from_fen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(2560 + pst[B_QUEEN][sq("d5")] - pst[W_PAWN][sq("e4")] + pst[W_PAWN][sq("d5")],
            move_gain(&p, mv("e4", "d5", PAWN, QUEEN)));

  // Promotion to a queen: the queen replaces the pawn.
  p = from_fen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(2304 - pst[W_PAWN][sq("a7")] + pst[W_QUEEN][sq("a8")],
            move_gain(&p, mv("a7", "a8", PAWN, 0, QUEEN)));

  // Black to move uses the black codes.
  p = from_fen("4k3/8/8/4b3/8/2N5/8/4K3 b - - 0 1");
  EXPECT_EQ(build::knight_value + pst[W_KNIGHT][sq("c3")] - pst[B_BISHOP][sq("e5")] +
                pst[B_BISHOP][sq("c3")],
            move_gain(&p, mv("e5", "c3", BISHOP, KNIGHT)));
}

TEST_F(SearchRules, ExtensionAmount) {
  ST_SEARCH_PARAMS& prm = search_params;
  prm.CHECK_EXTENSION = 40;
  prm.REPLAY_TO_CHECK_EXTENSION_1 = 30;
  prm.REPLAY_TO_CHECK_EXTENSION_2 = 5;
  prm.MATE_THREAT_EXTENSION = 7;
  prm.PAWN_ON_7TH_RANK_EXTENSION = 11;
  // Positions after the move; black is to move.
  const char* middle = "r3k3/4p3/8/8/8/8/4P3/R3K3 b - - 0 1";
  const char* seventh = "4k3/4P3/8/8/8/8/8/4K3 b - - 0 1";
  const char* pawn_ending = "4k3/4p3/8/8/8/8/4P3/4K3 b - - 0 1";
  struct Case {
    const char* fen;
    T_MOVE move;
    uint32_t checkers, in_check, evasions, mate_threat;
    int32_t expected;
  } cases[] = {
      {middle, mv("a1", "a2", ROOK), 0, 0, 0, 0, 0},
      {middle, mv("a1", "a2", ROOK), 1, 0, 0, 0, 40},
      {middle, mv("a1", "a2", ROOK), 0, 1, 1, 0, 30},
      {middle, mv("a1", "a2", ROOK), 0, 1, 2, 0, 5},
      {middle, mv("a1", "a2", ROOK), 0, 1, 3, 0, 0},
      {middle, mv("a1", "a2", ROOK), 0, 0, 0, 1, 7},
      {middle, mv("a1", "a2", ROOK), 1, 1, 1, 0, ONE_PLY},  // 70 capped at one ply
      {middle, mv("a1", "a2", ROOK), 0, 1, 2, 1, 12},
      {seventh, mv("e6", "e7", PAWN), 0, 0, 0, 0, 11},
      {seventh, mv("e6", "e7", PAWN), 1, 0, 0, 0, 51},
      // Entering a pawn ending replaces the sum, uncapped.
      {pawn_ending, mv("a1", "a8", ROOK, ROOK), 1, 0, 0, 0, 90},
      {pawn_ending, mv("a1", "a8", ROOK, QUEEN), 0, 0, 0, 0, 150},
      {pawn_ending, mv("a1", "a8", ROOK, KNIGHT), 1, 1, 1, 1, 60},
      {pawn_ending, mv("a1", "a8", ROOK, BISHOP), 0, 0, 0, 0, 60},
      {pawn_ending, mv("d1", "d2", ROOK, PAWN), 1, 0, 0, 0, 40},  // a pawn capture is no entry
      {middle, mv("a1", "a8", ROOK, KNIGHT), 0, 0, 0, 0, 0},      // pieces remain
  };
  for (const Case& c : cases) {
    ST_POSITION p = from_fen(c.fen);
    p.checkers = c.checkers;
    ST_SEARCH_PLY ss{};
    ss.current_move = c.move;
    ss.in_check = c.in_check;
    ss.evasions = c.evasions;
    EXPECT_EQ(c.expected, extension_amount(&p, &ss, c.mate_threat))
        << c.fen << " case " << (&c - cases);
    EXPECT_EQ(c.expected, ss.extension);
  }
}

TEST_F(SearchRules, CanReduceAndHistoryPrune) {
  // can_reduce sees the position after the move (black to move); history_prune before it.
  ST_POSITION after = from_fen("4k3/8/8/8/8/5N2/8/4K3 b - - 0 1");
  T_MOVE quiet = mv("g1", "f3", KNIGHT);
  ST_POSITION before = from_fen("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
  ST_REDUCTION_STAT& st = reduction_entry(W_KNIGHT, sq("f3"));

  // Empty statistics: reducible under every mode, never pruned.
  for (int32_t mode : {1, 2, 3}) {
    search_params.REDUCE_ON = mode;
    EXPECT_TRUE(can_reduce(&after, false, quiet)) << mode;
  }
  EXPECT_FALSE(history_prune(&before, quiet));

  struct Stat {
    uint32_t cutoffs, tries;
    bool history, both, prune;
  } stats[] = {
      {2, 1, true, true, false},   {3, 1, false, true, false}, {4, 1, false, true, false},
      {5, 1, false, false, false}, {0, 1, true, true, true},   {1, 4, true, true, false},
      {1, 5, true, true, true},
  };
  for (const Stat& s : stats) {
    st.cutoffs.store(s.cutoffs);
    st.tries.store(s.tries);
    search_params.REDUCE_ON = REDUCE_HISTORY;
    EXPECT_EQ(s.history, can_reduce(&after, false, quiet)) << s.cutoffs << "/" << s.tries;
    search_params.REDUCE_ON = REDUCE_KNOWLEDGE | REDUCE_HISTORY;
    EXPECT_EQ(s.both, can_reduce(&after, false, quiet)) << s.cutoffs << "/" << s.tries;
    search_params.REDUCE_ON = REDUCE_KNOWLEDGE;
    EXPECT_TRUE(can_reduce(&after, false, quiet));
    EXPECT_EQ(s.prune, history_prune(&before, quiet)) << s.cutoffs << "/" << s.tries;
  }
  st.cutoffs.store(0);
  st.tries.store(9);
  search_params.REDUCE_ON = REDUCE_KNOWLEDGE | REDUCE_HISTORY;

  // The mode switches: history pruning follows LATE_MOVE_REDUCTION.
  search_params.LATE_MOVE_REDUCTION = MODE_NON_PV;
  EXPECT_FALSE(can_reduce(&after, true, quiet));
  EXPECT_TRUE(can_reduce(&after, false, quiet));
  EXPECT_TRUE(history_prune(&before, quiet));
  search_params.LATE_MOVE_REDUCTION = MODE_OFF;
  EXPECT_FALSE(can_reduce(&after, false, quiet));
  EXPECT_FALSE(history_prune(&before, quiet));
  search_params.LATE_MOVE_REDUCTION = MODE_ALL;

  // Captures and promotions are never reduced nor pruned.
  reduction_entry(W_KNIGHT, sq("e5")).tries.store(9);
  EXPECT_FALSE(history_prune(&before, mv("g1", "e5", KNIGHT, PAWN)));
  EXPECT_FALSE(can_reduce(&after, false, mv("g1", "f3", KNIGHT, PAWN)));
  EXPECT_FALSE(can_reduce(&after, false, mv("a7", "a8", PAWN, 0, QUEEN)));

  // Pawn moves: a passed-pawn move is kept, a blocked one is not protected.
  struct PawnCase {
    const char* after;
    const char* before;
    const char* from;
    const char* to;
    bool passed;
  } pawns[] = {
      {"4k3/8/4P3/8/8/8/8/4K3 b - - 0 1", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5", "e6", true},
      {"4k3/4p3/4P3/8/8/8/8/4K3 b - - 0 1", "4k3/4p3/8/4P3/8/8/8/4K3 w - - 0 1", "e5", "e6", false},
      {"4k3/3p4/4P3/8/8/8/8/4K3 b - - 0 1", "4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", "e5", "e6", false},
      // an enemy pawn behind does not stop it
      {"4k3/8/4P3/3p4/8/8/8/4K3 b - - 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "e6", true},
  };
  for (const PawnCase& c : pawns) {
    ST_POSITION a = from_fen(c.after), b = from_fen(c.before);
    T_MOVE m = mv(c.from, c.to, PAWN);
    reduction_entry(W_PAWN, sq(c.to)).cutoffs.store(0);
    reduction_entry(W_PAWN, sq(c.to)).tries.store(9);
    EXPECT_EQ(!c.passed, can_reduce(&a, false, m)) << c.after;
    EXPECT_EQ(!c.passed, history_prune(&b, m)) << c.before;
  }
}

TEST_F(SearchRules, StaticNullPrune) {
  // Kings and one pawn: the opponent can win nothing, so only the guards decide.
  ST_POSITION p = from_fen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  ST_SEARCH_PLY stack[8] = {};
  stack[6].static_eval = 1000;
  struct Case {
    int ply;
    int32_t depth, beta, dks, ext1, ext2, nullmove;
    bool expected;
  } cases[] = {
      {6, ONE_PLY, 900, 0, 0, 0, 1, true},
      {6, ONE_PLY, 900, 0, 0, 0, 0, false},      // NULLMOVE off
      {6, ONE_PLY, 959, 0, 0, 0, 1, true},       // margin 1
      {6, ONE_PLY, 960, 0, 0, 0, 1, false},      // margin 0
      {6, 2 * ONE_PLY, 900, 0, 0, 0, 1, false},  // the depth counts above one ply
      {6, 3 * ONE_PLY, 900, 0, 0, 0, 1, false},  // 1000 - 186 - 40 - 900 < 1
      {6, 3 * ONE_PLY, 700, 0, 0, 0, 1, true},
      {6, 3 * ONE_PLY + 1, 0, 0, 0, 0, 1, false},  // deeper than STATIC_PRUNING_DEPTH
      {4, ONE_PLY, 900, 0, 0, 0, 1, false},        // plies 1 to 4 never
      {6, ONE_PLY, 900, -50, 0, 0, 1, false},
      {6, ONE_PLY, 900, -49, 0, 0, 1, true},
      {6, ONE_PLY, 900, 0, 62, 0, 1, false},
      {6, ONE_PLY, 900, 0, 0, 30, 1, false},
  };
  for (const Case& c : cases) {
    search_params.NULLMOVE = c.nullmove;
    stack[c.ply].static_eval = 1000;
    stack[c.ply - 1].extension = c.ext1;
    stack[c.ply - 2].extension = c.ext2;
    EXPECT_EQ(c.expected, static_null_prune(&p, stack, c.ply, c.depth, c.beta, c.dks))
        << "case " << (&c - cases);
    stack[c.ply - 1].extension = stack[c.ply - 2].extension = 0;
  }
}

TEST_F(SearchRules, MovesConnected) {
  struct Case {
    const char* fen;  // the node's position, first already made
    T_MOVE first, second;
    bool expected;
  } cases[] = {
      // No reply known.
      {"4k3/8/8/5N2/8/8/8/4K3 b - - 0 1", mv("d4", "f5", KNIGHT), MOVE_NONE, false},
      // The reply moves the piece that moved first.
      {"4k3/8/8/5N2/8/8/8/4K3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("f5", "d6", KNIGHT), true},
      // The reply goes to the square that first left.
      {"4k3/8/8/5N2/8/8/8/R3K3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("a1", "a4", ROOK), false},
      {"4k3/8/8/5N2/8/8/8/3RK3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("d1", "d4", ROOK), true},
      // The first move opened the reply's line: d4 lies between b2 and h8.
      {"4k3/8/8/5N2/8/8/1B6/4K3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("b2", "h8", BISHOP), true},
      // The knight on f5 guards the reply's destination.
      {"4k3/8/7R/5N2/8/8/8/4K3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("h6", "d6", ROOK), true},
      {"4k3/8/7R/5N2/8/8/8/4K3 b - - 0 1", mv("d4", "f5", KNIGHT), mv("h6", "g6", ROOK), false},
      // A rook on a4 guards a8 through the reply's own origin a7.
      {"4k3/R7/8/8/R7/8/8/4K3 b - - 0 1", mv("a1", "a4", ROOK), mv("a7", "a8", ROOK), true},
      {"4k3/R7/n7/8/R7/8/8/4K3 b - - 0 1", mv("a1", "a4", ROOK), mv("a7", "a8", ROOK), false},
      // The reply uncovers the rook on e1 against the king on e8.
      {"4k3/8/8/8/4N3/8/8/4RK2 b - - 0 1", mv("a1", "e1", ROOK), mv("e4", "f6", KNIGHT), true},
      {"4k3/4p3/8/8/4N3/8/8/4RK2 b - - 0 1", mv("a1", "e1", ROOK), mv("e4", "f6", KNIGHT), false},
  };
  for (const Case& c : cases) {
    ST_POSITION p = from_fen(c.fen);
    EXPECT_EQ(c.expected, moves_connected(&p, c.first, c.second))
        << c.fen << " case " << (&c - cases);
  }
}

TEST(DrawRules, MaterialFiftyAndRepetition) {
  init_tables();
  struct Case {
    const char* fen;
    bool expected;
  } material[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", true},
      {"4k3/8/8/8/8/8/8/2BNK3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
      {"3nk3/8/8/8/8/8/8/3BK3 w - - 0 1", false},  // 1,696 together
      {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false},
  };
  for (const Case& c : material) {
    ST_POSITION p = from_fen(c.fen);
    p.key = 0x1234;
    EXPECT_EQ(c.expected, is_draw(&p)) << c.fen;
  }

  ST_POSITION p = from_fen("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  p.key = 0x1234;
  std::memset(p.key_history, 0, sizeof p.key_history);
  p.fifty = 100;
  p.last_move = 0;
  EXPECT_TRUE(is_draw(&p));
  p.fifty = 101;
  p.last_move = 1;
  EXPECT_TRUE(is_draw(&p));
  p.fifty = 99;
  EXPECT_FALSE(is_draw(&p));

  // The position 4 plies back repeats.
  p.game_ply = 10;
  p.key_history[6] = p.key;
  struct Rep {
    uint32_t fifty, game_ply;
    bool expected;
  } reps[] = {{5, 10, true}, {4, 10, false}, {99, 10, true}, {99, 5, true}, {99, 4, false}};
  for (const Rep& r : reps) {
    p.fifty = r.fifty;
    p.game_ply = r.game_ply;
    std::memset(p.key_history, 0, sizeof p.key_history);
    p.key_history[r.game_ply - 4] = p.key;
    EXPECT_EQ(r.expected, is_draw(&p)) << r.fifty << " " << r.game_ply;
  }
  // Odd distances are never compared (the other side was to move).
  std::memset(p.key_history, 0, sizeof p.key_history);
  p.fifty = 50;
  p.game_ply = 10;
  p.key_history[7] = p.key;
  EXPECT_FALSE(is_draw(&p));
}

TEST(SearchLine, UpdatePv) {
  ST_SEARCH_PLY stack[6] = {};
  stack[2].current_move = 0x20005;
  stack[3].pv[3] = 0x20006;
  stack[3].pv[4] = 0x20007;
  stack[3].pv[5] = MOVE_NONE;
  stack[2].pv[5] = 0x2abcd;  // stale entries beyond the new end
  update_pv(stack, 2);
  EXPECT_EQ(0x20005u, stack[2].pv[2]);
  EXPECT_EQ(0x20006u, stack[2].pv[3]);
  EXPECT_EQ(0x20007u, stack[2].pv[4]);
  EXPECT_EQ(MOVE_NONE, stack[2].pv[5]);
  stack[3].pv[3] = MOVE_NONE;
  update_pv(stack, 2);
  EXPECT_EQ(MOVE_NONE, stack[2].pv[3]);
}

}  // namespace

namespace {

TEST(RootOrder, Comparisons) {
  auto rm = [](T_MOVE m, int32_t q, int32_t score, uint32_t bound, uint32_t it, uint64_t nodes) {
    ST_ROOT_MOVE r{};
    r.move = m;
    r.qscore = q;
    r.score = score;
    r.bound = bound;
    r.iteration = it;
    r.nodes_last = nodes;
    return r;
  };
  // First iteration: by quiescence score, the best line's move ahead of all.
  best_line[0] = MOVE_NONE;
  ST_ROOT_MOVE a = rm(0x20001, 50, 0, 0, 0, 0), b = rm(0x20002, 40, 0, 0, 0, 0),
               c = rm(0x20003, 50, 0, 0, 0, 0);
  EXPECT_LT(cmp_root_by_qscore(&a, &b), 0);
  EXPECT_GT(cmp_root_by_qscore(&b, &a), 0);
  EXPECT_GT(cmp_root_by_qscore(&a, &c), 0);  // never equal: the other goes first
  EXPECT_GT(cmp_root_by_qscore(&c, &a), 0);
  best_line[0] = b.move;
  EXPECT_GT(cmp_root_by_qscore(&a, &b), 0);
  EXPECT_LT(cmp_root_by_qscore(&b, &a), 0);
  best_line[0] = MOVE_NONE;

  // Later iterations: exact scores of the newer iteration, then score, then effort.
  ST_ROOT_MOVE exact_new = rm(0x20001, 0, 10, BOUND_EXACT, 5, 100);
  ST_ROOT_MOVE low_new = rm(0x20002, 0, -INFINITE_SCORE, BOUND_UPPER, 5, 900);
  ST_ROOT_MOVE exact_old = rm(0x20003, 0, 90, BOUND_EXACT, 4, 50);
  ST_ROOT_MOVE low_new_small = rm(0x20004, 0, -INFINITE_SCORE, BOUND_UPPER, 5, 10);
  EXPECT_LT(cmp_root_by_score(&exact_new, &exact_old), 0);
  EXPECT_GT(cmp_root_by_score(&exact_old, &exact_new), 0);
  EXPECT_LT(cmp_root_by_score(&exact_new, &low_new), 0);
  EXPECT_LT(cmp_root_by_score(&exact_old, &low_new), 0);  // an older iteration but a higher score
  EXPECT_LT(cmp_root_by_score(&low_new, &low_new_small), 0);
  EXPECT_GT(cmp_root_by_score(&low_new_small, &low_new), 0);
  EXPECT_GT(cmp_root_by_score(&low_new, &low_new), 0);
}

}  // namespace
