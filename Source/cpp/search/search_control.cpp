#include "search/search_control.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "eval/search_params.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/threads.h"
#include "tablebase/nalimov.h"

// Read by every thread at every node: on a line that nothing written per node
// shares.
alignas(CACHE_LINE) std::atomic<uint32_t> search_state{STATE_IDLE};
std::atomic<bool> quit_requested{false};
uint32_t start_time;
T_MOVE best_move;
T_MOVE ponder_move;

// Thread 0 writes the poll counter and its clock-read count at every node:
// nothing that other threads read in their nodes may share their line.
namespace {
struct alignas(CACHE_LINE) ST_POLL_LINE {
  std::atomic<uint32_t> count{0};
  // poll_if_due reads the clock once in CLOCK_READ_CALLS calls (thread 0's
  // nodes and the turns of its waits), to poll by time as well as by nodes.
  uint32_t calls_since_clock_read = 0;
  int32_t last_poll_time = 0;
};
ST_POLL_LINE poll_line;
}  // namespace
std::atomic<uint32_t>& poll_count = poll_line.count;
uint32_t poll_interval = DEFAULT_POLL_INTERVAL;
uint32_t node_limit;
uint32_t depth_limit;
uint32_t movetime_limit;
int32_t target_time;
int32_t extra_time;
int32_t max_time;
uint32_t no_clock;
T_MOVE best_line[MAX_PLY] = {MOVE_NONE, MOVE_NONE};
int32_t search_iteration;
int32_t last_report_time;

namespace {
// "ponderhit" arrived while a search without a clock pondered on.
bool ponderhit_received;
// The search was stopped by its clock, node or movetime limit, not by "stop"
// or "quit".
bool stopped_by_limit;
constexpr uint32_t CLOCK_READ_CALLS = 256;
// A line read while the search waits to answer: as long as a command line.
constexpr int WAIT_LINE_SIZE = 4096;

void no_poll() {}
void no_search_line(const T_MOVE*, int, int) {}
}  // namespace

ST_SEARCH_HOOKS search_hooks = {no_poll, no_search_line};

uint64_t node_count() {
  uint64_t n = 0;
  for (int t = 0; t < MAX_THREADS; t++) n += threads[t].nodes.load(std::memory_order_relaxed);
  return n;
}

void reset_node_counts() {
  for (int t = 0; t < MAX_THREADS; t++) threads[t].nodes.store(0, std::memory_order_relaxed);
  poll_count.store(0, std::memory_order_relaxed);
}

int32_t elapsed_ms() { return (int32_t)(now_ms() - start_time); }

ST_TIME_BUDGET compute_time_budget(uint32_t time_u, uint32_t inc_u, uint32_t movestogo_u,
                                   bool ponder_option) {
  // Clock values are signed: "wtime -50" arrives wrapped and means an overdrawn
  // clock, so it must plan no time at all. A move count beyond 2^31 counts as a
  // game without one. Sums are formed in 64 bits.
  const int64_t top = INT32_MAX;
  int64_t time = (int32_t)time_u, inc = (int32_t)inc_u;
  int64_t mtg = movestogo_u > top ? 0 : movestogo_u;
  int64_t target, max;
  if (mtg == 0 && inc != 0) {
    target = time / 30 + inc;
    max = time / 4 > inc - 100 ? time / 4 : inc - 100;
    // An increment larger than the clock must not plan past the clock.
    int64_t cap = time - time / 10 - 50;
    if (cap < 0) cap = 0;
    if (max > cap) {
      max = cap;
      if (target > cap) target = cap;
    }
  } else if (mtg == 0) {
    target = time / 40;
    max = time / 8;
  } else if (mtg == 1) {
    target = time / 2;
    max = time / 2 < time - 500 ? time / 2 : time - 500;
  } else {
    target = time / (mtg < 20 ? mtg : 20);
    int64_t a = 4 * time / mtg, c = time / 3;
    max = a < c ? a : c;
  }
  if (ponder_option) {
    int64_t t = target + target / 4;
    target = t < max ? t : max;
  }
  ST_TIME_BUDGET b;
  b.target_time = (int32_t)(target > top ? top : target);
  b.max_time = (int32_t)(max > top ? top : max);
  return b;
}

void wait_for_release(bool other_lines_end) {
  // Nothing is searched while we wait: let the helpers sleep.
  wake_helpers(1);
  char line[WAIT_LINE_SIZE];
  for (;;) {
    if (!platform_read_line(line, sizeof line)) std::strcpy(line, "quit\n");
    if (strnicmp_ascii(line, "quit", 4) == 0) {
      search_state = STATE_STOP;
      quit_requested = true;
      return;
    }
    if (strnicmp_ascii(line, "isready", 7) == 0) {
      std::fputs("readyok\n", stdout);
      continue;
    }
    bool pondering = search_state.load() == STATE_PONDERING && !ponderhit_received;
    if (other_lines_end || strnicmp_ascii(line, "stop", 4) == 0 ||
        (pondering && strnicmp_ascii(line, "ponderhit", 9) == 0)) {
      search_state = STATE_STOP;
      return;
    }
  }
}

void begin_search() {
  start_time = now_ms();
  search_iteration = 1;
  best_move = 0;
  ponder_move = 0;
  easy_move = 0;
  mate_iterations = 0;
  reset_node_counts();
  best_line[0] = best_line[1] = MOVE_NONE;
  root_move_count = 0;
  last_report_time = 0;
  ponderhit_received = false;
  stopped_by_limit = false;
  poll_line.calls_since_clock_read = 0;
  poll_line.last_poll_time = 0;
}

void run_search(bool infinite, uint32_t wtime, uint32_t btime, uint32_t winc, uint32_t binc,
                uint32_t movestogo, bool ponder, uint32_t depth, uint32_t nodes, uint32_t movetime,
                const T_MOVE* searchmoves) {
  const ST_POSITION* pos = &current_position;
  bool white = pos->side == WHITE;
  uint32_t time = white ? wtime : btime, inc = white ? winc : binc;
  no_clock = infinite || (time == 0 && inc == 0 && (depth != 0 || nodes != 0 || movetime != 0));
  ST_TIME_BUDGET b = compute_time_budget(time, inc, movestogo, search_params.Ponder != 0);
  target_time = b.target_time;
  max_time = b.max_time;
  extra_time = 0;

  depth_limit = depth;
  node_limit = nodes;
  movetime_limit = movetime;
  search_state = ponder ? STATE_PONDERING : STATE_SEARCHING;
  poll_interval = nodes > 0 && nodes < DEFAULT_POLL_INTERVAL ? nodes : DEFAULT_POLL_INTERVAL;

  search_root(searchmoves);

  // A pondering search that ended by itself still answers only after
  // "ponderhit" or "stop"; an infinite one only after "stop", whatever limit
  // ended its iterations.
  uint32_t state = search_state.load();
  bool released = state == STATE_STOP && !stopped_by_limit;
  if (!quit_requested &&
      ((state == STATE_PONDERING && !ponderhit_received) || (infinite && !released)))
    wait_for_release(false);
}

void on_ponderhit() {
  if (no_clock) {
    ponderhit_received = true;
    return;
  }
  int32_t elapsed = elapsed_ms();
  uint64_t nodes = node_count();
  uint64_t first_nodes = root_move_count ? root_moves[0].nodes_total : 0;
  bool stop = (search_iteration >= 2 && root_move_count == 1) || mate_iterations >= 2 ||
              elapsed > max_time || elapsed > (int64_t)target_time + extra_time ||
              (elapsed > target_time / 16 && search_iteration >= 5 && easy_move != 0 &&
               first_nodes > nodes * 85 / 100) ||
              (elapsed > target_time / 32 && search_iteration >= 5 && easy_move != 0 &&
               first_nodes > nodes * 99 / 100);
  search_state = stop ? STATE_STOP : STATE_PONDERHIT;
}

void check_time_and_report(bool node_limit_too) {
  int32_t elapsed = elapsed_ms();
  uint64_t nodes = node_count();
  if (elapsed < 1000) {
    last_report_time = 0;
  } else if (elapsed - last_report_time >= 1000) {
    lock_take(&output_lock);
    std::printf("info nodes %" PRIu64 " nps %" PRIu64 " time %u hashfull %u tbhits %" PRIu64 "\n",
                nodes, nodes * 1000 / (uint64_t)elapsed, (uint32_t)elapsed, hash_fill(),
                nalimov.hits.load(std::memory_order_relaxed));
    lock_release(&output_lock);
    last_report_time = elapsed;
  }
  uint32_t state = search_state.load(std::memory_order_relaxed);
  if (state == STATE_PONDERING) return;
  // A movetime of 2^31 ms or more is longer than any elapsed time can read.
  const bool movetime_over = movetime_limit != 0 && (int64_t)elapsed >= (int64_t)movetime_limit;
  bool stop = false;
  if (search_iteration < 2) {
    // The limits act from the second iteration on, so that one is always
    // searched. But scoring the root moves before it can itself run on and
    // on (quiescence searches in a position crowded with queens): the hard
    // limits hold there too, the node limit once one poll interval past.
    stop = (!no_clock && elapsed > max_time) || movetime_over ||
           (node_limit_too && node_limit != 0 &&
            nodes >= (uint64_t)node_limit + DEFAULT_POLL_INTERVAL);
  } else {
    if (!no_clock) {
      int64_t budget = (int64_t)target_time + extra_time;
      stop = elapsed > max_time || (root_index == 1 && elapsed > budget) ||
             (root_research == 0 && elapsed > 6 * budget);
    }
    if (node_limit_too && node_limit != 0 && nodes >= node_limit) stop = true;
    if (movetime_over) stop = true;
  }
  if (stop && state != STATE_STOP) {
    stopped_by_limit = true;
    search_state = STATE_STOP;
  }
}

constexpr uint32_t HELPER_POLL_BATCH = 256;

void poll_if_due() {
  // Nodes can come very slowly (a split depth of one ply with more threads
  // than cores), but "stop", "isready" and the clock must be answered at once.
  const bool by_nodes =
      (int32_t)poll_count.load(std::memory_order_relaxed) >= (int32_t)poll_interval;
  if (!by_nodes) {
    if (++poll_line.calls_since_clock_read < CLOCK_READ_CALLS) return;
    poll_line.calls_since_clock_read = 0;
    if (elapsed_ms() - poll_line.last_poll_time < POLL_PERIOD_MS) return;
  }
  if (search_state.load(std::memory_order_relaxed) != STATE_STOP) search_hooks.poll_input();
  check_time_and_report(by_nodes);
  if (by_nodes) poll_count.store(0, std::memory_order_relaxed);
  poll_line.last_poll_time = elapsed_ms();
}

void enter_node(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int thread) {
  std::atomic<uint64_t>& own = threads[thread].nodes;
  const uint64_t mine = own.load(std::memory_order_relaxed) + 1;
  own.store(mine, std::memory_order_relaxed);
  // Helpers add to the shared poll counter in batches, so that no line is
  // written by every thread at every node; thread 0 counts each of its nodes.
  if (thread != 0) {
    if ((mine & (HELPER_POLL_BATCH - 1)) == 0)
      poll_count.fetch_add(HELPER_POLL_BATCH, std::memory_order_relaxed);
  } else {
    poll_count.fetch_add(1, std::memory_order_relaxed);
    poll_if_due();
  }
  ST_SEARCH_PLY* ss = &stack[ply];
  ss->recapture = 0;
  ss->current_move = MOVE_NONE;
  ss->pv[ply] = MOVE_NONE;
  if (!ss->eval_valid) {
    ss->king_safety[0] = ss->king_safety[1] = 0;
    ss->passed[0] = ss->passed[1] = 0;
  }
  ss->reduced = 0;
  ss->in_check = pos->checkers;
  stack[ply + 1].pv[ply + 1] = MOVE_NONE;
  if (ply + 2 >= MAX_PLY) return;
  ST_SEARCH_PLY* two = &stack[ply + 2];
  two->killer1 = two->killer2 = two->mate_killer = MOVE_NONE;
}
