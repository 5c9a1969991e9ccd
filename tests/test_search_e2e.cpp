// Searches through the engine program: transcripts the rules determine,
// output invariants, and the protocol while a search runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/pst.h"
#include "harness.h"
#include "test_support.h"
#include "uci/engine_init.h"
#include "uci/options.h"
#include "uci/output.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

void init_tables() { init_static_tables(); }

bool starts_with(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string t;
  while (in >> t) w.push_back(t);
  return w;
}

// The engine with the book off and one search thread, in a scratch directory.
struct Engine {
  EngineProcess e;
  Engine() {
    e.send("setoption name OwnBook value false");
    e.send("setoption name Max CPUs value 1");
  }
  // Sends the position and the go line and collects every line up to "bestmove".
  Lines search(const std::string& position, const std::string& go, bool* ok = nullptr,
               int timeout_ms = 60000) {
    e.send("position " + position);
    e.send(go);
    bool found = false;
    Lines all = e.read_until("bestmove", &found, timeout_ms);
    if (ok) *ok = found;
    Lines out;
    for (const std::string& l : all)
      if (!starts_with(l, "cfg:")) out.push_back(l);
    return out;
  }
};

Lines search_lines(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines)
    if (starts_with(l, "info depth")) out.push_back(l);
  return out;
}

std::string field(const std::string& line, const std::string& key) {
  std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key) return w[i + 1];
  return "";
}

std::vector<std::string> pv_of(const std::string& line) {
  std::vector<std::string> w = words(line), pv;
  bool on = false;
  for (const std::string& t : w) {
    if (on) pv.push_back(t);
    if (t == "pv") on = true;
  }
  return pv;
}

std::vector<std::string> legal_moves(const std::string& fen) {
  init_tables();
  std::vector<std::string> out;
  if (!set_position_from_fen(fen.c_str())) return out;
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(&current_position, list);
  for (ST_MOVE_ENTRY* p = list; p != end; p++) {
    char buf[8];
    std::string t = move_to_text(p->move, buf);
    if (replays_legally(fen, {t})) out.push_back(t);
    set_position_from_fen(fen.c_str());
  }
  return out;
}

std::string masked(const std::string& line) {
  return std::regex_replace(line, std::regex(" (time|nps) \\d+"), "");
}

TEST(SearchTranscript, BareKingsCountOneNodePerIteration) {
  // Three root moves, each a draw by material at once. Each line is printed
  // after the first root move of its iteration. Before it: the three
  // first-score nodes, then one root node per iteration; the earlier revision
  // also counts every ply-1 node it enters (two for the first move, which is
  // searched twice, one for each other move).
  Engine eng;
  Lines lines = eng.search("fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go depth 5");
  Lines info = search_lines(lines);
  ASSERT_EQ(4u, info.size());
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(std::to_string(i + 2), field(info[i], "depth"));
    EXPECT_EQ("0", field(info[i], "cp"));
    int nodes = build::count_node_first ? 6 + 5 * i : 4 + i;
    EXPECT_EQ(std::to_string(nodes), field(info[i], "nodes"));
    EXPECT_EQ(1u, pv_of(info[i]).size());
  }
  EXPECT_EQ("bestmove " + pv_of(info[3])[0] + " ", lines.back());
}

TEST(SearchTranscript, OneLegalMoveStopsAfterIterationFive) {
  Engine eng;
  Lines lines = eng.search("fen k7/8/8/8/8/8/1q6/K7 w - - 0 1", "go wtime 100000 btime 100000");
  Lines info = search_lines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ("5", field(info.back(), "depth"));
  EXPECT_EQ("bestmove a1b2 ", lines.back());
}

TEST(SearchTranscript, NoLegalMove) {
  Engine eng;
  const char* positions[] = {
      "fen k7/8/1QK5/8/8/8/8/8 b - - 0 1",   // stalemate
      "fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",  // mate
  };
  for (const char* p : positions) {
    for (const char* go : {"go wtime 1000 btime 1000", "go depth 3", "go nodes 100"}) {
      Lines lines = eng.search(p, go);
      EXPECT_TRUE(search_lines(lines).empty()) << p;
      EXPECT_EQ("bestmove 0000 ", lines.back()) << p << " " << go;
    }
  }
}

TEST(SearchTranscript, MateInOneAndTwo) {
  Engine eng;
  // Back-rank mate in one.
  Lines lines = eng.search("fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4");
  Lines info = search_lines(lines);
  ASSERT_EQ(3u, info.size());
  for (size_t i = 0; i < info.size(); i++) {
    EXPECT_EQ(std::to_string(i + 2), field(info[i], "depth"));
    EXPECT_EQ("1", field(info[i], "mate"));
    EXPECT_EQ(std::vector<std::string>{"d1d8"}, pv_of(info[i]));
  }
  EXPECT_EQ("bestmove d1d8 ", lines.back());

  // King and rook against king: mate in two (1. Kc7 or 1. Kb6), none in one.
  const std::string fen = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  lines = eng.search("fen " + fen, "go depth 5");
  info = search_lines(lines);
  ASSERT_FALSE(info.empty());
  const std::string& last = info.back();
  EXPECT_EQ("2", field(last, "mate"));
  std::vector<std::string> pv = pv_of(last);
  ASSERT_EQ(3u, pv.size());
  EXPECT_TRUE(replays_legally(fen, pv));
  EXPECT_TRUE(pv[0] == "c6c7" || pv[0] == "c6b6") << pv[0];
  EXPECT_EQ("bestmove " + pv[0] + " ponder " + pv[1] + " ", lines.back());
  for (const std::string& l : info) EXPECT_NE("1", field(l, "mate"));

  // The side that is mated reports a negative distance.
  lines = eng.search("fen k7/8/1K6/8/8/8/8/7R b - - 0 1", "go depth 4");
  info = search_lines(lines);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ("-1", field(info.back(), "mate"));
  EXPECT_EQ("bestmove a8b8 ponder h1h8 ", lines.back());
}

TEST(SearchOutput, InvariantsOverMiddlegames) {
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 9",
      "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - - 3 11",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  Engine eng;
  for (const char* fen : fens) {
    Lines lines = eng.search(std::string("fen ") + fen, "go depth 6");
    Lines info = search_lines(lines);
    ASSERT_FALSE(info.empty()) << fen;
    EXPECT_EQ("2", field(info[0], "depth")) << fen;
    long last_depth = 0;
    unsigned long long last_nodes = 0;
    for (const std::string& l : info) {
      long d = std::stol(field(l, "depth"));
      unsigned long long n = std::stoull(field(l, "nodes"));
      EXPECT_GE(d, last_depth) << l;
      EXPECT_GE(n, last_nodes) << l;
      EXPECT_LE(d, 6) << l;
      last_depth = d;
      last_nodes = n;
      std::vector<std::string> pv = pv_of(l);
      EXPECT_FALSE(pv.empty()) << l;
      EXPECT_LE((long)pv.size(), d) << l;
      EXPECT_TRUE(replays_legally(fen, pv)) << fen << ": " << l;
      EXPECT_EQ(' ', l.back());
    }
    EXPECT_EQ(6, last_depth) << fen;
    std::vector<std::string> pv = pv_of(info.back());
    std::string expected = "bestmove " + pv[0] + " ";
    if (pv.size() > 1) expected += "ponder " + pv[1] + " ";
    EXPECT_EQ(expected, lines.back()) << fen;
  }
}

TEST(SearchOutput, LopsidedMaterialReportsNoFalseMate) {
  // Nine white queens: the evaluation alone must never look like a mate, so
  // the side that wins reports centipawns or its own mate, never a mated score.
  const std::string fen = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
  Engine eng;
  Lines lines = eng.search("fen " + fen, "go depth 4");
  Lines info = search_lines(lines);
  ASSERT_FALSE(info.empty());
  for (const std::string& l : info) {
    const std::string mate = field(l, "mate");
    if (!mate.empty()) {
      EXPECT_GT(std::stol(mate), 0) << l;
    }
    EXPECT_TRUE(replays_legally(fen, pv_of(l))) << l;
  }
  EXPECT_EQ("1", field(info.back(), "mate"));  // b6b2 or another queen to b2
}

TEST(SearchOutput, DeterministicOnOneThread) {
  const std::string pos = "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  // The progress lines come by the clock, once a second of a slow run.
  auto run = [&] {
    Engine eng;
    Lines out;
    for (const std::string& l : eng.search(pos, "go depth 7"))
      if (!starts_with(l, "info nodes")) out.push_back(masked(l));
    return out;
  };
  Lines first = run();
  EXPECT_EQ(first, run());
}

TEST(SearchControl, EarlyStopsAnswerALegalMove) {
  Engine eng;
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  std::vector<std::string> legal = legal_moves(fen);
  ASSERT_FALSE(legal.empty());
  for (const char* go : {"go nodes 1", "go nodes 10", "go wtime 1 btime 1", "go movetime 1"}) {
    Lines lines = eng.search("fen " + fen, go);
    std::vector<std::string> w = words(lines.back());
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ("bestmove", w[0]);
    EXPECT_NE(legal.end(), std::find(legal.begin(), legal.end(), w[1]))
        << go << ": " << lines.back();
  }
  // Stopped at once: the first root move is answered.
  eng.e.send("position fen " + fen);
  eng.e.send("go infinite");
  eng.e.send("stop");
  bool ok = false;
  Lines lines = eng.e.read_until("bestmove", &ok, 10000);
  ASSERT_TRUE(ok);
  std::vector<std::string> w = words(lines.back());
  ASSERT_GE(w.size(), 2u);
  EXPECT_NE(legal.end(), std::find(legal.begin(), legal.end(), w[1])) << lines.back();
}

TEST(SearchControl, SearchMovesInCheckKeepOnlyLegalMoves) {
  Engine eng;
  // White is in check from the rook on e8: only the king may move, and not along the file.
  const std::string pos = "fen 4r1k1/8/8/8/8/8/3P1P2/4K3 w - - 0 1";
  struct Case {
    const char* go;
    const char* answer;
  } cases[] = {
      {"go depth 3 searchmoves d2d4 e1e2", "bestmove 0000 "},  // both illegal
      {"go depth 3 searchmoves d2d4 e1d1", "bestmove e1d1 "},
      {"go depth 3 searchmoves e1f1 d2d3", "bestmove e1f1 "},
  };
  for (const Case& c : cases) {
    Lines lines = eng.search(pos, c.go);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.answer, lines.back().substr(0, std::string(c.answer).size())) << c.go;
    for (const std::string& l : search_lines(lines)) {
      std::vector<std::string> pv = pv_of(l);
      ASSERT_FALSE(pv.empty());
      EXPECT_TRUE(pv[0] == "e1d1" || pv[0] == "e1f1") << l;
    }
  }
}

TEST(SearchControl, StopIsreadyAndDroppedLines) {
  Engine eng;
  eng.e.send("position startpos");
  eng.e.send("go infinite");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  eng.e.send("isready");
  bool ok = false;
  Lines lines = eng.e.read_until("readyok", &ok, 5000);
  ASSERT_TRUE(ok);
  for (const std::string& l : lines) EXPECT_FALSE(starts_with(l, "bestmove")) << l;
  // A position sent during the search is lost.
  eng.e.send("position fen 4k3/8/8/8/8/8/8/4K2R b K - 0 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto t0 = Clock::now();
  eng.e.send("STOP");
  lines = eng.e.read_until("bestmove", &ok, 5000);
  ASSERT_TRUE(ok);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
  // The next search still sees the start position: white moves.
  eng.e.send("go depth 2");
  lines = eng.e.read_until("bestmove", &ok, 10000);
  ASSERT_TRUE(ok);
  std::vector<std::string> w = words(lines.back());
  ASSERT_GE(w.size(), 2u);
  std::vector<std::string> legal = legal_moves(START_FEN);
  EXPECT_NE(legal.end(), std::find(legal.begin(), legal.end(), w[1])) << lines.back();
}

TEST(SearchControl, QuitAndEndOfInputDuringASearch) {
  // A searching engine, one that waits for "stop" after its last iteration,
  // and one that waits for it after its node limit.
  const char* sessions[][2] = {{"position startpos", "go infinite"},
                               {"position fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go infinite"},
                               {"position startpos", "go infinite nodes 2000"}};
  for (int k = 0; k < 6; k++) {
    bool close = k & 1;
    EngineProcess e;
    e.send("setoption name OwnBook value false");
    e.send(sessions[k / 2][0]);
    e.send(sessions[k / 2][1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (close)
      e.close_input();
    else
      e.send("quit");
    EXPECT_EQ(0, e.wait_exit(10000));
    std::string line, all;
    while (e.read_line(line, 200)) all += line + "\n";
    all += e.pending();
    EXPECT_EQ(std::string::npos, all.find("bestmove")) << all;
  }
}

TEST(SearchControl, PonderingAnswersOnlyAfterPonderhitOrStop) {
  Engine eng;
  struct Case {
    const char* position;
    const char* go;
    const char* release;
  } cases[] = {
      // Ends by its depth limit long before the release.
      {"startpos", "go ponder wtime 100000 btime 100000 depth 3", "ponderhit"},
      {"startpos", "go ponder wtime 100000 btime 100000 depth 3", "stop"},
      // No clock: ponderhit changes nothing, stop ends it.
      {"startpos", "go ponder depth 2", "stop"},
      // Every iteration ends at once.
      {"fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go ponder wtime 1000 btime 1000", "ponderhit"},
      {"fen 7k/8/8/8/8/8/8/K7 w - - 0 1", "go infinite", "stop"},
      {"fen k7/8/1QK5/8/8/8/8/8 b - - 0 1", "go ponder", "stop"},
  };
  for (const Case& c : cases) {
    eng.e.send(std::string("position ") + c.position);
    eng.e.send(c.go);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    eng.e.send("isready");
    bool ok = false;
    Lines lines = eng.e.read_until("readyok", &ok, 5000);
    ASSERT_TRUE(ok) << c.go;
    for (const std::string& l : lines) EXPECT_FALSE(starts_with(l, "bestmove")) << c.go;
    eng.e.send(c.release);
    lines = eng.e.read_until("bestmove", &ok, 5000);
    EXPECT_TRUE(ok) << c.go << " / " << c.release;
  }
}

// An infinite search answers only after "stop" (or "quit"), also when a
// limit ended its iterations long before; a movetime beyond 2^31 ms is a long
// search, not none.
TEST(SearchControl, InfiniteAndHugeMovetimeAnswerOnlyAfterStop) {
  for (const char* go :
       {"go infinite depth 2", "go infinite nodes 2000", "go infinite movetime 100",
        "go movetime 3000000000", "go movetime 4294967295"}) {
    Engine eng;
    eng.e.send("position startpos");
    eng.e.send(go);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    eng.e.send("isready");
    bool ok = false;
    Lines lines = eng.e.read_until("readyok", &ok, 5000);
    EXPECT_TRUE(ok) << go;
    bool early = false;
    for (const std::string& l : lines) early = early || starts_with(l, "bestmove");
    EXPECT_FALSE(early) << go << " answered before \"stop\"";
    if (early || !ok) continue;
    eng.e.send("stop");
    lines = eng.e.read_until("bestmove", &ok, 5000);
    ASSERT_TRUE(ok) << go;
    std::vector<std::string> w = words(lines.back());
    ASSERT_GE(w.size(), 2u);
    std::vector<std::string> legal = legal_moves(START_FEN);
    EXPECT_NE(legal.end(), std::find(legal.begin(), legal.end(), w[1])) << go;
  }
}

TEST(SearchControl, MovetimeAndProgressLines) {
  Engine eng;
  for (int movetime : {500, 1500}) {
    auto t0 = Clock::now();
    bool ok = false;
    Lines lines = eng.search("startpos", "go movetime " + std::to_string(movetime), &ok, 10000);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    ASSERT_TRUE(ok);
    EXPECT_GE(ms, movetime - 50);
    EXPECT_LE(ms, movetime + 700);
    // About once a second a progress line; none in a search shorter than that.
    int progress = 0;
    for (const std::string& l : lines)
      if (std::regex_match(l,
                           std::regex("info nodes \\d+ nps \\d+ time \\d+ hashfull \\d+ tbhits 0")))
        progress++;
    EXPECT_EQ(movetime < 1000 ? 0 : 1, progress) << movetime;
  }
}

TEST(SearchControl, DepthLimitCountsIterations) {
  Engine eng;
  struct Case {
    const char* go;
    int last;
  } cases[] = {{"go depth 1", 2}, {"go depth 2", 2}, {"go depth 3", 3}, {"go depth 4", 4}};
  for (const Case& c : cases) {
    Lines info = search_lines(eng.search("startpos", c.go));
    ASSERT_FALSE(info.empty());
    EXPECT_EQ("2", field(info.front(), "depth")) << c.go;
    EXPECT_EQ(std::to_string(c.last), field(info.back(), "depth")) << c.go;
  }
}

TEST(SearchControl, LimitsHoldWhileTheRootMovesAreScored) {
  // Nine queens a side: the quiescence searches that score the root moves
  // before the first iteration run for minutes. Time and node limits must
  // still end the search with a legal move (it answered after minutes).
  const std::string fen = "k7/qqqqqqqq/q7/8/8/Q7/QQQQQQQQ/K7 w - - 0 1";
  Engine eng;
  for (const char* go : {"go movetime 50", "go wtime 300 btime 300", "go nodes 1000"}) {
    auto t0 = Clock::now();
    bool ok = false;
    Lines lines = eng.search("fen " + fen, go, &ok, 30000);
    ASSERT_TRUE(ok) << go;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_LT(ms, 2000) << go;
    std::vector<std::string> w = words(lines.back());
    ASSERT_GE(w.size(), 2u);
    EXPECT_TRUE(replays_legally(fen, {w[1]})) << go << ": " << lines.back();
  }
}

TEST(SearchControl, HiddenParametersAtTheirExtremes) {
  // Hidden parameters take any number. At either extreme, and at -1 and -2, every
  // search must end by its depth limit with a legal move and without
  // overflowing (a sanitizer build halts at the first overflow).
  const char* ubsan = std::getenv("UBSAN_OPTIONS");
  setenv("UBSAN_OPTIONS", ubsan ? ubsan : "halt_on_error=1:print_stacktrace=1", 1);
  ensure_engine_init();
  std::vector<std::string> names;
  for (int i = 0; i < options.count; i++)
    if (!options.options[i].visible && options.options[i].type == OPTION_SPIN)
      names.push_back(options.options[i].name);
  ASSERT_GE(names.size(), 20u);
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r2rk3/8/8/8/8/6q1/7p/R2Q3K w - - 0 1",  // checks and an attacked king
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/1P6/8/8/8/8/6p1/4K2R b K - 0 1",  // promotions on both sides
  };
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  e.send("setoption name Max CPUs value 2");
  auto searches_end_legally = [&](const std::string& setting) {
    for (const char* fen : fens) {
      e.send(std::string("position fen ") + fen);
      e.send("go depth 4");
      bool ok = false;
      Lines lines = e.read_until("bestmove", &ok, 60000);
      ASSERT_TRUE(ok) << setting << " in " << fen;
      std::vector<std::string> w = words(lines.back());
      ASSERT_GE(w.size(), 2u);
      EXPECT_TRUE(replays_legally(fen, {w[1]})) << setting << ": " << lines.back();
    }
  };
  for (const std::string& name : names) {
    const std::string default_value = options.find(name.c_str())->default_value;
    for (const char* value : {"-99999999999", "-2", "-1", "99999999999"}) {
      e.send("setoption name " + name + " value " + value);
      searches_end_legally(name + " = " + value);
      if (HasFatalFailure()) return;
    }
    e.send("setoption name " + name + " value " + default_value);
  }
  // All at once, so that the extensions add up and the weights multiply the
  // terms together; 2^24 - 1 is the largest percentage whose weight does not
  // wrap (it gives 21,474,835 / 128).
  for (const char* value : {"16777215", "-16777216", "99999999999", "-99999999999"}) {
    for (const std::string& name : names) e.send("setoption name " + name + " value " + value);
    searches_end_legally(std::string("every hidden parameter = ") + value);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
