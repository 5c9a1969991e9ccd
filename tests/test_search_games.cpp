// Faults first seen in games between engines, each reduced to one position and
// one "go", checked through the engine program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Lines = std::vector<std::string>;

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

std::string field(const std::string& line, const std::string& key) {
  std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == key) return w[i + 1];
  return "";
}

std::string first_pv_move(const std::string& line) { return field(line, "pv"); }

// Search lines of one "go" on one thread without the book.
Lines search_lines(const std::string& position, const std::string& go) {
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  e.send("setoption name Max CPUs value 1");
  e.send("position " + position);
  e.send(go);
  bool found = false;
  Lines all = e.read_until("bestmove", &found, 60000);
  EXPECT_TRUE(found) << position << " " << go;
  Lines out;
  for (const std::string& l : all)
    if (starts_with(l, "info depth")) out.push_back(l);
  return out;
}

}  // namespace

// White: Kd2, Ra6, Rf7, pawns a2 b3 c2 d3 f2; black: Ke8, Rh8, pawns a3 b5 c5.
// Only Rb7 mates in two (a referee engine agrees); after Rc7 the king answers
// Kd8, attacking the rook, and the mate takes three. History pruning at the
// reply used to skip Kd8 once the first reply tried was mated, so Rc7 came out
// as "mate 2" and was played instead of the mate.
TEST(SearchGames, PruningInventsNoMateBehindAMatedFirstReply) {
  const std::string fen = "fen 4k2r/5R2/R7/1pp5/8/pP1P4/P1PK1P2/8 w - - 4 61";
  for (const char* go : {"go depth 3", "go depth 4", "go depth 6"}) {
    Lines info = search_lines(fen, go);
    ASSERT_FALSE(info.empty()) << go;
    for (const std::string& l : info) {
      const std::string mate = field(l, "mate");
      if (mate.empty()) continue;
      EXPECT_EQ("2", mate) << go << ": " << l;
      EXPECT_EQ("f7b7", first_pv_move(l)) << go << ": " << l;
    }
  }
  // Searched alone, Rc7 is a large advantage, no mate within two.
  for (const std::string& l : search_lines(fen, "go depth 4 searchmoves f7c7"))
    EXPECT_NE("2", field(l, "mate")) << l;
}

// Black: Kb6 with two moves; white: Ke5, Qc5, Rh8, Pd4. Kb7 is mated in two,
// Ka6 holds out for three (a referee engine agrees). Mate scores kept in the
// table as counted from the root came back at other plies with a distance two
// plies short, so Ka6 looked as bad as Kb7 and Kb7 was played as "mate -2".
TEST(SearchGames, TableKeepsMateDistancesAcrossPlies) {
  const std::string fen = "fen 7R/8/1k6/2Q1K3/3P4/8/8/8 b - - 2 62";
  for (const char* go : {"go depth 4", "go depth 6"}) {
    Lines info = search_lines(fen, go);
    ASSERT_FALSE(info.empty()) << go;
    EXPECT_EQ("-3", field(info.back(), "mate")) << go << ": " << info.back();
    EXPECT_EQ("b6a6", first_pv_move(info.back())) << go;
  }
}

// A clock already overdrawn arrives as a negative number ("wtime -50"). Read
// unsigned it looked like weeks of time and the search never ended by itself.
TEST(SearchGames, NegativeClockAnswersAtOnce) {
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  e.send("setoption name Max CPUs value 1");
  for (const char* go : {"go wtime -50 btime 1000 winc 100 binc 100", "go wtime -1 btime -1"}) {
    e.send("position startpos");
    e.send(go);
    bool found = false;
    e.read_until("bestmove", &found, 5000);
    EXPECT_TRUE(found) << go;
    if (!found) {
      e.send("stop");
      e.read_until("bestmove", nullptr, 5000);
    }
  }
}
