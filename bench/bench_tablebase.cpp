// Tablebase figures: probes answered from cached blocks, on one thread and on
// eight sharing the cache, and the set-up that every "go" runs with the
// three-man tables in the path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/fen.h"
#include "core/position.h"
#include "tablebase/nalimov.h"
#include "uci/engine_init.h"

#ifndef ZEMBA_TESTDATA_DIR
#define ZEMBA_TESTDATA_DIR "tests/data"
#endif

namespace {

const std::string kTables = std::string(ZEMBA_TESTDATA_DIR) + "/tablebases/compressed;" +
                            ZEMBA_TESTDATA_DIR + "/tablebases/plain";

// Three-man positions of both colours and sides to move, each a table hit.
const std::vector<ST_POSITION>& positions() {
  static const std::vector<ST_POSITION> list = [] {
    engine_init();
    std::vector<ST_POSITION> v;
    for (const char* fen : {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "8/8/8/8/4k3/8/1Q6/K7 b - - 0 1",
                            "8/8/8/8/8/2k5/1R6/K7 w - - 0 1", "8/8/8/8/8/8/1Rk5/K7 b - - 0 1",
                            "8/8/8/1k6/8/8/K5P1/8 w - - 0 1", "8/8/8/k7/8/K7/6P1/8 b - - 0 1",
                            "k7/1q6/8/8/5K2/8/8/8 b - - 0 1", "k7/1r6/2K5/8/8/8/8/8 b - - 0 1",
                            "8/6p1/k7/8/K7/8/8/8 w - - 0 1", "k7/1q6/8/4K3/8/8/8/8 w - - 0 1"}) {
      if (set_position_from_fen(fen)) v.push_back(current_position);
    }
    nalimov.init(kTables.c_str(), 4);
    return v;
  }();
  return list;
}

void BM_CachedProbe(benchmark::State& state) {
  const std::vector<ST_POSITION>& list = positions();
  size_t i = (size_t)state.thread_index();
  int64_t answered = 0;
  for (auto _ : state) {
    int score;
    answered += nalimov.probe(&list[i++ % list.size()], 1, &score);
    benchmark::DoNotOptimize(score);
  }
  state.SetItemsProcessed(state.iterations());
  if (answered != (int64_t)state.iterations()) state.SkipWithError("a probe found no value");
}

// The registry scan of 440 tables in both directories and a 4 MB cache.
void BM_SetupOfOneGo(benchmark::State& state) {
  positions();
  for (auto _ : state) benchmark::DoNotOptimize(nalimov.init(kTables.c_str(), 4));
}

BENCHMARK(BM_CachedProbe)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SetupOfOneGo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
