// The time budget of a "go" and the node counters.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "search/search_control.h"
#include "search/search_stack.h"
#include "search/threads.h"

namespace {

TEST(TimeBudget, Table) {
  struct Case {
    uint32_t time, inc, movestogo;
    bool ponder;
    int32_t target, max;
  } cases[] = {
      {60000, 0, 0, false, 1500, 7500},
      {60000, 1000, 0, false, 3000, 15000},
      {60000, 20000, 0, false, 22000, 19900},  // the increment rules the hard limit
      {1000, 0, 1, false, 500, 500},
      {600, 0, 1, false, 300, 100},
      {400, 0, 1, false, 200, -100},  // below the margin: stop after iteration 2
      {60000, 0, 40, false, 3000, 6000},
      {60000, 0, 10, false, 6000, 20000},  // 4 * time / 10 above time / 3
      {60000, 0, 2, false, 30000, 20000},
      {60000, 0, 0, true, 1875, 7500},  // "Ponder" adds a quarter
      {1000, 0, 1, true, 500, 500},     // ... capped at the hard limit
      {0, 0, 0, false, 0, 0},           // "go" without any limit
      // Negative clocks (sent as "wtime -1", read wrapped) plan no time.
      {0xffffffffu, 0, 0x80000000u, false, 0, 0},
      {0xffffffffu, 0xffffffffu, 0, false, -1, 0},
      {(uint32_t)-50, 100, 0, false, 99, 0},
      {(uint32_t)-5000, 0, 0, false, -125, -625},
      {(uint32_t)-5000, 0, 30, false, -250, -1666},
      // The largest clock keeps its sums in range.
      {0x7fffffffu, 0x7fffffffu, 0, false, 1932735233, 1932735233},
      // An increment above the clock never plans past the clock.
      {1000, 5000, 0, false, 850, 850},
      {100, 1000, 0, false, 40, 40},
      {10, 1000, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    ST_TIME_BUDGET b = compute_time_budget(c.time, c.inc, c.movestogo, c.ponder);
    EXPECT_EQ(c.target, b.target_time) << c.time << " " << c.inc << " " << c.movestogo;
    EXPECT_EQ(c.max, b.max_time) << c.time << " " << c.inc << " " << c.movestogo;
    if (c.inc != 0 && c.time != 0 && c.time < 0x80000000u && c.inc < 0x80000000u) {
      EXPECT_LT(b.max_time, (int32_t)c.time);
    }
  }
}

}  // namespace

namespace {

TEST(NodeCounters, NoIncrementIsLostBetweenThreads) {
  // Helper-thread indices never poll, so only the counting is exercised.
  // Helpers hand their nodes to the poll counter in whole batches: a multiple
  // of the batch size arrives in full.
  constexpr int kThreads = 4, kNodes = 800 * 256;
  reset_node_counts();
  poll_count.store(0);
  std::vector<std::thread> workers;
  static ST_POSITION positions[kThreads + 1];
  static ST_SEARCH_PLY stacks[kThreads + 1][MAX_PLY];
  for (int t = 1; t <= kThreads; t++)
    workers.emplace_back([t] {
      for (int i = 0; i < kNodes; i++) enter_node(&positions[t], stacks[t], 1, t);
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ((uint64_t)kThreads * kNodes, node_count());
  EXPECT_EQ((uint32_t)kThreads * kNodes, poll_count.load());
  reset_node_counts();
}

}  // namespace
