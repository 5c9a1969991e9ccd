// Split points driven directly: a node of a real position is split among
// helpers that a test search has woken, and the results and flags are read
// back from the split point and the thread records.
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "eval/search_params.h"
#include "one_processor.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/split_point.h"
#include "search/threads.h"
#include "test_support.h"
#include "uci/engine_init.h"
#include "uci/options.h"

namespace {

constexpr int kCpus = 4;

// A node at ply 1, after the first generated move of the position, with its
// move list generated and scored, ready to be split after one move.
struct Node {
  ST_POSITION pos;
  ST_SEARCH_PLY stack[MAX_PLY];
  ST_MOVE_ENTRY buffer[SPLIT_MOVE_BUFFER];
  ST_UNDO undo;
  ST_MOVE_ENTRY* end = nullptr;

  explicit Node(const char* fen) {
    EXPECT_TRUE(set_position_from_fen(fen));
    pos = current_position;
    std::memset(static_cast<void*>(stack), 0, sizeof stack);
    for (auto& e : stack) e.killer1 = e.killer2 = e.mate_killer = e.threat_move = MOVE_NONE;
    stack[0].move_list = buffer;
    ST_MOVE_ENTRY* root_end = generate_moves(&pos, buffer);
    T_MOVE first = 0;
    for (ST_MOVE_ENTRY* e = buffer; e < root_end && !first; e++)
      if (is_legal(&pos, e->move)) first = e->move;
    stack[0].current_move = first;
    make_move(&pos, first, &undo);
    stack[1].move_list = root_end;
    enter_node(&pos, stack, 1, 0);
    end = generate_moves(&pos, stack[1].move_list);
    stack[2].move_list = end;
    score_moves(&pos, stack, 1, MOVE_NONE);
  }
  bool in_list(T_MOVE m) const {
    for (ST_MOVE_ENTRY* e = stack[1].move_list; e < end; e++)
      if ((e->move & MOVE_KEY_MASK) == (m & MOVE_KEY_MASK)) return true;
    return false;
  }
};

// A search as "go" would run it, with kCpus threads awake.
class SplitPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_engine_init();
    cOptions::set_value(options.find("Max CPUs"), std::to_string(kCpus).c_str());
    apply_options(WHITE);
    // No limit and no input: a poll during a long split must not end the
    // search (the test's standard input may be at its end, read as "quit").
    no_clock = 1;
    movetime_limit = 0;
    node_limit = 0;
    saved_hooks_ = search_hooks;
    search_hooks.poll_input = [] {};
    search_state = STATE_SEARCHING;
    wake_helpers(search_params.Max_CPUs);
    for (auto& t : threads) t.stop = 0;
    threads[0].split_point = nullptr;
    ASSERT_EQ(search_thread_count(), kCpus);
    ASSERT_TRUE(all_helpers_idle());
  }
  void TearDown() override {
    search_hooks = saved_hooks_;
    search_state = STATE_IDLE;
    for (auto& t : threads) t.stop = 0;
    threads[0].split_point = nullptr;
  }
  ST_SEARCH_HOOKS saved_hooks_{};
  // Bounded wait until every helper is idle with no work pending: none was lost.
  static bool all_helpers_idle() {
    for (int i = 0; i < 2000; i++) {
      bool all = true;
      for (int k = 1; k < kCpus; k++)
        all = all && threads[k].idle.load() && !threads[k].has_work.load();
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

const char* const kMiddlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9";

TEST_F(SplitPoints, ACutoffEndsTheSplitWithALowerBoundAndClearsTheMastersStop) {
  Node n(kMiddlegame);
  // Every move beats this window: the first result anywhere fails high.
  int32_t alpha = -29000, beta = -28999, best = -30001;
  ASSERT_TRUE(split(&n.pos, n.stack, 1, alpha, beta, false, best, 5 * ONE_PLY, 1,
                    n.stack[1].move_list, n.end, 0));
  EXPECT_GE(best, beta);
  EXPECT_GE(alpha, beta);
  EXPECT_EQ(threads[0].stop.load(), 0) << "the cutoff here must not stop the node itself";
  EXPECT_TRUE(n.in_list(n.stack[1].pv[1])) << "the move that failed high leads the line";
  EXPECT_EQ(split_count[0].load(), 0u);
  EXPECT_EQ(threads[0].split_point.load(), nullptr);
  EXPECT_TRUE(all_helpers_idle());
}

TEST_F(SplitPoints, AStopFromASplitPointAboveSurvivesTheNestedSplit) {
  Node n(kMiddlegame);
  // The master works at a split point above at which a move failed high.
  ST_SPLIT_POINT& above = split_points[7][0];
  above.parent = nullptr;
  above.cutoff = 1;
  threads[0].split_point = &above;
  int32_t alpha = -30001 + 1, beta = 30001, best = -30001;
  ASSERT_TRUE(split(&n.pos, n.stack, 1, alpha, beta, true, best, 5 * ONE_PLY, 1,
                    n.stack[1].move_list, n.end, 0));
  EXPECT_EQ(threads[0].stop.load(), 1) << "the node's result must be thrown away";
  EXPECT_EQ(threads[0].split_point.load(), &above);
  above.cutoff = 0;
  EXPECT_TRUE(all_helpers_idle());
}

TEST_F(SplitPoints, AStoppedThreadOrOneWithEightSplitPointsSearchesAlone) {
  Node n(kMiddlegame);
  int32_t alpha = -100, beta = 100, best = -30001;
  split_count[0] = SPLIT_POINTS_PER_THREAD;
  EXPECT_FALSE(split(&n.pos, n.stack, 1, alpha, beta, true, best, 5 * ONE_PLY, 1,
                     n.stack[1].move_list, n.end, 0));
  split_count[0] = 0;
  threads[0].stop = 1;
  EXPECT_FALSE(split(&n.pos, n.stack, 1, alpha, beta, true, best, 5 * ONE_PLY, 1,
                     n.stack[1].move_list, n.end, 0));
  threads[0].stop = 0;
  EXPECT_EQ(alpha, -100);
  EXPECT_EQ(best, -30001);
}

TEST_F(SplitPoints, HelpersRestAfterTheirWorkAndWakeForTheNextSplit) {
  // With more threads than processors idle helpers spin only briefly, then
  // block: a later split must wake them. With a processor each they wait
  // awake between splits.
  auto helper_nodes = [] {
    uint64_t sum = 0;
    for (int k = 1; k < kCpus; k++) sum += threads[k].nodes.load();
    return sum;
  };
  auto all_resting = [] {
    for (int i = 0; i < 2000; i++) {
      bool all = true;
      for (int k = 1; k < kCpus; k++) all = all && threads[k].resting.load();
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  auto all_awake = [] {
    for (int i = 0; i < 2000; i++) {
      bool any = false;
      for (int k = 1; k < kCpus; k++) any = any || threads[k].resting.load();
      if (!any) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  auto any_resting_within_20ms = [] {
    for (int i = 0; i < 20; i++) {
      for (int k = 1; k < kCpus; k++)
        if (threads[k].resting.load()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  const bool fit = platform_processor_count() >= kCpus;
  for (int round = 0; round < 4; round++) {
    const bool crowded = round < 2;
    if (crowded) {
      OneProcessor pin;
      if (!pin.pinned()) continue;
      wake_helpers(kCpus);
    } else {
      if (!fit) break;
      wake_helpers(kCpus);
      ASSERT_TRUE(all_awake()) << "the start of a search woke no helper, round " << round;
    }
    // On a busy machine the master can search every move before a woken
    // helper runs, so a round tries a few splits; helpers that are never
    // woken fail all.
    bool helped = false;
    for (int attempt = 0; attempt < 20 && !helped; attempt++) {
      hash_clear();  // each attempt searches the whole tree again
      if (crowded) {
        ASSERT_TRUE(all_resting()) << round;
      } else {
        EXPECT_FALSE(any_resting_within_20ms()) << round;
      }
      const uint64_t before = helper_nodes();
      Node n(kMiddlegame);
      int32_t alpha = -30000, beta = 30000, best = -30001;
      ASSERT_TRUE(split(&n.pos, n.stack, 1, alpha, beta, true, best, 6 * ONE_PLY, 1,
                        n.stack[1].move_list, n.end, 0));
      EXPECT_GT(best, -30000) << round;
      EXPECT_TRUE(all_helpers_idle());
      helped = helper_nodes() > before;
      if (!crowded) {
        EXPECT_FALSE(any_resting_within_20ms()) << "after a split, round " << round;
      }
    }
    EXPECT_TRUE(helped) << "the helpers took part in no split of round " << round;
  }
}

TEST_F(SplitPoints, AFullWindowSplitSearchesEveryRemainingMove) {
  Node n(kMiddlegame);
  int32_t alpha = -30000, beta = 30000, best = -30001;
  uint32_t before = 0;
  for (ST_MOVE_ENTRY* e = n.stack[1].move_list; e < n.end; e++) before += is_legal(&n.pos, e->move);
  ASSERT_TRUE(split(&n.pos, n.stack, 1, alpha, beta, true, best, 4 * ONE_PLY, 1,
                    n.stack[1].move_list, n.end, 0));
  EXPECT_GT(best, -30000);
  EXPECT_LT(best, 30000);
  EXPECT_EQ(alpha, best) << "an exact score inside the window";
  EXPECT_EQ(split_points[0][0].moves, 1 + before) << "each move handed out exactly once";
  // Every participant's copies are its own: the position's self pointers aim
  // into the copy, and no list pointer of the stack copy leads back into the
  // master's buffers.
  const ST_SPLIT_POINT& sp = split_points[0][0];
  for (int k = 0; k < kCpus; k++) {
    const ST_POSITION& p = sp.positions[k];
    EXPECT_EQ(p.board, &p.squares[64]) << k;
    EXPECT_EQ(p.pawn_files_ptr[1], &p.pawn_files[1][4]) << k;
    for (int ply = 0; ply <= 1; ply++) EXPECT_EQ(sp.stacks[k][ply].move_list, nullptr) << k;
    EXPECT_EQ(sp.stacks[k][2].move_list, sp.move_buffers[k]) << k;
  }
  EXPECT_TRUE(n.in_list(n.stack[1].pv[1]));
  EXPECT_EQ(threads[0].stop.load(), 0);
  EXPECT_TRUE(all_helpers_idle());
}

}  // namespace
