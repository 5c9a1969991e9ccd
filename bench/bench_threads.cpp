// Searches on 1, 2, 4 and 8 threads over a fixed set of middlegame positions:
// the time to a fixed depth with its speed-up against one thread, and the
// nodes a second of short timed searches in a warmed process, each count
// against one thread's and per thread.
//
//   bench_threads [--depth=N] [--split-depth=N] [--movetime=MS]
//                 [google benchmark flags]
//
// --depth        depth of the time-to-depth searches (default 12)
// --split-depth  sets MINIMUM_TREE_SPLIT_DEPTH (default: the engine's)
// --movetime     length of the short searches (default 300)
//
// Before each time-to-depth search the table is cleared and mapped in
// outside the timed search, so that every thread count starts from the same
// empty table. The short searches keep the table from one to the next, as a
// game does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_engine.h"

namespace {

int g_depth = 12;
int g_split_depth = 0;  // 0: the engine's default
int g_movetime = 300;

void set_threads(int cpus) {
  bench_engine::setup();
  bench_engine::set_option("Max CPUs", std::to_string(cpus));
  if (g_split_depth)
    bench_engine::set_option("MINIMUM_TREE_SPLIT_DEPTH", std::to_string(g_split_depth));
  bench_engine::command("isready");
}

struct Totals {
  std::vector<double> seconds;  // per position
  double nps = 0;
  double cpu_nps = 0;  // nodes a second of the threads' processor time
};
std::map<int, Totals> g_depth_runs, g_short_runs;

void BM_TimeToDepth(benchmark::State& state) {
  const int cpus = (int)state.range(0);
  set_threads(cpus);
  const std::string go = "depth " + std::to_string(g_depth);
  Totals t;
  t.seconds.assign(bench_engine::kLineCount, 0);
  uint64_t nodes = 0;
  double total = 0, cpu = 0;
  for (auto _ : state) {
    for (int i = 0; i < bench_engine::kLineCount; i++) {
      const std::string position = bench_engine::line_position(i);
      bench_engine::command("setoption name Clear Hash");
      bench_engine::search(position, "depth 1");  // the clear is done at a "go"
      bench_engine::command("isready");
      bench_engine::Run r = bench_engine::search(position, go);
      t.seconds[i] = r.seconds;
      total += r.seconds;
      cpu += r.cpu_seconds;
      nodes += r.nodes;
    }
    state.SetIterationTime(total);
  }
  t.nps = total > 0 ? nodes / total : 0;
  t.cpu_nps = cpu > 0 ? nodes / cpu : 0;
  g_depth_runs[cpus] = t;
  state.counters["threads"] = cpus;
  state.counters["depth"] = g_depth;
  if (g_split_depth) state.counters["split_depth"] = g_split_depth;
  state.counters["nodes"] = (double)nodes;
  state.counters["nps"] = t.nps;
  if (g_depth_runs.count(1)) {
    const Totals& one = g_depth_runs[1];
    double total1 = 0, log_sum = 0;
    for (int i = 0; i < bench_engine::kLineCount; i++) {
      total1 += one.seconds[i];
      log_sum += std::log(one.seconds[i] / t.seconds[i]);
    }
    // Ratio of the total times, and the geometric mean of the per-position ratios.
    state.counters["speedup"] = total1 / total;
    state.counters["speedup_geo"] = std::exp(log_sum / bench_engine::kLineCount);
    // Nodes a second of each thread against the one thread's; by processor
    // time, what the threads did with the time the system gave them (on a
    // busy machine the wall-clock figure also counts the time they waited
    // for a core).
    state.counters["per_thread"] = one.nps > 0 ? t.nps / cpus / one.nps : 0;
    state.counters["per_cpu"] = one.cpu_nps > 0 ? t.cpu_nps / one.cpu_nps : 0;
  }
}

void BM_ShortSearch(benchmark::State& state) {
  const int cpus = (int)state.range(0);
  set_threads(cpus);
  const std::string go = "movetime " + std::to_string(g_movetime);
  // Warm: a search of every position first, as the earlier moves of a game.
  for (int i = 0; i < bench_engine::kLineCount; i++)
    bench_engine::search(bench_engine::line_position(i), go);
  uint64_t nodes = 0;
  double total = 0, cpu = 0;
  for (auto _ : state) {
    for (int i = 0; i < bench_engine::kLineCount; i++) {
      bench_engine::Run r = bench_engine::search(bench_engine::line_position(i), go);
      nodes += r.nodes;
      total += r.seconds;
      cpu += r.cpu_seconds;
    }
    state.SetIterationTime(total);
  }
  Totals t;
  t.nps = total > 0 ? nodes / total : 0;
  t.cpu_nps = cpu > 0 ? nodes / cpu : 0;
  g_short_runs[cpus] = t;
  state.counters["threads"] = cpus;
  state.counters["movetime"] = g_movetime;
  state.counters["nps"] = t.nps;
  if (g_short_runs.count(1) && g_short_runs[1].nps > 0) {
    state.counters["vs_one"] = t.nps / g_short_runs[1].nps;
    state.counters["per_thread"] = t.nps / cpus / g_short_runs[1].nps;
    if (g_short_runs[1].cpu_nps > 0)
      state.counters["per_cpu"] = t.cpu_nps / g_short_runs[1].cpu_nps;
  }
}

BENCHMARK(BM_TimeToDepth)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortSearch)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; i++) {
    if (std::strncmp(argv[i], "--depth=", 8) == 0) {
      int d = std::atoi(argv[i] + 8);
      if (d >= 2 && d <= 60) g_depth = d;
    } else if (std::strncmp(argv[i], "--split-depth=", 14) == 0) {
      int d = std::atoi(argv[i] + 14);
      if (d >= 1 && d <= 60) g_split_depth = d;
    } else if (std::strncmp(argv[i], "--movetime=", 11) == 0) {
      int m = std::atoi(argv[i] + 11);
      if (m >= 10) g_movetime = m;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = (int)rest.size();
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
