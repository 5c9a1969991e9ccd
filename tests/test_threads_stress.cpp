// Many searches of every kind through the protocol at each thread count:
// every "go" must be answered by exactly one legal "bestmove", in time, and
// the engine must end with exit code 0, also on "quit" during a search.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "one_processor.h"

namespace {

struct StressPosition {
  const char* position;  // the argument of "position"
  bool has_move;         // false: mate or stalemate, answered with 0000
};

const StressPosition kPositions[] = {
    {"startpos", true},
    {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 "
     "e8g8",
     true},
    // Open middlegame with many captures.
    {"fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9", true},
    // Tactical position: both kings exposed, many checks.
    {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
    // Pawn endgame and a rook endgame: deep, narrow trees.
    {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", true},
    {"fen 8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", true},
    // In check with few evasions.
    {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false},  // mated
    {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false},                                 // stalemate
    {"fen 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", true},  // in check by a queen beside the king
};

class Session {
 public:
  explicit Session(int cpus) {
    engine_.send("uci");
    expect_prefix("uciok");
    engine_.send("setoption name OwnBook value false");
    engine_.send("setoption name Hash value 16");
    set_cpus(cpus);
    sync();
  }
  EngineProcess& engine() { return engine_; }

  void set_cpus(int cpus) { engine_.send("setoption name Max CPUs value " + std::to_string(cpus)); }

  // isready / readyok; returns the lines read before readyok.
  std::vector<std::string> sync() {
    engine_.send("isready");
    bool ok = false;
    auto lines = engine_.read_until("readyok", &ok, 60000);
    EXPECT_TRUE(ok) << "no readyok: engine hung";
    return lines;
  }

  // One search: `go` is sent, `during` (may be empty) follows after
  // `delay_ms`; the answer must be one legal bestmove.
  void search(const StressPosition& p, const std::string& go, const std::string& during = "",
              int delay_ms = 0) {
    engine_.send(std::string("position ") + p.position);
    engine_.send(go);
    if (!during.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      engine_.send(during);
    }
    bool ok = false;
    auto lines = engine_.read_until("bestmove ", &ok, 60000);
    ASSERT_TRUE(ok) << "no bestmove for '" << go << "' at " << p.position;
    std::string move = lines.back().substr(9);
    move = move.substr(0, move.find(' '));
    // Exactly one answer: nothing else may arrive before the next readyok.
    for (const std::string& l : sync())
      EXPECT_NE(l.rfind("bestmove", 0), 0u) << "second bestmove for '" << go << "'";
    if (!p.has_move) {
      EXPECT_EQ(move, "0000") << p.position;
      return;
    }
    ASSERT_NE(move, "0000") << "no move for '" << go << "' at " << p.position;
    // The engine's own position command tells whether the move is legal there.
    engine_.send(std::string("position ") + p.position +
                 (std::string(p.position).find(" moves ") == std::string::npos ? " moves " : " ") +
                 move);
    for (const std::string& l : sync())
      EXPECT_EQ(l.find("ilegal"), std::string::npos) << move << " at " << p.position << ": " << l;
  }

  // "quit" while a search runs: no bestmove, exit code 0.
  void quit_during(const StressPosition& p, const std::string& go) {
    engine_.send(std::string("position ") + p.position);
    engine_.send(go);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    engine_.send("quit");
    std::string line;
    while (engine_.read_line(line, 20000))
      EXPECT_NE(line.rfind("bestmove", 0), 0u) << "bestmove after quit";
    EXPECT_EQ(engine_.wait_exit(20000), 0);
  }

 private:
  void expect_prefix(const std::string& prefix) {
    bool ok = false;
    engine_.read_until(prefix, &ok, 20000);
    ASSERT_TRUE(ok) << "no " << prefix;
  }
  EngineProcess engine_;
};

// The mix of searches run for one position.
void mixed_searches(Session& s, const StressPosition& p, int cpus, bool short_form) {
  s.search(p, "go depth 5");
  s.search(p, "go nodes 20000");
  s.search(p, "go movetime 80");
  s.search(p, "go infinite", "stop", 100);
  if (short_form) return;
  s.search(p, "go ponder wtime 3000 btime 3000", "ponderhit", 80);
  s.search(p, "go ponder wtime 3000 btime 3000 winc 100 binc 100", "stop", 80);
  s.search(p, "go wtime 2000 btime 2000 winc 20 binc 20");
  // Another thread count for one search, then back.
  s.set_cpus(cpus % 8 + 1);
  s.search(p, "go depth 6");
  s.set_cpus(cpus);
}

class ThreadStress : public ::testing::TestWithParam<int> {};

TEST_P(ThreadStress, EveryGoGetsOneLegalBestmove) {
  const int cpus = GetParam();
  Session s(cpus);
  for (const StressPosition& p : kPositions) {
    mixed_searches(s, p, cpus, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
  s.quit_during(kPositions[2], "go infinite");
}

INSTANTIATE_TEST_SUITE_P(MaxCpus, ThreadStress, ::testing::Range(1, 9));

// The short form, also run under ThreadSanitizer: fewer positions and kinds
// of search, the thread counts that split most.
class ThreadStressShort : public ::testing::TestWithParam<int> {};

TEST_P(ThreadStressShort, EveryGoGetsOneLegalBestmove) {
  const int cpus = GetParam();
  Session s(cpus);
  for (int i : {1, 3, 6}) {
    mixed_searches(s, kPositions[i], cpus, true);
    if (::testing::Test::HasFatalFailure()) return;
  }
  s.search(kPositions[2], "go ponder wtime 3000 btime 3000", "ponderhit", 80);
  s.quit_during(kPositions[3], "go depth 40");
}

INSTANTIATE_TEST_SUITE_P(MaxCpus, ThreadStressShort, ::testing::Values(2, 3, 8));

// Mates with one key move: the same move and mate distance on every thread
// count (searched well past the mate, so that the helpers split deep nodes).
TEST(ThreadMates, SameMoveAndScoreAtOneTwoAndEightThreads) {
  struct Mate {
    const char* fen;
    const char* key;
    int moves;
  };
  const Mate mates[] = {
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "a1a6", 2},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", "d5f6", 2},
      {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "g2g1", 2},
      {"r1b3kr/ppp1Bp1p/1b6/n2P4/2p3q1/2Q2N2/P4PPP/RN2R1K1 w - - 1 0", "c3h8", 3},
  };
  for (int cpus : {1, 2, 8}) {
    Session s(cpus);
    for (const Mate& m : mates) {
      s.engine().send(std::string("position fen ") + m.fen);
      s.engine().send("go depth 12");
      bool ok = false;
      auto lines = s.engine().read_until("bestmove ", &ok, 60000);
      ASSERT_TRUE(ok) << m.fen;
      std::string last_score;
      for (const std::string& l : lines)
        if (l.rfind("info depth", 0) == 0) last_score = l.substr(0, l.find(" time "));
      EXPECT_EQ(lines.back().substr(0, 14), std::string("bestmove ") + m.key + " ")
          << cpus << " threads: " << m.fen;
      EXPECT_NE(last_score.find("score mate " + std::to_string(m.moves)), std::string::npos)
          << cpus << " threads: " << last_score;
    }
  }
}

std::unique_ptr<Session> session_on_one_processor(int cpus) {
  OneProcessor pin;
  return std::make_unique<Session>(cpus);
}

int64_t ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t0)
      .count();
}

// More threads than cores: the idle threads must leave the core to the
// searching ones, and the clock must hold in a tree small enough to be
// searched whole between two polls of the input (this one answered after 3 s
// with two threads, 9 s with eight).
TEST(ThreadStressOneCore, MovetimeHoldsInASmallTree) {
  for (int cpus : {2, 8}) {
    auto s = session_on_one_processor(cpus);
    for (int i = 0; i < 3; i++) {
      s->engine().send("position fen 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1");
      const auto t0 = std::chrono::steady_clock::now();
      s->engine().send("go movetime 10");
      bool ok = false;
      s->engine().read_until("bestmove", &ok, 30000);
      ASSERT_TRUE(ok);
      EXPECT_LT(ms_since(t0), 1000) << cpus << " threads, search " << i;
      s->sync();
    }
  }
}

// A split depth of one ply with eight threads on one core makes the nodes
// slow; "isready" and "stop" must still be answered at once.
TEST(ThreadStressOneCore, IsreadyAndStopPromptAtSplitDepthOne) {
  auto s = session_on_one_processor(8);
  s->engine().send("setoption name MINIMUM_TREE_SPLIT_DEPTH value 1");
  for (int i = 0; i < 2; i++) {
    s->engine().send(std::string("position ") + kPositions[2].position);
    s->engine().send("go infinite");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto t0 = std::chrono::steady_clock::now();
    s->engine().send("isready");
    bool ok = false;
    s->engine().read_until("readyok", &ok, 30000);
    ASSERT_TRUE(ok);
    EXPECT_LT(ms_since(t0), 500) << "readyok, search " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t0 = std::chrono::steady_clock::now();
    s->engine().send("stop");
    s->engine().read_until("bestmove", &ok, 30000);
    ASSERT_TRUE(ok);
    EXPECT_LT(ms_since(t0), 500) << "bestmove after stop, search " << i;
  }
}

// End of input during a search ends the engine like "quit".
TEST(ThreadShutdown, EndOfInputDuringAMultiThreadSearchExitsCleanly) {
  Session s(8);
  s.engine().send("position startpos");
  s.engine().send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  s.engine().close_input();
  std::string line;
  while (s.engine().read_line(line, 20000)) EXPECT_NE(line.rfind("bestmove", 0), 0u);
  EXPECT_EQ(s.engine().wait_exit(20000), 0);
}

}  // namespace
