#include "threads.h"

#include "pawns.h"
#include "search_control.h"

// One node offered to idle threads. Everything but the lock and the atomics
// is written by the splitting thread under split_lock before the participants'
// has_work flags are released, and read by them only after they acquired it.
struct ST_SPLIT_POINT {
  ST_SPLIT_POINT* parent;  // split point whose work the master was doing when it split
  std::atomic<int32_t> alpha, beta, best;
  int32_t ply, depth;
  uint8 pv;
  int32_t master;
  std::atomic<uint32_t> slaves[MAX_THREADS];
  ST_LOCK lock;
  ST_MOVE_ENTRY* cursor;
  ST_MOVE_ENTRY* end;
  uint32_t moves;
  std::atomic<uint32_t> workers;
  std::atomic<uint8> cutoff;  // a move here failed high
};

ST_THREAD threads[MAX_THREADS];
ST_LOCK split_lock;
ST_LOCK output_lock;
std::atomic<uint8> threads_quit{0};
std::atomic<int> active_threads{1};

namespace {
ST_SPLIT_POINT split_points[MAX_THREADS][SPLIT_POINTS_PER_THREAD];
std::atomic<uint32_t> split_count[MAX_THREADS];
int helper_index[MAX_THREADS];
int helpers_started;

bool must_sleep(int k) {
  if (threads_quit.load(std::memory_order_acquire)) return false;
  return search_state.load(std::memory_order_relaxed) == STATE_IDLE || k >= search_thread_count();
}

void helper_entry(void* arg) {
  int k = *static_cast<const int*>(arg);
  helper_thread_main(k);
}

// The wait of thread t: for a helper with nothing of its own to wait for
// (wait_sp null) until the helpers must end, for a master until the last
// participant has left wait_sp.
void idle_loop(int t, ST_SPLIT_POINT* wait_sp) {
  ST_THREAD& self = threads[t];
  for (;;) {
    if (wait_sp) {
      if (wait_sp->workers.load(std::memory_order_acquire) == 0) return;
    } else {
      if (threads_quit.load(std::memory_order_acquire)) return;
      if (must_sleep(t)) {
        platform_helper_sleep(t, must_sleep);
        continue;
      }
    }
    if (self.has_work.load(std::memory_order_acquire)) {
      ST_SPLIT_POINT* sp = self.split_point.load(std::memory_order_relaxed);
      self.has_work.store(0, std::memory_order_relaxed);
      search_split_point(sp, t);
      self.idle.store(1, std::memory_order_release);
    } else {
      cpu_pause();
    }
  }
}
}  // namespace

void init_split_locks() {
  for (int t = 0; t < MAX_THREADS; t++)
    for (int i = 0; i < SPLIT_POINTS_PER_THREAD; i++) lock_init(&split_points[t][i].lock);
}

void init_threads() {
  alloc_pawn_tables(MAX_THREADS);
  for (int t = 0; t < MAX_THREADS; t++) split_count[t].store(0, std::memory_order_relaxed);
  lock_init(&split_lock);
  lock_init(&output_lock);
  platform_wake_init(MAX_THREADS);
  threads_quit.store(0, std::memory_order_relaxed);
  active_threads.store(1, std::memory_order_relaxed);
  for (int k = 1; k < MAX_THREADS; k++) {
    threads[k].stop.store(0, std::memory_order_relaxed);
    threads[k].has_work.store(0, std::memory_order_relaxed);
    threads[k].idle.store(1, std::memory_order_relaxed);
    threads[k].running.store(0, std::memory_order_relaxed);
  }
  // One at a time: each helper has read its index before the next starts.
  helpers_started = 0;
  for (int k = 1; k < MAX_THREADS; k++) {
    helper_index[k] = k;
    if (!platform_thread_start(k, helper_entry, &helper_index[k])) break;
    while (!threads[k].running.load(std::memory_order_acquire)) cpu_pause();
    helpers_started = k;
  }
}

void helper_thread_main(int k) {
  threads[k].running.store(1, std::memory_order_release);
  idle_loop(k, nullptr);
  threads[k].running.store(0, std::memory_order_release);
}

void wake_helpers(int max_cpus) {
  // A thread that could not be started never takes part.
  if (max_cpus > helpers_started + 1) max_cpus = helpers_started + 1;
  if (max_cpus < 1) max_cpus = 1;
  active_threads.store(max_cpus, std::memory_order_relaxed);
  if (max_cpus >= 2) platform_wake(1, MAX_THREADS - 1);
}

void stop_threads() {
  search_state.store(STATE_SEARCHING, std::memory_order_relaxed);
  active_threads.store(MAX_THREADS, std::memory_order_relaxed);
  for (int t = 0; t < MAX_THREADS; t++) threads[t].stop.store(1, std::memory_order_relaxed);
  threads_quit.store(1, std::memory_order_release);
  platform_wake(1, MAX_THREADS - 1);
  for (int k = 1; k <= helpers_started; k++)
    while (threads[k].running.load(std::memory_order_acquire)) cpu_pause();
  for (int k = 1; k <= helpers_started; k++) platform_thread_join(k);
  helpers_started = 0;
}

void destroy_thread_locks() {
  lock_destroy(&split_lock);
  lock_destroy(&output_lock);
  for (int t = 0; t < MAX_THREADS; t++)
    for (int i = 0; i < SPLIT_POINTS_PER_THREAD; i++) lock_destroy(&split_points[t][i].lock);
  platform_wake_destroy();
}

bool helper_available(int t) {
  int n = search_thread_count();
  for (int k = 0; k < n; k++) {
    if (k == t || !threads[k].idle.load(std::memory_order_acquire)) continue;
    uint32_t c = split_count[k].load(std::memory_order_relaxed);
    if (c == 0 || n == 2) return true;
    if (split_points[k][c - 1].slaves[t].load(std::memory_order_relaxed)) return true;
  }
  return false;
}

void master_idle_loop(int t, ST_SPLIT_POINT* sp) { idle_loop(t, sp); }

bool split(ST_POSITION*, ST_SEARCH_PLY*, int, int32_t&, int32_t&, bool, int32_t&, int32_t,
           uint32_t, ST_MOVE_ENTRY*, ST_MOVE_ENTRY*, int) {
  return false;
}

void search_split_point(ST_SPLIT_POINT*, int) {}

void copy_pv_to_master(ST_SEARCH_PLY*, ST_SEARCH_PLY*, int) {}
