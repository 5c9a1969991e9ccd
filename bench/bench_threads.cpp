// Searches on 1, 2, 4 and 8 threads over a fixed set of middlegame positions:
// the time to a fixed depth with its speed-up against one thread, and the
// nodes a second of short timed searches in a warmed process, each count
// against one thread's and per thread.
//
//   bench_threads [--depth=N] [--split-depth=N] [--movetime=MS] [--rounds=N]
//                 [google benchmark flags]
//
// --depth        depth of the time-to-depth searches (default 12)
// --split-depth  sets MINIMUM_TREE_SPLIT_DEPTH (default: the engine's)
// --movetime     length of the short searches (default 300)
// --rounds       runs every thread count N times, round after round, and ends
//                with the median of each figure over the rounds (default 1):
//                on a shared machine one round can be 15 % off the next
//
// Before each time-to-depth search the table is cleared and mapped in
// outside the timed search, so that every thread count starts from the same
// empty table. The short searches keep the table from one to the next, as a
// game does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bench_engine.h"

namespace {

int g_depth = 12;
int g_split_depth = 0;  // 0: the engine's default
int g_movetime = 300;
int g_rounds = 1;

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
// By round, then by thread count: each round's figures are taken against the
// one-thread run of the same round.
std::map<int, std::map<int, Totals>> g_depth_rounds, g_short_rounds;
// The ratios of every round, by benchmark and thread count, for the medians.
std::map<std::string, std::map<int, std::vector<double>>> g_ratios;

void record(benchmark::State& state, const char* bench, const char* name, int cpus, double v) {
  state.counters[name] = v;
  if (cpus > 1) g_ratios[std::string(bench) + " " + name][cpus].push_back(v);
}

void BM_TimeToDepth(benchmark::State& state, int cpus, int round) {
  std::map<int, Totals>& runs = g_depth_rounds[round];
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
  runs[cpus] = t;
  state.counters["threads"] = cpus;
  state.counters["depth"] = g_depth;
  if (g_split_depth) state.counters["split_depth"] = g_split_depth;
  state.counters["nodes"] = (double)nodes;
  state.counters["nps"] = t.nps;
  if (runs.count(1)) {
    const Totals& one = runs[1];
    double total1 = 0, log_sum = 0;
    for (int i = 0; i < bench_engine::kLineCount; i++) {
      total1 += one.seconds[i];
      log_sum += std::log(one.seconds[i] / t.seconds[i]);
    }
    // Ratio of the total times, and the geometric mean of the per-position ratios.
    record(state, "TimeToDepth", "speedup", cpus, total1 / total);
    record(state, "TimeToDepth", "speedup_geo", cpus, std::exp(log_sum / bench_engine::kLineCount));
    // Nodes a second of each thread against the one thread's; by processor
    // time, what the threads did with the time the system gave them (on a
    // busy machine the wall-clock figure also counts the time they waited
    // for a core).
    record(state, "TimeToDepth", "per_thread", cpus, one.nps > 0 ? t.nps / cpus / one.nps : 0);
    record(state, "TimeToDepth", "per_cpu", cpus, one.cpu_nps > 0 ? t.cpu_nps / one.cpu_nps : 0);
  }
}

void BM_ShortSearch(benchmark::State& state, int cpus, int round) {
  std::map<int, Totals>& runs = g_short_rounds[round];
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
  runs[cpus] = t;
  state.counters["threads"] = cpus;
  state.counters["movetime"] = g_movetime;
  state.counters["nps"] = t.nps;
  if (runs.count(1) && runs[1].nps > 0) {
    record(state, "ShortSearch", "vs_one", cpus, t.nps / runs[1].nps);
    record(state, "ShortSearch", "per_thread", cpus, t.nps / cpus / runs[1].nps);
    if (runs[1].cpu_nps > 0)
      record(state, "ShortSearch", "per_cpu", cpus, t.cpu_nps / runs[1].cpu_nps);
  }
}

// Round after round, each round every thread count: drift of the machine's
// speed then spreads over all thread counts alike.
using BenchFn = void (*)(benchmark::State&, int, int);

void register_family(const char* name, BenchFn fn, std::initializer_list<int> thread_counts) {
  for (int r = 1; r <= g_rounds; r++) {
    const std::string suffix = g_rounds > 1 ? "/round:" + std::to_string(r) : "";
    for (int cpus : thread_counts)
      benchmark::RegisterBenchmark(
          (std::string(name) + "/" + std::to_string(cpus) + suffix).c_str(), fn, cpus, r)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  }
}

void register_rounds() {
  register_family("BM_TimeToDepth", BM_TimeToDepth, {1, 2, 4, 8});
  register_family("BM_ShortSearch", BM_ShortSearch, {1, 4, 8});
}

void print_medians() {
  for (auto& [figure, by_cpus] : g_ratios) {
    std::printf("median of %s over the rounds:", figure.c_str());
    for (auto& [cpus, values] : by_cpus) {
      std::sort(values.begin(), values.end());
      const size_t n = values.size();
      const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
      std::printf("  %d threads %.3f (%zu rounds)", cpus, median, n);
    }
    std::printf("\n");
  }
}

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
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      int r = std::atoi(argv[i] + 9);
      if (r >= 1 && r <= 100) g_rounds = r;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = (int)rest.size();
  benchmark::Initialize(&n, rest.data());
  register_rounds();
  benchmark::RunSpecifiedBenchmarks();
  if (g_rounds > 1) print_medians();
  benchmark::Shutdown();
  return 0;
}
