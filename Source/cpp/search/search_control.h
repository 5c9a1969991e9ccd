// Search control globals and the entry of a search.
#pragma once
#include <atomic>

#include "core/position.h"
#include "search/search_stack.h"

enum SEARCH_STATE : uint32_t {
  STATE_IDLE = 0,
  STATE_SEARCHING = 1,
  STATE_PONDERING = 2,
  STATE_PONDERHIT = 3,
  STATE_STOP = 4
};
extern std::atomic<uint32_t> search_state;
extern std::atomic<bool> quit_requested;
extern uint32_t start_time;
extern T_MOVE best_move;
extern T_MOVE ponder_move;

// Nodes between input polls. The poll counter is shared by all threads and
// only grows by atomic additions (helpers add theirs in small batches), so a
// count never moves backwards; thread 0 resets it at each poll.
constexpr uint32_t DEFAULT_POLL_INTERVAL = 20000;
extern std::atomic<uint32_t>& poll_count;
extern uint32_t poll_interval;
extern uint32_t node_limit;
extern uint32_t depth_limit;
extern uint32_t movetime_limit;
extern int32_t target_time;
extern int32_t extra_time;
extern int32_t max_time;
extern uint32_t no_clock;
extern T_MOVE best_line[MAX_PLY];
extern int32_t search_iteration;
extern int32_t last_report_time;

// Nodes of all threads in this search: the sum of the per-thread counters,
// each written only by its own thread.
uint64_t node_count();
void reset_node_counts();

// The time budget of one "go" for the side to move.
struct ST_TIME_BUDGET {
  int32_t target_time;
  int32_t max_time;
};
ST_TIME_BUDGET compute_time_budget(uint32_t time, uint32_t inc, uint32_t movestogo,
                                   bool ponder_option);

// What the search asks of the command layer, which fills the record at
// start-up: the poll of the lines read during a search, and the search line
// printed whenever a root move raises the best score. Until then the search
// neither reads nor prints.
struct ST_SEARCH_HOOKS {
  void (*poll_input)();
  void (*print_pv_info)(const T_MOVE* line, int depth, int score);
};
extern ST_SEARCH_HOOKS search_hooks;

// The first steps of every "go": the start time and the results cleared.
void begin_search();
// The search of a "go" that the book did not answer: the time budget, the
// limits and the root search, run synchronously on the main thread. An
// infinite or pondering search then answers only after "stop" or
// "ponderhit" (or "quit", which sets quit_requested). searchmoves is ended by 0.
void run_search(bool infinite, uint32_t wtime, uint32_t btime, uint32_t winc, uint32_t binc,
                uint32_t movestogo, bool ponder, uint32_t depth, uint32_t nodes, uint32_t movetime,
                const T_MOVE* searchmoves);
// "ponderhit" read during a search.
void on_ponderhit();
// Thread 0 only: the progress line about once a second and the limits; the
// node limit only with `node_limit_too`, so that a search with a node limit
// stops at the same node however fast the clock runs.
void check_time_and_report(bool node_limit_too = true);
// Thread 0: the input poll and the clock test once the shared poll counter has
// reached the poll interval, and besides at least every POLL_PERIOD_MS however
// slowly the nodes come. Called at its own nodes and while it waits for
// helpers at one of its split points, so that their nodes are timed too.
constexpr int32_t POLL_PERIOD_MS = 10;
void poll_if_due();
// Bookkeeping of every node on entry: counts it, polls on thread 0, resets the
// node's stack fields.
void enter_node(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int thread);
// Blocks on input until the search may answer: "stop", "quit" (which also
// requests the shut-down), "ponderhit" while pondering, or with
// other_lines_end any line but "isready", which is answered at once.
void wait_for_release(bool other_lines_end);
// Elapsed milliseconds since start_time, read as a signed number.
int32_t elapsed_ms();
