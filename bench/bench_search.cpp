// Search speed on one thread: nodes per second and the time to a fixed depth
// over fixed sets of positions, each searched from an empty table; and the
// first searches of a fresh process against the ones after them.
//
//   bench_search [google benchmark flags]
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_engine.h"

namespace {

const char* const positions[] = {
    "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9",
    "fen 2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - - 3 11",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen 6k1/5ppp/p7/1p1r4/8/1P3P2/P5PP/3R2K1 w - - 0 30",
};

// Every position from an empty table, to a fixed depth on one thread: the
// same tree at every run, so that the rate compares builds.
void search_set(benchmark::State& state, const std::string* set, int count, int depth) {
  bench_engine::setup();
  bench_engine::set_option("Max CPUs", "1");
  bench_engine::command("isready");
  const std::string go = "depth " + std::to_string(depth);
  uint64_t nodes = 0;
  double seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; i++) {
      state.PauseTiming();
      bench_engine::command("setoption name Clear Hash");
      bench_engine::search(set[i], "depth 1");  // the clear is done at a "go"
      bench_engine::command("isready");
      state.ResumeTiming();
      bench_engine::Run r = bench_engine::search(set[i], go);
      nodes += r.nodes;
      seconds += r.seconds;
    }
  }
  state.counters["nodes"] = benchmark::Counter((double)nodes, benchmark::Counter::kAvgIterations);
  state.counters["nps"] = seconds > 0 ? nodes / seconds : 0;
}

void BM_SearchToDepth(benchmark::State& state) {
  std::string set[sizeof positions / sizeof positions[0]];
  for (size_t i = 0; i < sizeof positions / sizeof positions[0]; i++) set[i] = positions[i];
  search_set(state, set, (int)(sizeof positions / sizeof positions[0]), (int)state.range(0));
}
BENCHMARK(BM_SearchToDepth)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The middlegame set of the threads benchmark.
void BM_MiddlegameNps(benchmark::State& state) {
  std::string set[bench_engine::kLineCount];
  for (int i = 0; i < bench_engine::kLineCount; i++) set[i] = bench_engine::line_position(i);
  search_set(state, set, bench_engine::kLineCount, (int)state.range(0));
}
BENCHMARK(BM_MiddlegameNps)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One fresh process: "uci", the options, "isready", then "go movetime 300" on
// a middlegame three times, the table cleared before the later ones, so that
// only the process's own state (its tables, caches and threads) differs.
// Prints the nodes of the three searches.
int first_search_child(int threads) {
  bench_engine::setup();
  bench_engine::command("uci");
  bench_engine::set_option("Max CPUs", std::to_string(threads));
  bench_engine::command("isready");
  for (int i = 0; i < 3; i++) {
    if (i) bench_engine::command("setoption name Clear Hash");
    bench_engine::Run r = bench_engine::search(bench_engine::line_position(0), "movetime 300");
    std::printf("%llu %.4f\n", (unsigned long long)r.nodes, r.seconds);
  }
  std::fflush(stdout);
  std::_Exit(0);
}

// Each iteration runs first_search_child in a new process (this program run
// again), so that every first search is the first of its process.
void BM_FirstSearch(benchmark::State& state) {
  const int threads = (int)state.range(0);
  double nps[3] = {0, 0, 0};
  int runs = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const std::string arg = "--first-search=" + std::to_string(threads);
      execl("/proc/self/exe", "bench_search", arg.c_str(), (char*)nullptr);
      std::_Exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
    close(out[0]);
    int status;
    waitpid(pid, &status, 0);
    const char* p = text.c_str();
    for (int i = 0; i < 3; i++) {
      char* end;
      const double nodes = std::strtod(p, &end);
      const double seconds = std::strtod(end, &end);
      if (end == p || seconds <= 0) {
        state.SkipWithError("the child process gave no figures");
        return;
      }
      nps[i] += nodes / seconds;
      p = end;
    }
    runs++;
  }
  state.counters["threads"] = threads;
  state.counters["first_nps"] = nps[0] / runs;
  state.counters["second_nps"] = nps[1] / runs;
  state.counters["third_nps"] = nps[2] / runs;
  state.counters["first_vs_second"] = nps[1] > 0 ? nps[0] / nps[1] : 0;
}
BENCHMARK(BM_FirstSearch)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++)
    if (std::strncmp(argv[i], "--first-search=", 15) == 0)
      return first_search_child(std::atoi(argv[i] + 15));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
