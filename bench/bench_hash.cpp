// Transposition table throughput: probes that hit, probes that miss, and stores,
// on one thread and on eight sharing the table.
#include <benchmark/benchmark.h>

#include <vector>

#include "search/hash.h"
#include "eval/search_params.h"

namespace {

constexpr uint32_t TABLE_MB = 64;
constexpr size_t KEY_COUNT = 1 << 20;

std::vector<uint64_t> make_keys(uint64_t seed) {
  std::vector<uint64_t> keys(KEY_COUNT);
  uint64_t x = seed;
  for (auto& k : keys) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    k = x;
  }
  return keys;
}

const std::vector<uint64_t>& stored_keys() {
  static const std::vector<uint64_t> keys = [] {
    std::vector<uint64_t> k = make_keys(0x9e3779b97f4a7c15ull);
    hash_resize(TABLE_MB);
    hash_clear();
    ST_POSITION pos;
    for (uint64_t key : k) {
      pos.key = key;
      hash_store(&pos, (int32_t)(key >> 48), 62 * 6, (T_MOVE)key, BOUND_EXACT, 0);
    }
    return k;
  }();
  return keys;
}

void BM_ProbeHit(benchmark::State& state) {
  const auto& keys = stored_keys();
  ST_POSITION pos;
  ST_HASH_PROBE hit;
  size_t i = (size_t)state.thread_index() * 7919;
  int64_t found = 0;
  for (auto _ : state) {
    pos.key = keys[i++ & (KEY_COUNT - 1)];
    found += hash_probe(&pos, &hit);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = benchmark::Counter((double)found / (double)state.iterations(),
                                                  benchmark::Counter::kAvgThreads);
}

void BM_ProbeMiss(benchmark::State& state) {
  stored_keys();
  static const std::vector<uint64_t> missing = make_keys(0x2545f4914f6cdd1dull);
  ST_POSITION pos;
  ST_HASH_PROBE hit;
  size_t i = (size_t)state.thread_index() * 7919;
  for (auto _ : state) {
    pos.key = missing[i++ & (KEY_COUNT - 1)];
    benchmark::DoNotOptimize(hash_probe(&pos, &hit));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Store(benchmark::State& state) {
  stored_keys();
  static const std::vector<uint64_t> fresh = make_keys(0xd1b54a32d192ed03ull);
  ST_POSITION pos;
  size_t i = (size_t)state.thread_index() * 7919;
  for (auto _ : state) {
    uint64_t key = fresh[i++ & (KEY_COUNT - 1)];
    pos.key = key;
    hash_store(&pos, 17, (int32_t)(key & 1023), (T_MOVE)key, BOUND_LOWER, 0);
  }
  state.SetItemsProcessed(state.iterations());
}

// "Clear Hash" of a 1 GB table after searches that stored the given number of
// new entries per 4 KB page of it (0: a table never written since it was
// made), with "Max CPUs" at its default of 2. The stores are spread at
// random, as a search's are; only the clear itself is timed.
void BM_ClearHash1GB(benchmark::State& state) {
  constexpr uint32_t MB = 1024;
  const uint64_t stores = (uint64_t)state.range(0) * ((uint64_t)MB << 20) / 4096;
  search_params.Max_CPUs = 2;
  ST_POSITION pos;
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (auto _ : state) {
    state.PauseTiming();
    hash_resize(0);  // the next resize makes a new table
    hash_resize(MB);
    for (uint64_t i = 0; i < stores; i++) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      pos.key = x;
      hash_store(&pos, 1, 62, (T_MOVE)x, BOUND_EXACT, 0);
    }
    hash_new_search();
    state.ResumeTiming();
    hash_clear();
  }
  hash_resize(TABLE_MB);
}

BENCHMARK(BM_ClearHash1GB)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ProbeHit)->Threads(1)->Threads(8);
BENCHMARK(BM_ProbeMiss)->Threads(1)->Threads(8);
BENCHMARK(BM_Store)->Threads(1)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
