// Random sessions of the real program, shaped like what an interface sends:
// tiny, negative and huge limits, "stop", "ponderhit", "isready" and stray
// lines at random moments, Max CPUs, Hash and split-depth changes, odd but
// legal positions. Every "go" must get exactly one legal "bestmove" (and a
// legal ponder move) by its deadline, every "isready" a prompt "readyok", and
// the program must end with exit code 0. ZEMBA_STRESS_SECONDS (default 30)
// and ZEMBA_STRESS_SEED (default 1) set the length and the draw of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "harness.h"
#include "uci/engine_init.h"
#include "uci/output.h"

namespace {

using Clock = std::chrono::steady_clock;

// How late an answer may be beyond what its limits allow: the machine may be
// busy with other tests.
constexpr int64_t MARGIN_MS = 1000;

int64_t env_number(const char* name, int64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoll(v) : fallback;
}

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  int below(int n) { return (int)(g() % (uint64_t)n); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[(size_t)below((int)v.size())];
  }
};

// A position as the referee and the engine see it: a FEN (empty: the start
// position) and the moves played from it.
struct Game {
  std::string fen;
  std::vector<std::string> moves;

  std::string command() const {
    std::string c = fen.empty() ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) c += " moves";
    for (const std::string& m : moves) c += " " + m;
    return c;
  }
};

// Sets up the game on current_position; false when it is not legal.
bool set_up(const Game& g) {
  init_static_tables();
  if (!set_position_from_fen(g.fen.empty() ? START_FEN : g.fen.c_str())) return false;
  for (const std::string& text : g.moves) {
    ST_POSITION* pos = &current_position;
    T_MOVE m = parse_move_text(text.c_str());
    if (!m) return false;
    ST_UNDO undo;
    make_move(pos, m, &undo);
    if (square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side)) return false;
  }
  return true;
}

// The texts of the legal moves of the game's position.
std::vector<std::string> legal_texts(const Game& g) {
  std::vector<std::string> out;
  if (!set_up(g)) return out;
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(&current_position, list);
  const ST_POSITION before = current_position;
  for (ST_MOVE_ENTRY* e = list; e != end; e++) {
    ST_POSITION* pos = &current_position;
    const int side = (int)pos->side;
    ST_UNDO undo;
    make_move(pos, e->move, &undo);
    if (!square_attacked(pos, pos->king_square(side), side ^ 1)) {
      char buf[8];
      out.push_back(move_to_text(e->move, buf));
    }
    unmake_move(pos, e->move, &undo);
  }
  current_position = before;
  return out;
}

const std::vector<std::string> kFens = {
    "",  // the start position
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
    "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/8/8/8/8/K6k b - - 99 200",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemate
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
    "k7/8/8/8/8/8/8/KQ6 b - - 0 1",
};

// A game from one of the positions, with a random number of random legal moves.
Game random_game(Rng& rng) {
  Game g;
  g.fen = rng.pick(kFens);
  const int plies = rng.chance(50) ? 0 : rng.below(rng.chance(20) ? 300 : 30);
  for (int i = 0; i < plies; i++) {
    std::vector<std::string> legal = legal_texts(g);
    if (legal.empty()) break;
    g.moves.push_back(rng.pick(legal));
  }
  return g;
}

struct GoPlan {
  std::string line;
  bool ponder = false;
  bool needs_release = false;  // infinite, or limits too long to wait for
  int64_t bound_ms = -1;       // the latest answer its limits allow, from "go"
  std::vector<std::string> searchmoves;
};

// A number of each kind: tiny, ordinary, negative (wraps as the engine reads
// it) or huge.
std::string limit_text(Rng& rng, const std::vector<int64_t>& usual) {
  switch (rng.below(8)) {
    case 0:
      return "-" + std::to_string(1 + rng.below(100));
    case 1:
      return std::to_string(4000000000ull + (uint64_t)rng.below(1000));
    case 2:
      return std::to_string(rng.below(3));
    default:
      return std::to_string(rng.pick(usual));
  }
}

// The longest the engine may take with a clock of `time` and increment `inc`
// (both as it reads them: signed) before its hardest limit stops it.
int64_t clock_bound(int64_t time, int64_t inc, int64_t movestogo) {
  if (time <= 0 && inc <= 0) return 0;
  int64_t b = std::max<int64_t>(time / 2, inc);
  if (movestogo == 1) b = std::max<int64_t>(time / 2, 0);
  return std::max<int64_t>(b, 0);
}

GoPlan plan_go(Rng& rng, const std::vector<std::string>& legal, bool white) {
  GoPlan p;
  std::string line = "go";
  const bool infinite = rng.chance(10);
  p.ponder = !infinite && rng.chance(12);
  if (infinite) line += " infinite";
  if (p.ponder) line += " ponder";
  int64_t wtime = 0, btime = 0, winc = 0, binc = 0, mtg = 0;
  bool clock = rng.chance(45);
  if (clock) {
    // As the engine reads a clock: an unsigned 32-bit number taken as signed.
    auto signed_of = [](const std::string& t) {
      return (int64_t)(int32_t)(uint32_t)(uint64_t)std::stoll(t);
    };
    std::string wt = limit_text(rng, {1, 10, 100, 1000, 3000, 30000});
    std::string bt = limit_text(rng, {1, 10, 100, 1000, 3000, 30000});
    line += " wtime " + wt + " btime " + bt;
    wtime = signed_of(wt);
    btime = signed_of(bt);
    if (rng.chance(50)) {
      std::string wi = limit_text(rng, {0, 10, 100, 1000}), bi = limit_text(rng, {0, 10, 100});
      line += " winc " + wi + " binc " + bi;
      winc = signed_of(wi);
      binc = signed_of(bi);
    }
    if (rng.chance(30)) {
      std::string m = limit_text(rng, {1, 2, 5, 40});
      line += " movestogo " + m;
      mtg = signed_of(m);
    }
  }
  int64_t depth = 0, nodes = 0, movetime = 0;
  if (rng.chance(40)) {
    std::string d = limit_text(rng, {1, 2, 3, 5, 7});
    line += " depth " + d;
    depth = (int64_t)std::stoull(d[0] == '-' ? "4294967295" : d);
  }
  if (rng.chance(25)) {
    std::string n = limit_text(rng, {1, 10, 1000, 30000});
    line += " nodes " + n;
    nodes = (int64_t)std::stoull(n[0] == '-' ? "4294967295" : n);
  }
  if (rng.chance(35)) {
    std::string m = limit_text(rng, {1, 10, 50, 300});
    line += " movetime " + m;
    movetime = (int64_t)std::stoull(m[0] == '-' ? "4294967295" : m);
  }
  if (!legal.empty() && rng.chance(12)) {
    std::vector<std::string> pool = legal;
    std::shuffle(pool.begin(), pool.end(), rng.g);
    pool.resize(1 + (size_t)rng.below((int)std::min<size_t>(pool.size(), 4)));
    p.searchmoves = pool;
    line += " searchmoves";
    for (const std::string& m : pool) line += " " + m;
  }
  p.line = line;

  // What ends it without help, and by when.
  const int64_t time = white ? wtime : btime, inc = white ? winc : binc;
  const bool has_clock = time != 0 || inc != 0;
  int64_t bound = -1;
  if (has_clock) bound = clock_bound(time, inc, mtg);
  if (!has_clock && movetime > 0) bound = movetime;
  if (has_clock && movetime > 0) bound = std::min(bound, movetime);
  // A clock with nothing left ends after the first iteration; small depth
  // and node limits end soon (the margin for the search itself is generous).
  const bool small_work = (depth > 0 && depth <= 5) || (nodes > 0 && nodes <= 30000);
  if (bound < 0 && small_work) bound = 20000;
  if (has_clock && bound >= 0) bound = std::max<int64_t>(bound, 0);
  p.needs_release = infinite || p.ponder || bound < 0 || bound > 3000;
  p.bound_ms = p.needs_release ? -1 : bound;
  return p;
}

class StressRun {
 public:
  StressRun(uint64_t seed) : rng_(seed) {}

  void session(Clock::time_point until) {
    EngineProcess e;
    e.send("uci");
    bool ok = false;
    e.read_until("uciok", &ok, 20000);
    ASSERT_TRUE(ok) << "no uciok";
    e.send("setoption name OwnBook value false");
    const int gos = 5 + rng_.below(25);
    for (int i = 0; i < gos && Clock::now() < until; i++) {
      set_options(e);
      one_go(e);
      if (::testing::Test::HasFatalFailure()) return;
    }
    end(e);
  }

  int searches() const { return searches_; }

 private:
  void set_options(EngineProcess& e) {
    if (rng_.chance(30)) {
      static const std::vector<std::string> cpus = {"1", "2", "3", "4", "8", "0", "-3", "99", "x"};
      e.send("setoption name Max CPUs value " + rng_.pick(cpus));
    }
    if (rng_.chance(15)) {
      static const std::vector<std::string> hash = {"4", "16", "64", "128", "0", "-7", "abc"};
      e.send("setoption name Hash value " + rng_.pick(hash));
    }
    if (rng_.chance(10)) e.send("setoption name Clear Hash");
    if (rng_.chance(10))
      e.send(std::string("setoption name Ponder value ") + (rng_.chance(50) ? "true" : "false"));
    if (rng_.chance(10)) {
      static const std::vector<std::string> split = {"1", "2", "4", "5", "7", "-3"};
      e.send("setoption name MINIMUM_TREE_SPLIT_DEPTH value " + rng_.pick(split));
    }
  }

  // Sends the go and runs its timeline: stray lines, isready and the
  // release at random moments, until the answer and a final readyok.
  void one_go(EngineProcess& e) {
    const Game g = random_game(rng_);
    const std::vector<std::string> legal = legal_texts(g);
    ASSERT_TRUE(set_up(g)) << g.command();
    const bool white = current_position.side == WHITE;
    const GoPlan plan = plan_go(rng_, legal, white);
    const std::string where = g.command() + "\n" + plan.line;

    struct Event {
      int64_t at_ms;
      std::string line;
    };
    std::vector<Event> events;
    int64_t release_at = -1;
    if (plan.needs_release) {
      release_at = 20 + rng_.below(600);
      const bool hit = plan.ponder && rng_.chance(50);
      events.push_back({release_at, hit ? "ponderhit" : "stop"});
      // After a ponderhit the search goes on by its own limits, which may be
      // long: a stop follows.
      if (hit) events.push_back({release_at + 100 + rng_.below(300), "stop"});
    }
    for (int k = rng_.below(4); k > 0; k--) {
      static const std::vector<std::string> stray = {
          "isready",    "isready", "foo bar", "position startpos", "setoption name Hash",
          "ucinewgame", "stop"};
      events.push_back({(int64_t)rng_.below(700), rng_.pick(stray)});
    }
    // A "go" during a search is dropped; sent while the answer is on its way,
    // the command loop would start a search with it. Only an infinite search
    // is sure to run on until the first "stop": a pondering one that has
    // finished its iterations takes any line as its release.
    const bool held = plan.line.find(" infinite") != std::string::npos;
    int64_t first_release = release_at;
    for (const Event& ev : events)
      if (ev.line == "stop" && ev.at_ms < first_release) first_release = ev.at_ms;
    if (held && first_release > 0 && rng_.chance(30))
      events.push_back({(int64_t)rng_.below((int)first_release), "go depth 1"});
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.at_ms < b.at_ms; });

    e.send(g.command());
    const Clock::time_point t0 = Clock::now();
    e.send(plan.line);
    searches_++;
    auto elapsed = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    };
    std::vector<int64_t> ready_asked;  // when each unanswered isready was sent
    int64_t deadline = plan.bound_ms >= 0 ? plan.bound_ms + MARGIN_MS : -1;
    size_t next = 0;
    std::string answer;
    while (answer.empty() || !ready_asked.empty()) {
      // A line sent once the answer came goes to the command loop: only
      // isready is still sent then.
      while (next < events.size() && events[next].at_ms <= elapsed()) {
        const std::string& l = events[next++].line;
        if (!answer.empty() && l != "isready") continue;
        if (l == "isready") ready_asked.push_back(elapsed());
        if (l == "stop" && deadline < 0) deadline = elapsed() + MARGIN_MS;
        e.send(l);
      }
      int64_t wait = 50;
      if (next < events.size()) wait = std::max<int64_t>(1, events[next].at_ms - elapsed());
      std::string line;
      if (!e.read_line(line, (int)std::min<int64_t>(wait, 50))) {
        const int64_t now = elapsed();
        ASSERT_TRUE(deadline < 0 || !answer.empty() || now <= deadline)
            << "no bestmove within " << deadline << " ms: " << where;
        for (int64_t asked : ready_asked)
          ASSERT_LE(now - asked, MARGIN_MS) << "no readyok: " << where;
        ASSERT_LE(now, 120000) << "engine silent: " << where;
        continue;
      }
      if (line.rfind("readyok", 0) == 0) {
        ASSERT_FALSE(ready_asked.empty()) << "readyok unasked: " << where;
        ready_asked.erase(ready_asked.begin());
      } else if (line.rfind("bestmove", 0) == 0) {
        ASSERT_TRUE(answer.empty()) << "a second bestmove: " << where;
        answer = line;
        if (deadline >= 0) {
          EXPECT_LE(elapsed(), deadline) << "late bestmove: " << where;
        }
      }
    }
    check_answer(answer, g, legal, plan, where);
    // Exactly one answer: nothing more before the readyok of a fresh isready.
    e.send("isready");
    bool ok = false;
    for (const std::string& l : e.read_until("readyok", &ok, (int)MARGIN_MS * 5))
      EXPECT_NE(l.rfind("bestmove", 0), 0u) << "a second bestmove: " << where;
    ASSERT_TRUE(ok) << "no readyok after the search: " << where;
  }

  void check_answer(const std::string& answer, const Game& g, const std::vector<std::string>& legal,
                    const GoPlan& plan, const std::string& where) {
    std::vector<std::string> w;
    for (size_t at = 0; at < answer.size();) {
      size_t end = answer.find(' ', at);
      if (end == std::string::npos) end = answer.size();
      if (end > at) w.push_back(answer.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_GE(w.size(), 2u) << answer;
    if (legal.empty()) {
      EXPECT_EQ(w[1], "0000") << where;
      return;
    }
    const auto& allowed = plan.searchmoves.empty() ? legal : plan.searchmoves;
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), w[1]), allowed.end())
        << answer << ": " << where;
    if (w.size() >= 4 && w[2] == "ponder") {
      Game after = g;
      after.moves.push_back(w[1]);
      const std::vector<std::string> replies = legal_texts(after);
      EXPECT_NE(std::find(replies.begin(), replies.end(), w[3]), replies.end())
          << "ponder move: " << answer << ": " << where;
    }
  }

  // "quit", "quit" during a search, or the end of input: exit code 0.
  void end(EngineProcess& e) {
    const int how = rng_.below(3);
    if (how == 1) {
      e.send("position startpos");
      e.send("go infinite");
      e.send("isready");
      bool ok = false;
      e.read_until("readyok", &ok, (int)MARGIN_MS * 5);
      EXPECT_TRUE(ok);
    }
    if (how == 2)
      e.close_input();
    else
      e.send("quit");
    std::string line;
    while (e.read_line(line, 20000)) EXPECT_NE(line.rfind("bestmove", 0), 0u) << "after quit";
    EXPECT_EQ(e.wait_exit(20000), 0);
  }

  Rng rng_;
  int searches_ = 0;
};

TEST(ThreadStressProtocol, RandomSessions) {
  const int64_t seconds = env_number("ZEMBA_STRESS_SECONDS", 30);
  const uint64_t seed = (uint64_t)env_number("ZEMBA_STRESS_SEED", 1);
  const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
  StressRun run(seed);
  while (Clock::now() < until) {
    run.session(until);
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d searches, seed %llu\n", run.searches(), (unsigned long long)seed);
  EXPECT_GT(run.searches(), 0);
}

}  // namespace
