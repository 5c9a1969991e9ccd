#include "search/threads.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "core/attacks.h"
#include "core/movegen.h"
#include "eval/pawns.h"
#include "search/child_search.h"
#include "search/order.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/split_point.h"

// Each on lines of its own: the locks are written at every split, the
// active count is read at every node and the quit flag by spinning helpers.
ST_THREAD threads[MAX_THREADS];
alignas(CACHE_LINE) ST_LOCK split_lock;
alignas(CACHE_LINE) ST_LOCK output_lock;
alignas(CACHE_LINE) std::atomic<uint8> threads_quit{0};
alignas(CACHE_LINE) std::atomic<int> active_threads{1};

ST_SPLIT_POINT split_points[MAX_THREADS][SPLIT_POINTS_PER_THREAD];
alignas(CACHE_LINE) std::atomic<uint32_t> split_count[MAX_THREADS];

namespace {
alignas(CACHE_LINE) int helper_index[MAX_THREADS];
alignas(CACHE_LINE) int helpers_started;

// An idle thread first spins, so that a split finds it at once, then yields
// the processor at every turn: on a busy machine a thread that only spins
// holds its processor for a whole timeslice while the searching threads wait
// for one. While a search runs and its threads are no more than the
// processors the engine may run on, it goes on yielding until it gets work.
// With more threads than processors a helper with nothing of its own to wait
// for then rests, blocked until a split hands it work, so that the searching
// threads keep the cores; a helper needed again soon after its last work
// still starts at once, and one woken from its rest starts late.
constexpr auto IDLE_SPIN = std::chrono::microseconds(50);
constexpr auto IDLE_REST = std::chrono::milliseconds(1);

// Set by wake_helpers: the threads of the running search are no more than the
// processors the engine may run on.
alignas(CACHE_LINE) std::atomic<uint8> threads_fit{0};

bool search_running() {
  const uint32_t s = search_state.load(std::memory_order_relaxed);
  return s == STATE_SEARCHING || s == STATE_PONDERING || s == STATE_PONDERHIT;
}

// Whether idle thread t keeps yielding, without a rest, for as long as it
// waits.
bool waits_awake(int t) {
  return threads_fit.load(std::memory_order_relaxed) && t < search_thread_count() &&
         search_running();
}

enum IdlePhase { IDLE_SPINNING, IDLE_YIELDING, IDLE_RESTING };

// How long the thread has been idle, read from the clock once in 64 turns.
class IdlePeriod {
 public:
  explicit IdlePeriod(int t) : t_(t) { restart(); }
  void restart() {
    start_ = std::chrono::steady_clock::now();
    turns_ = 0;
    phase_ = IDLE_SPINNING;
  }
  IdlePhase next() {
    if ((++turns_ & 63) == 0 && phase_ != IDLE_RESTING) {
      const auto idle = std::chrono::steady_clock::now() - start_;
      phase_ = idle < IDLE_SPIN ? IDLE_SPINNING : idle < IDLE_REST ? IDLE_YIELDING : IDLE_RESTING;
    }
    return phase_ == IDLE_RESTING && waits_awake(t_) ? IDLE_YIELDING : phase_;
  }

 private:
  std::chrono::steady_clock::time_point start_;
  int t_;
  uint32_t turns_;
  IdlePhase phase_;
};

// A resting helper wakes for work, to end, or to wait awake through a search
// that began. Its flag and has_work are written and read in one total order
// (sequentially consistent), so that a split that sees the helper awake is
// sure to be seen by the helper's own test here, made after it raised its
// flag.
bool must_rest(int k) {
  if (threads_quit.load(std::memory_order_acquire) || waits_awake(k)) return false;
  return threads[k].has_work.load(std::memory_order_seq_cst) == 0;
}

void rest(int k) {
  threads[k].resting.store(1, std::memory_order_seq_cst);
  platform_helper_sleep(k, must_rest);
  threads[k].resting.store(0, std::memory_order_relaxed);
}

// Whether a move failed high at a split point above sp (sp excluded): the
// work of a thread inside sp is then void.
bool cutoff_above(const ST_SPLIT_POINT* sp) {
  for (const ST_SPLIT_POINT* p = sp->parent; p; p = p->parent)
    if (p->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}

// Under sp's lock.
void stop_slaves(ST_SPLIT_POINT* sp) {
  for (int k = 0; k < MAX_THREADS; k++)
    if (sp->slaves[k].load(std::memory_order_relaxed))
      threads[k].stop.store(1, std::memory_order_relaxed);
}

// The split point's node as one participant's children see it. The window and
// best are the split point's, raised by every participant; the writes run
// under its lock.
struct SplitNode {
  ST_SPLIT_POINT* sp;
  ST_SEARCH_PLY* stack;  // the participant's own
  int ply;
  int side;
  int32_t depth;
  int t;

  int32_t alpha() const { return sp->alpha.load(std::memory_order_relaxed); }
  int32_t beta() const { return sp->beta.load(std::memory_order_relaxed); }
  int32_t best() const { return sp->best.load(std::memory_order_relaxed); }
  void set_best(int32_t v) { sp->best.store(v, std::memory_order_relaxed); }
  void set_alpha(int32_t v) { sp->alpha.store(v, std::memory_order_relaxed); }
  void take_line() { copy_pv_to_master(sp->master_stack, stack, ply); }
  // The other threads working here stop: their moves are not needed.
  void cutoff(T_MOVE m, int32_t v) {
    update_history_killers(sp->master_stack, ply, m, side, depth, v);
    sp->cutoff.store(1, std::memory_order_relaxed);
    for (int k = 0; k < MAX_THREADS; k++)
      if (k != t && (k == sp->master || sp->slaves[k].load(std::memory_order_relaxed)))
        threads[k].stop.store(1, std::memory_order_relaxed);
  }
};

void helper_entry(void* arg) {
  int k = *static_cast<const int*>(arg);
  helper_thread_main(k);
}

// The wait of thread t: for a helper with nothing of its own to wait for
// (wait_sp null) until the helpers must end, for a master until the last
// participant has left wait_sp.
void idle_loop(int t, ST_SPLIT_POINT* wait_sp) {
  ST_THREAD& self = threads[t];
  bool passed_stop = false;
  IdlePeriod idle(t);
  for (;;) {
    if (wait_sp) {
      if (wait_sp->workers.load(std::memory_order_acquire) == 0) return;
      // Told to stop from above while the helpers still work here: their
      // results are void too.
      if (!passed_stop && cutoff_above(wait_sp)) {
        lock_take(&wait_sp->lock);
        stop_slaves(wait_sp);
        lock_release(&wait_sp->lock);
        passed_stop = true;
      }
    } else if (threads_quit.load(std::memory_order_acquire)) {
      return;
    }
    if (self.has_work.load(std::memory_order_acquire)) {
      ST_SPLIT_POINT* sp = self.split_point.load(std::memory_order_relaxed);
      self.has_work.store(0, std::memory_order_relaxed);
      search_split_point(sp, t);
      self.idle.store(1, std::memory_order_release);
      idle.restart();
      continue;
    }
    // The main thread keeps reading input and the clock while its helpers
    // search below its split point.
    if (t == 0 && wait_sp) poll_if_due();
    switch (idle.next()) {
      case IDLE_SPINNING:
        cpu_pause();
        break;
      case IDLE_YIELDING:
        std::this_thread::yield();
        break;
      case IDLE_RESTING:
        // A master waits for its helpers, who raise no signal when they leave.
        if (wait_sp) {
          std::this_thread::yield();
        } else {
          rest(t);
          idle.restart();
        }
        break;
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
  threads_fit.store(max_cpus <= platform_processor_count() ? 1 : 0, std::memory_order_relaxed);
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

bool split(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t& alpha, int32_t& beta, bool pv,
           int32_t& best, int32_t depth, uint32_t moves, ST_MOVE_ENTRY* cursor, ST_MOVE_ENTRY* end,
           int t) {
  ST_THREAD& self = threads[t];
  lock_take(&split_lock);
  uint32_t count = split_count[t].load(std::memory_order_relaxed);
  // A thread already told to stop offers nothing: its result is void anyway.
  if (count >= SPLIT_POINTS_PER_THREAD || self.stop.load(std::memory_order_relaxed) ||
      !helper_available(t)) {
    lock_release(&split_lock);
    return false;
  }
  ST_SPLIT_POINT* sp = &split_points[t][count];
  split_count[t].store(count + 1, std::memory_order_relaxed);

  sp->ply = ply;
  sp->depth = depth;
  sp->alpha.store(alpha, std::memory_order_relaxed);
  sp->beta.store(beta, std::memory_order_relaxed);
  sp->best.store(best, std::memory_order_relaxed);
  sp->pv = pv;
  sp->master = t;
  sp->master_stack = stack;
  sp->cursor = cursor;
  sp->end = end;
  sp->moves = moves;
  sp->workers.store(0, std::memory_order_relaxed);
  sp->parent = self.split_point.load(std::memory_order_relaxed);
  sp->cutoff.store(0, std::memory_order_relaxed);
  for (int k = 0; k < MAX_THREADS; k++) sp->slaves[k].store(0, std::memory_order_relaxed);

  // Choose the participants and give each its own copies. The lists of the
  // plies above the split stay with the master: the copies' pointers to them
  // are cleared, and every participant generates below into its own buffer.
  int n = search_thread_count();
  bool joins[MAX_THREADS] = {false};
  uint32_t workers = 0;
  for (int k = 0; k < n; k++) {
    if (k != t) {
      if (!threads[k].idle.load(std::memory_order_acquire)) continue;
      uint32_t c = split_count[k].load(std::memory_order_relaxed);
      if (!(c == 0 || n == 2 || split_points[k][c - 1].slaves[t].load(std::memory_order_relaxed)))
        continue;
    }
    joins[k] = true;
    sp->positions[k].copy_for_search(*pos);
    ST_SEARCH_PLY* copy = sp->stacks[k];
    for (int p = 0; p <= ply; p++) {
      std::memcpy(static_cast<void*>(&copy[p]), &stack[p], offsetof(ST_SEARCH_PLY, pv));
      copy[p].move_list = nullptr;
    }
    // The killers found by the node's earlier children order the moves below.
    copy[ply + 1].killer1 = stack[ply + 1].killer1;
    copy[ply + 1].killer2 = stack[ply + 1].killer2;
    copy[ply + 1].mate_killer = stack[ply + 1].mate_killer;
    if (k != t) sp->slaves[k].store(1, std::memory_order_relaxed);
    workers++;
  }
  sp->workers.store(workers, std::memory_order_relaxed);

  // has_work last: a participant that sees it finds the split point filled and
  // its own idle and stop flags already set, so it cannot overwrite them after
  // it finished. The master keeps its stop flag: it is set only from above.
  for (int k = 0; k < n; k++) {
    if (!joins[k]) continue;
    ST_THREAD& th = threads[k];
    if (k != t) th.stop.store(0, std::memory_order_relaxed);
    th.idle.store(0, std::memory_order_relaxed);
    th.split_point.store(sp, std::memory_order_relaxed);
    th.has_work.store(1, std::memory_order_seq_cst);
  }
  lock_release(&split_lock);
  // Resting participants are woken; a spinning one has seen its work already.
  for (int k = 0; k < n; k++)
    if (joins[k] && k != t && threads[k].resting.load(std::memory_order_seq_cst))
      platform_wake(k, k);

  master_idle_loop(t, sp);

  lock_take(&split_lock);
  alpha = sp->alpha.load(std::memory_order_relaxed);
  beta = sp->beta.load(std::memory_order_relaxed);
  best = sp->best.load(std::memory_order_relaxed);
  split_count[t].store(count, std::memory_order_relaxed);
  // A stop from a cutoff at this split point ends here; one from a split point
  // above stays, so that the node's result is thrown away and never stored.
  self.stop.store(cutoff_above(sp) ? 1 : 0, std::memory_order_relaxed);
  self.idle.store(0, std::memory_order_relaxed);
  self.split_point.store(sp->parent, std::memory_order_relaxed);
  lock_release(&split_lock);
  return true;
}

void search_split_point(ST_SPLIT_POINT* sp, int t) {
  ST_THREAD& self = threads[t];
  const int ply = sp->ply;
  const int32_t depth = sp->depth;
  ST_POSITION* pos = &sp->positions[t];
  ST_SEARCH_PLY* stk = sp->stacks[t];
  const int side = (int)pos->side;
  stk[ply + 1].move_list = sp->move_buffers[t];
  SplitNode node{sp, stk, ply, side, depth, t};
  // Below the split the thread's lists live in its buffer here; above it, in
  // the one it came from.
  ST_MOVE_ENTRY* const saved_limit = self.move_list_limit;
  self.move_list_limit = sp->move_buffers[t] + SPLIT_MOVE_BUFFER;

  while (sp->alpha.load(std::memory_order_relaxed) < sp->beta.load(std::memory_order_relaxed)) {
    if (self.stop.load(std::memory_order_relaxed)) break;
    lock_take(&sp->lock);
    T_MOVE m = next_move(&sp->cursor, sp->end, sp->moves < 16);
    lock_release(&sp->lock);
    if (m == 0) break;
    if (!is_legal(pos, m)) continue;
    lock_take(&sp->lock);
    uint32_t c = ++sp->moves;
    lock_release(&sp->lock);

    // No mate threat: a node with one is never split.
    int32_t v = search_child(node, pos, stk, ply, m, c, sp->pv != 0, depth, 0, t);
    if (self.stop.load(std::memory_order_relaxed)) break;

    lock_take(&sp->lock);
    if (!self.stop.load(std::memory_order_relaxed)) raise_best(node, m, v);
    lock_release(&sp->lock);
  }

  self.move_list_limit = saved_limit;
  lock_take(&sp->lock);
  if (t == sp->master && self.stop.load(std::memory_order_relaxed)) stop_slaves(sp);
  sp->slaves[t].store(0, std::memory_order_relaxed);
  sp->workers.fetch_sub(1, std::memory_order_release);
  lock_release(&sp->lock);
}

void copy_pv_to_master(ST_SEARCH_PLY* master_stack, ST_SEARCH_PLY* own_stack, int ply) {
  ST_SEARCH_PLY& own = own_stack[ply];
  ST_SEARCH_PLY& master = master_stack[ply];
  const ST_SEARCH_PLY& child = own_stack[ply + 1];
  own.pv[ply] = master.pv[ply] = own.current_move;
  int k = ply + 1;
  for (; k < MAX_PLY && child.pv[k] != MOVE_NONE; k++) own.pv[k] = master.pv[k] = child.pv[k];
  if (k < MAX_PLY) own.pv[k] = master.pv[k] = MOVE_NONE;
}
