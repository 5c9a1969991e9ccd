// Move generation speed: perft nodes per second (make/unmake at every inner
// node, legal moves counted at the last ply), and the generators alone.
#include <benchmark/benchmark.h>

#include "../tests/perft_count.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/pst.h"
#include "core/see.h"
#include "uci/engine_init.h"

namespace {

constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* STARTPOS = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Returns a copy of the global current_position, so each benchmark works on its own board and a
// later setup call cannot disturb it.
ST_POSITION setup(const char* fen) {
  // The initialiser of a function-local static runs once, on the first call, so the tables exist
  // before the first FEN is read and later calls skip the work.
  static bool tables = [] {
    init_static_tables();
    return true;
  }();
  (void)tables;
  set_position_from_fen(fen);
  return current_position;
}

void run_perft(benchmark::State& state, const char* fen) {
  ST_POSITION pos = setup(fen);
  const int depth = (int)state.range(0);
  uint64_t nodes = 0;
  // All iterations share one pos, so equal counts rely on perft_count undoing every move it makes.
  for (auto _ : state) nodes += perft_count(&pos, depth);
  // nodes is the sum over all iterations, and kIsRate divides it by the measured time.
  state.counters["nps"] = benchmark::Counter((double)nodes, benchmark::Counter::kIsRate);
  // Dividing by the iterations gives the count of a single perft, which can be checked against the
  // known values: 4,865,609 for the starting position at depth 5.
  state.counters["nodes"] = (double)nodes / (double)state.iterations();
}

void BM_PerftStart(benchmark::State& state) { run_perft(state, STARTPOS); }
void BM_PerftKiwipete(benchmark::State& state) { run_perft(state, KIWIPETE); }
BENCHMARK(BM_PerftStart)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftKiwipete)->Arg(4)->Unit(benchmark::kMillisecond);

// The generator is a template argument, so each instance times one fixed function. Gen returns the
// end of the moves it wrote, which makes end - list their number.
template <ST_MOVE_ENTRY* (*Gen)(ST_POSITION*, ST_MOVE_ENTRY*)>
void BM_Generator(benchmark::State& state) {
  ST_POSITION pos = setup(KIWIPETE);
  ST_MOVE_ENTRY list[MAX_MOVES];
  int64_t moves = 0;
  for (auto _ : state) {
    ST_MOVE_ENTRY* end = Gen(&pos, list);
    benchmark::DoNotOptimize(end);
    moves += end - list;
  }
  state.counters["moves/s"] = benchmark::Counter((double)moves, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Generator<generate_moves>)->Name("BM_GenerateMoves/kiwipete");
BENCHMARK(BM_Generator<generate_captures>)->Name("BM_GenerateCaptures/kiwipete");
BENCHMARK(BM_Generator<generate_quiet_checks>)->Name("BM_GenerateQuietChecks/kiwipete");

void BM_SeeCaptures(benchmark::State& state) {
  ST_POSITION pos = setup(KIWIPETE);
  ST_MOVE_ENTRY list[MAX_MOVES];
  // The captures are generated once, before the timed loop, so that only the see calls are
  // measured.
  ST_MOVE_ENTRY* end = generate_captures(&pos, list);
  for (auto _ : state)
    for (ST_MOVE_ENTRY* e = list; e < end; e++)
      benchmark::DoNotOptimize(see(&pos, move_from(e->move), move_to(e->move)));
  // One iteration evaluates the whole list, so an item is one see call, not one pass.
  state.SetItemsProcessed(state.iterations() * (end - list));
}
BENCHMARK(BM_SeeCaptures);

}  // namespace

BENCHMARK_MAIN();
