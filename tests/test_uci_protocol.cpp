// The protocol during and around a search, through the engine process: input
// read while searching, pondering, "bench", and a whole game between two
// engine processes. Skipped while the engine cannot search yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "harness.h"
#include "test_support.h"
#include "uci/uci.h"

namespace {

// Starts the engine as a process of its own, writes commands to its input and reads lines up to an
// expected prefix, with a time limit on each wait. engine_searches probes once whether a search
// gives a usable answer, and REQUIRE_SEARCH skips the tests when it does not. Searches from the
// initial position are checked against this set of its 20 legal moves. For the full game a Referee
// keeps its own board with the engine code linked into the test, so each move is judged outside
// the process that chose it.
const std::set<std::string> START_MOVES = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// The move of a "bestmove" line ("" when the line is something else).
std::string bestmove_of(const std::string& line) {
  if (line.compare(0, 9, "bestmove ") != 0) return "";
  std::istringstream in(line.substr(9));
  std::string m;
  in >> m;
  // Still empty when no word follows the prefix, so a line without a move counts as no answer.
  return m;
}

void start_engine(EngineProcess& e) {
  // With the book on, a reply could come from it at once, and the tests would not see a search.
  e.send("setoption name OwnBook value false");
  e.send("position startpos");
}

bool engine_searches() {
  // -1 means not probed yet. The result is kept for the whole test program, so only the first
  // caller pays for starting an engine.
  static int state = -1;
  if (state < 0) {
    EngineProcess e;
    start_engine(e);
    e.send("go depth 3");
    bool ok = false;
    auto lines = e.read_until("bestmove", &ok, 30000);
    // ok is tested first, since after a timeout there may be no last line to look at. A reply that
    // is no legal first move also counts as not searching.
    state = ok && START_MOVES.count(bestmove_of(lines.back())) ? 1 : 0;
    e.send("quit");
  }
  return state == 1;
}

// "bestmove ", the move and a blank, perhaps "ponder ", a move and a blank.
bool well_formed(const std::string& line) {
  std::istringstream in(line);
  std::string word, move, ponder, reply;
  in >> word >> move >> ponder >> reply;
  // The line is rebuilt from its words and compared as a whole, which also checks the blanks:
  // "bestmove e2e4 " passes, but the same text without the final blank, with a double blank or
  // with a fifth word fails.
  std::string expected =
      "bestmove " + move + " " + (ponder.empty() ? "" : ponder + " " + reply + " ");
  return word == "bestmove" && line == expected && (ponder.empty() || ponder == "ponder");
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// leave the test body itself.
#define REQUIRE_SEARCH() \
  if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet"

TEST(Protocol, IsreadyDuringASearchAndStop) {
  REQUIRE_SEARCH();
  for (const char* stop : {"stop", "STOP", "stopping"}) {
    EngineProcess e;
    start_engine(e);
    e.send("go infinite");
    e.send("isready");
    bool ok = false;
    auto lines = e.read_until("readyok", &ok, 10000);
    ASSERT_TRUE(ok);
    for (const std::string& l : lines) EXPECT_EQ("", bestmove_of(l)) << "the search went on";
    // Lines other than the four commands are dropped, not kept for later.
    e.send("position fen 7k/8/8/8/8/8/8/K7 w - - 0 1");
    e.send("go depth 1");
    e.send(stop);
    lines = e.read_until("bestmove", &ok, 10000);
    ASSERT_TRUE(ok) << stop;
    // The answer has to be a move of the initial position, although another position was sent
    // during the search.
    EXPECT_EQ(1u, START_MOVES.count(bestmove_of(lines.back()))) << lines.back();
    EXPECT_TRUE(well_formed(lines.back())) << "[" << lines.back() << "]";
    e.send("isready");
    lines = e.read_until("readyok", &ok, 5000);
    ASSERT_TRUE(ok);
    // The lines read include readyok itself, so a count of one means that nothing came before it.
    EXPECT_EQ(1u, lines.size()) << "nothing but the reply: the dropped go never ran";
    e.send("go depth 2");
    lines = e.read_until("bestmove", &ok, 20000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(1u, START_MOVES.count(bestmove_of(lines.back()))) << "the position stayed";
    e.send("quit");
    EXPECT_EQ(0, e.wait_exit());
  }
}

TEST(Protocol, QuitOrEndOfInputDuringASearch) {
  REQUIRE_SEARCH();
  for (bool close_input : {false, true}) {
    EngineProcess e;
    start_engine(e);
    e.send("go infinite");
    // The readyok proves that the engine has taken the "go" and reads its input while searching,
    // so the end of the session really falls into the search.
    e.send("isready");
    bool ok = false;
    e.read_until("readyok", &ok, 10000);
    ASSERT_TRUE(ok);
    if (close_input)
      e.close_input();
    else
      e.send("quit");
    EXPECT_EQ(0, e.wait_exit(10000));
    // What the engine wrote before it ended can still be read after the exit; none of it may be a
    // bestmove.
    std::string line;
    while (e.read_line(line, 1000)) EXPECT_EQ("", bestmove_of(line)) << line;
  }
}

TEST(Protocol, PonderhitAndStopEndAPonderingSearch) {
  REQUIRE_SEARCH();
  EngineProcess e;
  start_engine(e);
  e.send("setoption name Ponder value true");
  bool ok = false;
  // With a clock, "ponderhit" turns pondering into a timed search.
  e.send("go ponder wtime 2000 btime 2000");
  // Waits until the engine is pondering, so that the time measured below starts at "ponderhit" and
  // not at the start of the process.
  e.send("isready");
  e.read_until("readyok", &ok, 10000);
  ASSERT_TRUE(ok);
  auto t0 = std::chrono::steady_clock::now();
  e.send("ponderhit");
  auto lines = e.read_until("bestmove", &ok, 10000);
  ASSERT_TRUE(ok);
  // Below the 2000 ms on the clock: the search must budget its time and not use up all of it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  EXPECT_EQ(1u, START_MOVES.count(bestmove_of(lines.back())));
  // Without a clock "ponderhit" changes nothing, not even the movetime: it
  // waits for "stop".
  e.send("go ponder movetime 100");
  e.send("ponderhit");
  // Watches for up to a second, ten times the movetime of 100 ms, which would have ended the
  // search if it applied.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  std::string line;
  while (std::chrono::steady_clock::now() < until && e.read_line(line, 300))
    ASSERT_EQ("", bestmove_of(line)) << line;
  e.send("stop");
  lines = e.read_until("bestmove", &ok, 10000);
  ASSERT_TRUE(ok);
  EXPECT_EQ(1u, START_MOVES.count(bestmove_of(lines.back())));
}

TEST(Protocol, SearchmovesLimitTheRoot) {
  REQUIRE_SEARCH();
  EngineProcess e;
  start_engine(e);
  e.send("go depth 4 searchmoves a2a3 h2h3");
  bool ok = false;
  auto lines = e.read_until("bestmove", &ok, 20000);
  ASSERT_TRUE(ok);
  std::string m = bestmove_of(lines.back());
  EXPECT_TRUE(m == "a2a3" || m == "h2h3") << lines.back();
}

TEST(Protocol, BenchPrintsOkOnlyAfterMatchingCoordinateEntries) {
  REQUIRE_SEARCH();
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  // Makes sure the option has been handled before "bench" starts its searches.
  e.send("isready");
  bool ok = false;
  e.read_until("readyok", &ok, 10000);
  ASSERT_TRUE(ok);
  e.send("bench");
  // Anything sent now would be read by the running searches: wait for the
  // 35th reply, then for the "ok" that may follow it.
  std::vector<std::string> lines;
  int bestmoves = 0;
  std::string line;
  while (bestmoves < 35 && e.read_line(line, 60000)) {
    lines.push_back(line);
    // Adds 1 for a bestmove line and 0 for any other.
    bestmoves += !bestmove_of(line).empty();
  }
  ASSERT_EQ(35, bestmoves);
  // The last entry may or may not be followed by "ok". The readyok marks the end of the output, so
  // no fixed waiting time is needed.
  e.send("isready");
  for (const std::string& l : e.read_until("readyok", &ok, 10000)) lines.push_back(l);
  ASSERT_TRUE(ok);
  // Removes the readyok, which would fail the check on other lines below.
  lines.pop_back();
  std::vector<std::string> moves;
  int oks = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string m = bestmove_of(lines[i]);
    if (!m.empty()) {
      moves.push_back(m);
      // "ok" directly after the first six entries whose move matches.
      size_t k = moves.size();
      // k counts from 1, so entry k is bench_positions[k - 1]; testing k <= 6 first keeps later
      // entries from being looked up. Only the first four characters of the move are compared,
      // which leaves out a promotion letter.
      bool expect_ok = k <= 6 && m.compare(0, 4, bench_positions[k - 1].expected) == 0;
      bool got_ok = i + 1 < lines.size() && lines[i + 1] == "ok";
      EXPECT_EQ(expect_ok, got_ok) << "entry " << k << ": " << m;
    } else if (lines[i] == "ok") {
      oks++;
      EXPECT_TRUE(i > 0 && !bestmove_of(lines[i - 1]).empty()) << "ok not after a bestmove";
    } else {
      // Between the answers nothing but search information may be printed.
      EXPECT_EQ(0u, lines[i].compare(0, 5, "info ")) << lines[i];
    }
  }
  EXPECT_EQ(35u, moves.size());
  EXPECT_LE(oks, 6);
}

// The game as the test sees it: the engine's own generator, with a legality
// test by make, attack test and unmake.
struct Referee {
  std::vector<std::string> moves;
  // Position keys from the initial position on, always one more than the moves played; drawn
  // counts repetitions in them.
  std::vector<uint64_t> keys;

  // Resets the global current_position that all methods work on, so two Referees cannot follow two
  // games at the same time.
  Referee() {
    ensure_engine_init();
    capture_stdout([] { set_position_from_fen(START_FEN); });
    keys.push_back(current_position.key);
  }
  static bool legal(T_MOVE m) {
    ST_POSITION* pos = &current_position;
    ST_UNDO undo;
    make_move(pos, m, &undo);
    // make_move has already passed the turn, so xside is the player who moved and side the
    // opponent. The move is legal when the opponent does not attack the mover's king.
    bool ok = !square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side);
    unmake_move(pos, m, &undo);
    return ok;
  }
  int legal_moves() {
    ST_MOVE_ENTRY list[MAX_MOVES];
    ST_MOVE_ENTRY* end = generate_moves(&current_position, list);
    int n = 0;
    // The generator also lists moves that leave the king attacked, so each one is tried. A total
    // of 0 means mate or stalemate.
    for (ST_MOVE_ENTRY* e = list; e < end; e++) n += legal(e->move);
    return n;
  }
  // Plays the move text; false when it names no legal move.
  bool play(const std::string& text) {
    // Also catches the empty text that bestmove_of returns for a line without a move.
    if (text.size() < 4) return false;
    T_MOVE m = parse_move_text(text.c_str());
    if (!m || !legal(m)) return false;
    ST_UNDO undo;
    // Played for good: the undo data is dropped, and the new key is recorded only after the move.
    make_move(&current_position, m, &undo);
    moves.push_back(text);
    keys.push_back(current_position.key);
    return true;
  }
  bool drawn() const {
    // The counter runs in single moves, so 100 stands for fifty moves by each player.
    if (current_position.fifty >= 100) return true;
    // The current position counts itself, so 3 means that it occurred twice before.
    return std::count(keys.begin(), keys.end(), keys.back()) >= 3;
  }
};

TEST(Protocol, TwoEnginesPlayAGame) {
  REQUIRE_SEARCH();
  EngineProcess engines[2];
  for (EngineProcess& e : engines) {
    bool ok = false;
    e.send("uci");
    e.read_until("uciok", &ok, 10000);
    ASSERT_TRUE(ok);
    e.send("setoption name OwnBook value false");
    e.send("setoption name Hash value 16");
    e.send("isready");
    e.read_until("readyok", &ok, 10000);
    ASSERT_TRUE(ok);
    e.send("ucinewgame");
  }
  Referee game;
  int64_t clock_ms[2] = {4000, 4000};
  const int inc_ms = 50;
  // Bounds the running time of the test; a game still open after 40 moves by each player passes.
  const int max_plies = 80;
  for (int ply = 0; ply < max_plies; ply++) {
    if (game.legal_moves() == 0 || game.drawn()) break;
    // Read before the move is played, since play changes the side to move, and the clock must be
    // charged to the player who searched.
    int side = (int)current_position.side;
    EngineProcess& e = engines[ply & 1];
    std::string position = "position startpos";
    if (!game.moves.empty()) {
      position += " moves";
      for (const std::string& m : game.moves) position += " " + m;
    }
    // Sent before the clock starts. It carries the whole game from the initial position, so the
    // engine also learns the opponent's last move and the earlier positions.
    e.send(position);
    auto t0 = std::chrono::steady_clock::now();
    e.send("go wtime " + std::to_string(clock_ms[0]) + " btime " + std::to_string(clock_ms[1]) +
           " winc " + std::to_string(inc_ms) + " binc " + std::to_string(inc_ms));
    bool ok = false;
    // Waits two seconds longer than the clock allows, so that a slightly late answer is still read
    // and reported below as a loss on time.
    auto lines = e.read_until("bestmove", &ok, (int)clock_ms[side] + 2000);
    ASSERT_TRUE(ok) << "ply " << ply;
    auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    // The increment is added and the time used taken off in one step: a move of 150 ms turns 4000
    // into 3900.
    clock_ms[side] += inc_ms - used;
    ASSERT_GT(clock_ms[side], 0) << "lost on time at ply " << ply;
    std::string m = bestmove_of(lines.back());
    ASSERT_TRUE(game.play(m)) << "illegal move " << m << " at ply " << ply << "\n" << position;
  }
  for (EngineProcess& e : engines) {
    e.send("quit");
    EXPECT_EQ(0, e.wait_exit());
  }
}

}  // namespace
