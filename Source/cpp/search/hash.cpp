#include "search/hash.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/prefetch.h"
#include "eval/search_params.h"
#include "platform/platform.h"

cHash::~cHash() {}

// Used only when not even the smallest table can be allocated, so that the
// search always has a table to probe.
static ST_HASH_BUCKET tt_reserve[512];
static constexpr uint32_t MIN_BUCKETS = 512;

ST_HASH_BUCKET* tt_table = tt_reserve;
uint32_t tt_bucket_count = MIN_BUCKETS;
std::atomic<uint8> tt_age{0};
// Every search thread counts the new positions it stores, on a line of its
// own: one count written by all threads at nearly every node would travel
// from core to core at every store. tt_stores is thread 0's count; together
// they make the table's.
namespace {
struct alignas(CACHE_LINE) ST_STORE_LINE {
  std::atomic<uint32_t> count{0};
};
ST_STORE_LINE tt_store_lines[MAX_THREADS];

void reset_stores() {
  for (ST_STORE_LINE& l : tt_store_lines) l.count.store(0, std::memory_order_relaxed);
}
}  // namespace
std::atomic<uint32_t>& tt_stores = tt_store_lines[0].count;

uint32_t tt_store_total() {
  uint32_t n = 0;
  for (const ST_STORE_LINE& l : tt_store_lines) n += l.count.load(std::memory_order_relaxed);
  return n;
}

void* (*tt_allocate)(size_t) = platform_table_alloc;
void (*tt_release)(void*, size_t) = platform_table_free;

static void* tt_raw;  // what tt_allocate returned, null for the reserve
static size_t tt_raw_bytes;
static uint32_t tt_requested = 0;  // bucket count of the last request, 0 forces a reallocation
// New entries stored since the table was last all zero (the counts of the
// searches since then added up): how much of it the searches have touched.
static uint64_t tt_written = 0;

static void count_stores() { tt_written += tt_store_total(); }

// Buckets for a size in MB: the largest power of two whose buckets fit, at
// least 512, and small enough that its byte count fits a size_t.
static uint32_t buckets_for(uint32_t megabytes) {
  if (megabytes == 0) return MIN_BUCKETS;
  constexpr uint64_t limit_by_size = (uint64_t)SIZE_MAX / 128;  // leaves room for alignment
  constexpr uint64_t limit = limit_by_size < (1ull << 31) ? limit_by_size : (1ull << 31);
  const uint64_t bytes = (uint64_t)megabytes << 20;
  uint64_t n = 1;
  while (n * 2 * 64 <= bytes && n * 2 <= limit) n *= 2;
  return (uint32_t)n;
}

static void aim_prefetch() {
  key_prefetch_set(PREFETCH_TRANSPOSITION, tt_table, tt_bucket_count - 1, 6);
}

static void release_table() {
  if (tt_raw) tt_release(tt_raw, tt_raw_bytes);
  tt_raw = nullptr;
  tt_table = tt_reserve;
  tt_bucket_count = MIN_BUCKETS;
  aim_prefetch();
}

static size_t bytes_for(uint32_t buckets) { return (size_t)buckets * sizeof(ST_HASH_BUCKET) + 63; }

// A table made while no search ran, for the size the next "go" asks for.
static void* tt_ready;
static uint32_t tt_ready_count;
// Every page of the table in use is mapped in.
static bool tt_mapped;

static void drop_ready() {
  if (tt_ready) tt_release(tt_ready, bytes_for(tt_ready_count));
  tt_ready = nullptr;
  tt_ready_count = 0;
}

static void adopt(void* raw, uint32_t count) {
  tt_raw = raw;
  tt_raw_bytes = bytes_for(count);
  tt_table = reinterpret_cast<ST_HASH_BUCKET*>(((uintptr_t)raw + 63) & ~(uintptr_t)63);
  tt_bucket_count = count;
  aim_prefetch();
}

// A table of n buckets, or the largest that can be had; every byte is zero.
// The one made ready for n serves first.
static void allocate_table(uint32_t n) {
  // Free first so that the old table's memory is available to the new one.
  release_table();
  tt_written = 0;
  tt_mapped = tt_ready && tt_ready_count == n;
  if (tt_mapped) {
    adopt(tt_ready, n);
    tt_ready = nullptr;
    tt_ready_count = 0;
    return;
  }
  drop_ready();
  for (uint32_t count = n; count >= MIN_BUCKETS; count /= 2) {
    if (void* raw = tt_allocate(bytes_for(count))) {
      adopt(raw, count);
      break;
    }
  }
  if (!tt_raw) std::memset(static_cast<void*>(tt_reserve), 0, sizeof tt_reserve);
}

void hash_prepare(uint32_t megabytes) {
  const uint32_t n = buckets_for(megabytes);
  if (n == tt_requested) {
    if (tt_raw && !tt_mapped) platform_table_populate(tt_raw, tt_raw_bytes);
    tt_mapped = true;
    return;
  }
  if (n == tt_ready_count) return;
  drop_ready();
  if (void* raw = tt_allocate(bytes_for(n))) {
    platform_table_populate(raw, bytes_for(n));
    tt_ready = raw;
    tt_ready_count = n;
  }
}

void hash_resize(uint32_t megabytes) {
  count_stores();
  reset_stores();
  const uint32_t n = buckets_for(megabytes);
  if (n == tt_requested) return;
  tt_requested = n;
  allocate_table(n);
  if (tt_bucket_count != n)
    std::printf("info string Hash of %u MB not available, using %u KB\n", megabytes,
                (unsigned)((uint64_t)tt_bucket_count * sizeof(ST_HASH_BUCKET) >> 10));
}

// The table that a clear replaced is given back on a thread of its own:
// releasing a gigabyte of pages takes a tenth of a second or more, which the
// search that is about to start must not wait for.
static void retire(void* raw, size_t bytes) {
  try {
    std::thread(tt_release, raw, bytes).detach();
  } catch (...) {
    tt_release(raw, bytes);
  }
}

void hash_free() {
  release_table();
  drop_ready();
  tt_requested = 0;
}

namespace {

constexpr size_t PAGE_BYTES = 4096;
// Smaller tables are always zeroed in place: that takes no time.
constexpr size_t FRESH_MEMORY_MIN_BYTES = 1 << 20;
// Zeroing is shared out among threads only in pieces of this size or more.
constexpr size_t ZERO_SHARE_MIN_BYTES = 16 << 20;

// Zeroes the table in place, shared among `threads` threads.
void zero_in_place(int threads) {
  char* const bytes = reinterpret_cast<char*>(tt_table);
  const size_t size = (size_t)tt_bucket_count * sizeof(ST_HASH_BUCKET);
  size_t shares = threads < 1 ? 1 : (size_t)threads;
  if (shares > size / ZERO_SHARE_MIN_BYTES) shares = size / ZERO_SHARE_MIN_BYTES;
  if (shares <= 1) {
    std::memset(bytes, 0, size);
    return;
  }
  const size_t share = size / shares;  // sizes are powers of two: no remainder
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < shares; i++)
    helpers.emplace_back([=] { std::memset(bytes + i * share, 0, share); });
  std::memset(bytes, 0, share);
  for (std::thread& h : helpers) h.join();
}

// Puts fresh zeroed memory of the same size in place of the table; false when
// it cannot be had.
// Fresh memory is mapped in as the search meets it, or at the next "isready".
bool swap_for_fresh_table() {
  void* raw = tt_allocate(bytes_for(tt_bucket_count));
  if (!raw) return false;
  void* old = tt_raw;
  const size_t old_bytes = tt_raw_bytes;
  adopt(raw, tt_bucket_count);
  tt_mapped = false;
  tt_written = 0;
  retire(old, old_bytes);
  return true;
}

}  // namespace

void hash_clear() {
  // "Clear Hash" runs after the search clock has started, so it must be quick
  // whatever the size. The cost of zeroing lies in the pages: one that a
  // search has written costs little to zero again, but one never touched
  // costs a page fault, and a large table stays mostly untouched until the
  // searches have stored several entries per page of it. Such a table is
  // swapped for fresh zeroed memory, which costs nothing now (its pages are
  // found zero as the search first touches them); one written all over is
  // zeroed in place, shared among the search threads.
  count_stores();
  reset_stores();
  const size_t size = (size_t)tt_bucket_count * sizeof(ST_HASH_BUCKET);
  // After s random stores into p pages about p * exp(-s / p) are untouched:
  // from 4 stores a page on, fewer than one in fifty.
  const bool mostly_written = tt_written >= 4 * (uint64_t)(size / PAGE_BYTES);
  if (tt_raw && size >= FRESH_MEMORY_MIN_BYTES && !mostly_written && swap_for_fresh_table()) return;
  zero_in_place(search_params.Max_CPUs);
  tt_written = 0;
}

void hash_new_search() {
  tt_age.store((uint8)(tt_age.load(std::memory_order_relaxed) + 1), std::memory_order_relaxed);
  count_stores();
  reset_stores();
}

static inline ST_HASH_BUCKET& bucket_of(uint64_t key) {
  return tt_table[key & (uint64_t)(tt_bucket_count - 1)];
}

bool hash_probe(const ST_POSITION* pos, ST_HASH_PROBE* out) {
  const uint64_t key = pos->key;
  ST_HASH_BUCKET& b = bucket_of(key);
  for (ST_HASH_ENTRY& e : b.entry) {
    if (e.key.load(std::memory_order_relaxed) != key) continue;
    const uint32_t data = e.data.load(std::memory_order_relaxed);
    out->move = data & HASH_MOVE_MASK;
    out->bound = (data >> HASH_BOUND_SHIFT) & 3;
    out->mate_threat = (data & HASH_MATE_THREAT) ? 1 : 0;
    out->score = e.score.load(std::memory_order_relaxed);
    out->depth = e.depth.load(std::memory_order_relaxed);
    return true;
  }
  return false;
}

static inline uint32_t entry_age(uint32_t data) { return (data >> HASH_AGE_SHIFT) & 0xff; }

void hash_store(const ST_POSITION* pos, int32_t score, int32_t depth, T_MOVE move, uint32_t bound,
                uint32_t mate_threat, int thread) {
  const uint64_t key = pos->key;
  const uint32_t age = tt_age.load(std::memory_order_relaxed);
  const uint32_t m = move == MOVE_NONE ? 0 : (move & HASH_MOVE_MASK);
  const uint32_t flags = (bound & 3) << HASH_BOUND_SHIFT | (mate_threat ? HASH_MATE_THREAT : 0) |
                         age << HASH_AGE_SHIFT;
  ST_HASH_BUCKET& b = bucket_of(key);

  ST_HASH_ENTRY* victim = &b.entry[0];
  bool victim_current = false;
  int16_t victim_depth = 0;
  for (int i = 0; i < 4; i++) {
    ST_HASH_ENTRY& e = b.entry[i];
    const uint32_t data = e.data.load(std::memory_order_relaxed);
    if (e.key.load(std::memory_order_relaxed) == key) {
      const uint32_t kept = m ? m : (data & HASH_MOVE_MASK);
      e.data.store(kept | flags, std::memory_order_relaxed);
      e.score.store((int16_t)score, std::memory_order_relaxed);
      e.depth.store((int16_t)depth, std::memory_order_relaxed);
      return;
    }
    const bool current = entry_age(data) == age;
    const int16_t d = e.depth.load(std::memory_order_relaxed);
    if (i == 0) {
      victim_current = current;
      victim_depth = d;
    } else if (victim_current == current ? d < victim_depth : victim_current) {
      // An old entry goes before a current one; within a group the shallowest, first of equals.
      victim = &e;
      victim_current = current;
      victim_depth = d;
    }
  }
  victim->data.store(m | flags, std::memory_order_relaxed);
  victim->score.store((int16_t)score, std::memory_order_relaxed);
  victim->depth.store((int16_t)depth, std::memory_order_relaxed);
  victim->key.store(key, std::memory_order_relaxed);
  std::atomic<uint32_t>& stores = tt_store_lines[thread].count;
  stores.store(stores.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint32_t hash_fill() { return fill_estimate<build::fill_real>(tt_bucket_count, tt_store_total()); }
