// Helper threads and split points.
//
// Thread 0 runs the root; threads 1..7 are started once and join a search at
// split points of nodes that the search offers them. Only threads whose index
// is below the active count (the "Max CPUs" of the running search) take part.
#pragma once
#include <atomic>

#include "core/position.h"
#include "platform/platform.h"

struct ST_SEARCH_PLY;
struct ST_SPLIT_POINT;  // defined in threads.cpp

constexpr int SPLIT_POINTS_PER_THREAD = 8;
constexpr int SPLIT_MOVE_BUFFER = 2048;

// One record per thread, each on its own cache lines: the flags are polled by
// spinning threads and must not share a line with another thread's record or
// with a counter that a search thread bumps at every node.
struct alignas(CACHE_LINE) ST_THREAD {
  std::atomic<ST_SPLIT_POINT*> split_point{nullptr};  // split point the thread was last given
  std::atomic<uint8> stop{0};      // abandon the current work (tested by every node)
  std::atomic<uint8> running{0};   // the helper has started and not ended
  std::atomic<uint8> idle{0};      // waits for work and may be given some
  std::atomic<uint8> has_work{0};  // a split point was handed over and not yet taken up
  std::atomic<uint8> resting{0};   // blocked until a split hands it work
  // Written at every node by this thread alone, on a line of their own.
  alignas(CACHE_LINE) std::atomic<uint64_t> nodes{0};  // nodes of the current search
  uint32_t qnode_count = 0;  // quiescence nodes since the thread last entered qsearch from search
  ST_MOVE_ENTRY* move_list_limit = nullptr;  // end of the buffer the thread's lists are in
};
static_assert(sizeof(ST_THREAD) % CACHE_LINE == 0, "thread records must not share cache lines");

extern ST_THREAD threads[MAX_THREADS];
extern ST_LOCK split_lock;   // choosing helpers and filling a split point
extern ST_LOCK output_lock;  // the progress line
extern std::atomic<uint8> threads_quit;

// Threads taking part in the running search (1..8), set by wake_helpers.
extern std::atomic<int> active_threads;
inline int search_thread_count() { return active_threads.load(std::memory_order_relaxed); }

inline bool thread_stopped(int t) { return threads[t].stop.load(std::memory_order_relaxed) != 0; }

// Start-up and shut-down.
void init_split_locks();
void init_threads();
// Wakes every helper, asks it to end and waits until all have ended.
void stop_threads();
void destroy_thread_locks();

// Called by the root at the start of every search with the clamped "Max CPUs":
// records how many threads take part and, when that is 2 or more, wakes the
// helpers.
void wake_helpers(int max_cpus);

// Body of helper thread k (1..7).
void helper_thread_main(int k);
// The splitting thread's wait at its own split point: helps where it may and
// returns when every participant has left sp.
void master_idle_loop(int t, ST_SPLIT_POINT* sp);
// True when some idle thread may help thread t.
bool helper_available(int t);
// Offers the rest of the node's move list (cursor..end) to idle threads.
// Returns true when the split took place and is finished; alpha, beta and best
// then hold what the split point reached. Returns false when no helper could
// be had; the node then goes on alone.
bool split(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t& alpha, int32_t& beta, bool pv,
           int32_t& best, int32_t depth, uint32_t moves, ST_MOVE_ENTRY* cursor, ST_MOVE_ENTRY* end,
           int t);
// One thread's share of the work at a split point.
void search_split_point(ST_SPLIT_POINT* sp, int t);
// update_pv on the own stack, and the same line into the master stack's entry.
void copy_pv_to_master(ST_SEARCH_PLY* master_stack, ST_SEARCH_PLY* own_stack, int ply);
