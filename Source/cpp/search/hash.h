// Transposition table.
#pragma once
#include <atomic>
#include <cmath>

#include "core/position.h"

class cHash {
 public:
  ZEMBA_REV13_VIRTUAL ~cHash();
};
extern cHash hash_table;

enum : uint32_t { BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 3 };

// Shared by all search threads without a lock: every field is read and
// written whole with relaxed accesses, so an entry may mix two stores; the
// full key is the only check.
struct ST_HASH_ENTRY {
  std::atomic<uint64_t> key;   // 0 in an empty entry
  std::atomic<uint32_t> data;  // move 0-16, bound 19-20, mate threat 21, age 22-29
  std::atomic<int16_t> score;
  std::atomic<int16_t> depth;  // 1/62 ply; 0 from the quiescence search
};
static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the 64-bit key must be one lock-free atomic");
static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<int16_t>::is_always_lock_free,
              "entry fields must be lock-free atomics");
static_assert(sizeof(ST_HASH_ENTRY) == 16, "four entries fill one 64-byte bucket");

struct alignas(64) ST_HASH_BUCKET {
  ST_HASH_ENTRY entry[4];
};
static_assert(sizeof(ST_HASH_BUCKET) == 64, "one bucket is one cache line");

constexpr uint32_t HASH_MOVE_MASK = 0x1ffff;
constexpr int HASH_BOUND_SHIFT = 19;
constexpr uint32_t HASH_MATE_THREAT = 1u << 21;
constexpr int HASH_AGE_SHIFT = 22;

extern ST_HASH_BUCKET* tt_table;
extern uint32_t tt_bucket_count;   // a power of two
extern std::atomic<uint8> tt_age;  // age of the current search
// New positions stored since resize, clear or search start: thread 0's count
// (the one a store made without a thread index adds to), and all threads'.
extern std::atomic<uint32_t>& tt_stores;
uint32_t tt_store_total();

struct ST_HASH_PROBE {
  T_MOVE move;           // bits 0-16, 0 = none
  uint32_t bound;        // BOUND_*
  uint32_t mate_threat;  // 0 or 1
  int32_t score;
  int32_t depth;
};

// Sets the size in MB (below 1 gives 512 buckets). The same bucket count as
// the last request keeps the contents. When the memory is not available the
// largest table that is gets used, reported on one "info string" line.
void hash_resize(uint32_t megabytes);
// Makes a table of the size that hash_resize(megabytes) will ask for, while
// no search runs, and keeps it for that call: the "go" then finds its table
// allocated and mapped in. Nothing happens when the table in use already
// has that size.
void hash_prepare(uint32_t megabytes);
// Frees the table at shut-down.
void hash_free();
// "Clear Hash": empties the table.
void hash_clear();
// Start of a search: a new age, and the fill count restarts.
void hash_new_search();
bool hash_probe(const ST_POSITION* pos, ST_HASH_PROBE* out);
// Mate scores count plies from the root, but one position is met at many
// plies and in later searches: the table keeps their distance from the node
// itself. The search converts at every store and probe; every score that
// encodes no distance to mate, the window bounds of +-INFINITE_SCORE among
// them, passes unchanged.
inline int32_t score_to_table(int32_t score, int ply) {
  if (!is_mate_distance(score)) return score;
  return score > 0 ? score + ply : score - ply;
}
inline int32_t score_from_table(int32_t score, int ply) {
  if (!is_mate_distance(score)) return score;
  return score > 0 ? score - ply : score + ply;
}
// score and depth keep their low 16 bits; a move of 1 (none) is stored as 0.
// thread is the storing search thread's index.
void hash_store(const ST_POSITION* pos, int32_t score, int32_t depth, T_MOVE move, uint32_t bound,
                uint32_t mate_threat, int thread = 0);
// Expected share of the 4 x buckets entries that `stores` random stores
// reach, in thousandths, truncated; computed in the precision of Real.
// x87 code keeps intermediate values wider than double: every step goes
// through memory so that a double estimate rounds as double on every build.
template <class Real>
uint32_t fill_estimate(uint32_t buckets, uint32_t stores) {
  volatile Real v = (Real)1 - (Real)1 / ((Real)4 * (Real)buckets);
  v = std::log(v);
  v = v * (Real)stores;
  v = std::exp(v);
  v = (Real)1 - v;
  v = (Real)1000 * v;
  return (uint32_t)v;
}
// "hashfull" of the table, in the build's precision.
uint32_t hash_fill();

// Test seam: the allocator of the table (zeroed memory, or null on failure)
// and its release, which is given the size that was asked for.
extern void* (*tt_allocate)(size_t bytes);
extern void (*tt_release)(void* p, size_t bytes);
