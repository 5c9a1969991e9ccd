// The split point record, for the thread module and its tests.
#pragma once
#include <atomic>

#include "core/position.h"
#include "platform/platform.h"
#include "search/search_stack.h"
#include "search/threads.h"

// One node offered to idle threads. The splitting thread fills it under
// split_lock before it releases the participants' has_work flags; they read
// it only after acquiring theirs. The lock then guards cursor, moves, alpha,
// best, workers, slaves and what the participants write into the master's
// stack entry; alpha, beta, best, workers and slaves are atomic because they
// are also read without it.
struct alignas(CACHE_LINE) ST_SPLIT_POINT {
  ST_POSITION positions[MAX_THREADS];
  ST_SEARCH_PLY stacks[MAX_THREADS][MAX_PLY];
  ST_SEARCH_PLY* master_stack;
  ST_MOVE_ENTRY move_buffers[MAX_THREADS][SPLIT_MOVE_BUFFER];
  int32_t ply, depth;
  std::atomic<int32_t> alpha, beta, best;
  uint8 pv;
  int32_t master;
  std::atomic<uint32_t> slaves[MAX_THREADS];
  ST_LOCK lock;
  ST_MOVE_ENTRY* cursor;
  ST_MOVE_ENTRY* end;
  uint32_t moves;
  std::atomic<uint32_t> workers;
  // The split point whose work the master was doing when it split (null at
  // the root), and whether a move here failed high: together they tell a
  // thread whether a stop it got came from above the split it is leaving.
  ST_SPLIT_POINT* parent;
  std::atomic<uint8> cutoff;
};

// Each thread's split points, used as a stack; split_count[t] of them are in use.
extern ST_SPLIT_POINT split_points[MAX_THREADS][SPLIT_POINTS_PER_THREAD];
extern std::atomic<uint32_t> split_count[MAX_THREADS];
