// Search speed on one thread: nodes per second and the time to a fixed depth
// over a fixed set of positions, each searched from an empty table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/fen.h"
#include "search/hash.h"
#include "search/search_control.h"
#include "uci/engine_init.h"
#include "uci/uci.h"

namespace {

const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - - 3 11",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/p7/1p1r4/8/1P3P2/P5PP/3R2K1 w - - 0 30",
};

void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  // The search polls standard input and reads its end as "quit": give it a
  // pipe that stays open and silent.
  int fds[2];
  if (pipe(fds) == 0) dup2(fds[0], 0);
  engine_init();
  uci_setoption("OwnBook value false");
  uci_setoption("Max CPUs value 1");
}

// The search lines would drown the figures.
struct Silence {
  int saved;
  Silence() {
    std::fflush(stdout);
    saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
  }
  ~Silence() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

void BM_SearchToDepth(benchmark::State& state) {
  setup_once();
  const uint32_t depth = (uint32_t)state.range(0);
  const T_MOVE no_moves[1] = {0};
  uint64_t nodes = 0;
  for (auto _ : state) {
    for (const char* fen : positions) {
      state.PauseTiming();
      hash_clear();
      set_position_from_fen(fen);
      state.ResumeTiming();
      {
        Silence quiet;
        start_search(false, 0, 0, 0, 0, 0, false, depth, 0, 0, no_moves);
      }
      nodes += node_count();
      search_state = STATE_IDLE;
    }
  }
  state.counters["nodes"] = benchmark::Counter((double)nodes, benchmark::Counter::kAvgIterations);
  state.counters["nps"] = benchmark::Counter((double)nodes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchToDepth)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
