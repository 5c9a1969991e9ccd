// "position ... moves": every token is matched against the generated moves and
// played only when it leaves the own king safe; anything else is reported.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Sends all cases to one engine process as a single script and compares what each "position"
// command printed. The "isready" after every command makes the engine print a readyok that closes
// the output of that case, so block i belongs to case i. A move that was accepted prints nothing
// and shows only through the moves after it: e8f6 passes after e7e8N but is reported after e7e8q.
TEST(PositionMoves, IllegalTokensAreReportedAndLegalOnesPlayed) {
  struct Case {
    const char* command;
    // The whole output expected for the command; empty means that every move was accepted.
    const char* want;
    const char* why;
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1h1 g8f6 f1e1", "",
       "castling written as king takes own rook; the rook then stands on f1"},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 f1e1", "",
       "castling as the king's move"},
      {"position startpos moves e2e4 e7e5 e1h1", "Movimiento ilegal: e1h1\n",
       "castling through pieces"},
      {"position startpos moves e2e5", "Movimiento ilegal: e2e5\n", "names no move"},
      {"position startpos moves E2E4", "Movimiento ilegal: E2E4\n",
       "square letters are small letters"},
      {"position startpos moves e2", "Movimiento ilegal: e2\n", "too short"},
      {"position fen 4k3/4r3/8/8/8/8/8/3K4 w - - 0 1 moves d1e1", "Movimiento ilegal: d1e1\n",
       "king steps into the rook's file"},
      {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3", "Movimiento ilegal: e2d3\n",
       "pinned bishop leaves the file"},
      {"position fen 8/8/8/K2pP2r/8/8/8/7k w - d6 0 1 moves e5d6", "Movimiento ilegal: e5d6\n",
       "en passant that opens the rank to the king"},
      {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8", "Movimiento ilegal: e7e8\n",
       "a push to the last rank needs its promotion letter"},
      {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8N a2a3 e8f6", "",
       "capital letter: a knight"},
      {"position fen 8/4P3/8/8/8/8/k7/4K3 w - - 0 1 moves e7e8q a2a3 e8f6",
       "Movimiento ilegal: e8f6\n", "a queen does not jump"},
      {"position startpos moves e2e5 e2e4 e7e5", "Movimiento ilegal: e2e5\n",
       "the moves after a bad token go on"},
  };
  std::string script;
  for (const Case& c : cases) script += std::string(c.command) + "\nisready\n";
  script += "quit\n";
  std::string out = run_engine_script(script);

  // Split the output at every readyok: one block per case.
  std::vector<std::string> blocks(1);
  std::istringstream in(out);
  // getline removes the line end, so it is added again when the line is stored, to match the line
  // ends in the expected texts.
  for (std::string line; std::getline(in, line);) {
    if (line == "readyok")
      blocks.emplace_back();
    else
      blocks.back() += line + "\n";
  }
  // The last readyok opens one more block, so 13 cases normally give 14. Fewer blocks than cases
  // means the engine stopped answering, and the loop below would read past the vector.
  ASSERT_GE(blocks.size(), sizeof cases / sizeof cases[0]) << out;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    EXPECT_EQ(blocks[i], cases[i].want) << cases[i].why << ": " << cases[i].command;
}

}  // namespace
