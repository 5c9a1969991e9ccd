// Evaluations per second over a fixed corpus, with the evaluation cache off:
// once with the pawn tables warm (the usual case in a search) and once with
// every pawn formation computed afresh.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/fen.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "eval/search_params.h"
#include "uci/engine_init.h"

namespace {

// Openings, middlegames and endgames are mixed, and one middlegame appears with each side to move,
// so the rate does not hang on a single kind of position.
const char* const corpus_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12",
    "2rq1rk1/pb3ppp/1p2pn2/3p4/2PP4/P1Q1PN2/1P3PPP/R3KB1R w KQ - 1 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p3qppp/2bb4/2p5/3p4/1P2P3/PBQN1PPP/2R2RK1 w - - 0 20",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 14",
    "8/5pk1/6p1/8/5PP1/8/8/6K1 b - - 0 1",
    "8/8/4k3/3p4/3P1K2/8/8/8 w - - 0 1",
    "6k1/5p2/6p1/8/7P/8/5PP1/3r2K1 w - - 0 35",
    "2r3k1/5pp1/7p/8/8/1P5P/5PP1/3R2K1 w - - 0 30",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
};

// Builds the positions once, on the first call, and sets the engine up with fixed parameters on
// the way. Both benchmarks call it before timing starts, so this work stays out of their figures.
const std::vector<ST_POSITION>& corpus() {
  static const std::vector<ST_POSITION> positions = [] {
    engine_init();
    // Clears every parameter first, so that those not set below are the same in each run.
    search_params = ST_SEARCH_PARAMS{};
    search_params.king_attack_weight[0] = 128;
    search_params.king_attack_weight[1] = 166;
    search_params.PASSED_PAWNS_MIDDLE = 128;
    search_params.PASSED_PAWNS_END = 179;
    search_params.PAWN_STRUCTURE_MIDDLE = 192;
    search_params.PAWN_STRUCTURE_END = 192;
    search_params.MOBILITY_MIDDLE = 204;
    search_params.MOBILITY_END = 192;
    search_params.DEVELOPMENT = 166;
    search_params.SPACE = 128;
    // Must be set before eval_cache_resize, which is given no size of its own.
    search_params.STATIC_EVAL_CACHE = 0;
    eval_cache_resize();
    alloc_pawn_tables(1);
    std::vector<ST_POSITION> v;
    // A FEN that fails to load is left out, so the corpus may be shorter than the list.
    for (const char* fen : corpus_fens)
      if (set_position_from_fen(fen)) v.push_back(current_position);
    return v;
  }();
  return positions;
}

// Cycles through the unchanged positions. After the first round their pawn formations have been
// seen before, and that first round weighs little over many iterations.
void BM_EvaluateWarmPawnTable(benchmark::State& state) {
  const auto& positions = corpus();
  int32_t info[4];
  size_t i = 0;
  for (auto _ : state) {
    // Without this the compiler could drop a call whose result is unused.
    benchmark::DoNotOptimize(evaluate(&positions[i], info, 0, nullptr));
    if (++i == positions.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("evaluations/s, cache off");
}
BENCHMARK(BM_EvaluateWarmPawnTable);

// Works on its own copy of the corpus because it overwrites the pawn keys.
void BM_EvaluateColdPawnTable(benchmark::State& state) {
  // Each position gets a pawn key of its own, so every call misses the table.
  std::vector<ST_POSITION> positions = corpus();
  int32_t info[4];
  uint64_t salt = 0;
  size_t i = 0;
  for (auto _ : state) {
    // The multiplier is odd, so different salts give different keys modulo 2^64, and no key comes
    // back when the corpus starts over.
    positions[i].pawn_key = (++salt) * 0x9e3779b97f4a7c15ull;
    benchmark::DoNotOptimize(evaluate(&positions[i], info, 0, nullptr));
    if (++i == positions.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("evaluations/s, cache off, pawn structure computed");
}
BENCHMARK(BM_EvaluateColdPawnTable);

}  // namespace

BENCHMARK_MAIN();
