// Time to a fixed depth at 1, 2, 4 and 8 threads over a fixed set of
// middlegame positions, and the speed-ups against one thread.
//
//   bench_threads [--depth=N] [--split-depth=N] [google benchmark flags]
//
// --split-depth sets MINIMUM_TREE_SPLIT_DEPTH (default: the engine's). Each
// thread count runs one engine process; the transposition table is cleared
// before every position (outside the timed search) so that each count starts
// from the same empty table.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../tests/child_process.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Opening lines played into the middlegame.
const char* const kLines[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 d1d2 e8g8",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 f1e2 e7e5 e1g1 b8c6 d4d5 c6e7",
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5 a2a3 b4c3 b2c3 g8e7 d1g4 e8g8 f1d3",
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6 h2h4 h7h6 g1f3 b8d7 h4h5 g6h7 f1d3 h7d3 "
    "d1d3",
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 d1c2 e8g8 a2a3 b4c3 c2c3 b7b6 c1g5 c8b7 e2e3 d7d6",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5 c4d5 f6d5 f1g2 d5b6 g1f3 b8c6 e1g1 f8e7 d2d3 e8g8",
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 e1g1 e8g8 f1e1 a7a6 c4b3 c5a7 h2h3",
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4 a2a4 c8f5 e2e3 e7e6 f1c4 f8b4 e1g1 e8g8 d1e2",
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5 e2e4 d5c3 b2c3 f8g7 f1c4 c7c5 g1e2 b8c6 c1e3 e8g8 "
    "e1g1",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 g7g6 c1e3 f8g7 f2f3 e8g8 d1d2 b8c6 f1c4 c8d7 "
    "e1c1",
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6 d4c6 b7c6 e4e5 d8e7 d1e2 f6d5 c2c4 c8a6 b2b3",
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8a6 b2b3 f8b4 c1d2 b4e7 f1g2 c7c6 d2c3 d7d5 f3e5 f6d7",
    "d2d4 d7d5 c1f4 g8f6 e2e3 e7e6 g1f3 c7c5 c2c3 b8c6 b1d2 f8d6 f4g3 e8g8 f1d3",
    "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4 d2d4 d6d5 f1d3 b8c6 e1g1 f8e7 c2c4 c6b4",
    "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5 f1g2 f8e7 g1f3 e8g8 e1g1 d5c4 d1c2 a7a6 c2c4 b7b5 c4c2 c8b7",
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 a7a6 b1c3 d8c7 f1d3 g8f6 e1g1 d7d6 f2f4 f8e7 d1f3",
    "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6 b1c3 e6d5 c4d5 d7d6 e2e4 g7g6 g1f3 f8g7 f1e2 e8g8 e1g1 f8e8",
    "d2d4 f7f5 g2g3 g8f6 f1g2 e7e6 g1f3 f8e7 e1g1 e8g8 c2c4 d7d6 b1c3 d8e8 f1e1 e8g6 e2e4 f5e4 "
    "c3e4",
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 f2f4 f8g7 g1f3 e8g8 f1d3 b8a6 e1g1 c7c5 d4d5",
    "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8e7 e1g1 e8g8 f1e1 d7d6 a2a4 c6a5 c4a2 c7c5",
};
constexpr int kPositions = sizeof kLines / sizeof kLines[0];

int g_depth = 12;
int g_split_depth = 0;  // 0: the engine's default

// A minimal line-oriented driver of the engine as a child process.
class Engine {
 public:
  Engine() {
    // A scratch directory keeps a stray configuration file or book out.
    if (!mkdtemp(dir_)) std::abort();
    pid_ = spawn_in_dir(ZEMBA_ENGINE_PATH, dir_, &to_, &from_);
    if (pid_ < 0) std::abort();
  }
  ~Engine() {
    send("quit");
    close(to_);
    int status;
    waitpid(pid_, &status, 0);
    close(from_);
    rmdir(dir_);
  }
  void send(const std::string& line) {
    std::string s = line + "\n";
    if (write(to_, s.data(), s.size()) != (ssize_t)s.size()) std::abort();
  }
  // Next line, or false after 10 minutes of silence or at the end of output.
  bool line(std::string& out) {
    for (;;) {
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        out = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return true;
      }
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, 600000) <= 0) return false;
      char tmp[4096];
      ssize_t n = read(from_, tmp, sizeof tmp);
      if (n <= 0) return false;
      buf_.append(tmp, (size_t)n);
    }
  }

 private:
  char dir_[32] = "/tmp/zemba-bench-XXXXXX";
  int pid_ = -1, to_ = -1, from_ = -1;
  std::string buf_;
};

std::map<int, std::vector<double>> g_seconds;  // per thread count, per position
std::map<int, uint64_t> g_nodes;

void BM_TimeToDepth(benchmark::State& state) {
  const int cpus = (int)state.range(0);
  std::vector<double> seconds(kPositions);
  uint64_t nodes = 0;
  for (auto _ : state) {
    Engine engine;
    engine.send("setoption name OwnBook value false");
    engine.send("setoption name Max CPUs value " + std::to_string(cpus));
    if (g_split_depth)
      engine.send("setoption name MINIMUM_TREE_SPLIT_DEPTH value " + std::to_string(g_split_depth));
    double total = 0;
    for (int i = 0; i < kPositions; i++) {
      // The table is cleared at the next "go": a one-iteration search does
      // it, so that the timed search does not pay for it.
      engine.send("setoption name Clear Hash");
      engine.send(std::string("position startpos moves ") + kLines[i]);
      engine.send("go depth 1");
      std::string l;
      while (engine.line(l) && l.rfind("bestmove", 0) != 0)
        if (l.find("ilegal") != std::string::npos) {
          state.SkipWithError(("bad opening line " + std::to_string(i)).c_str());
          return;
        }
      auto t0 = std::chrono::steady_clock::now();
      engine.send("go depth " + std::to_string(g_depth));
      uint64_t last_nodes = 0;
      bool done = false;
      while (engine.line(l)) {
        if (l.rfind("info depth", 0) == 0) {
          size_t at = l.find(" nodes ");
          if (at != std::string::npos) last_nodes = std::strtoull(l.c_str() + at + 7, nullptr, 10);
        }
        if (l.rfind("bestmove", 0) == 0) {
          done = true;
          break;
        }
      }
      if (!done) {
        state.SkipWithError("engine gave no bestmove");
        return;
      }
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      seconds[i] = s;
      total += s;
      nodes += last_nodes;
    }
    state.SetIterationTime(total);
  }
  g_seconds[cpus] = seconds;
  g_nodes[cpus] = nodes;
  double total1 = 0, total = 0;
  for (double s : seconds) total += s;
  state.counters["positions"] = kPositions;
  state.counters["depth"] = g_depth;
  if (g_split_depth) state.counters["split_depth"] = g_split_depth;
  state.counters["nodes"] = (double)nodes;
  state.counters["nps"] = total > 0 ? (double)nodes / total : 0;
  if (g_seconds.count(1)) {
    for (double s : g_seconds[1]) total1 += s;
    // Ratio of the total times, and the geometric mean of the per-position ratios.
    double log_sum = 0;
    for (int i = 0; i < kPositions; i++) log_sum += std::log(g_seconds[1][i] / seconds[i]);
    state.counters["speedup"] = total1 / total;
    state.counters["speedup_geo"] = std::exp(log_sum / kPositions);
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
    } else {
      rest.push_back(argv[i]);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  int n = (int)rest.size();
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
