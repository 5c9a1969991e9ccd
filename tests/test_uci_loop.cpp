// The command loop through the protocol: identification, prefixes, letter
// case, line splitting and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "book/bookctg.h"
#include "capture_stdout.h"
#include "core/movegen.h"
#include "eval/endgame.h"
#include "harness.h"
#include "search/hash.h"
#include "search/order.h"
#include "tablebase/nalimov.h"
#include "test_support.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

#include "build_config.h"

const std::string ID = std::string("id name Zemba ") + build::version +
                       (build::platform_word ? std::string(" ") + build::platform_word : "") +
                       " MT\nid author Ovin Traskel\n";

std::string uci_reply_without_options(const std::string& out) {
  // Keep the identification and the closing line; the option lines sit between.
  std::string keep;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    std::string line = out.substr(pos, nl - pos + 1);
    if (line.compare(0, 7, "option ") != 0) keep += line;
    pos = nl + 1;
  }
  return keep;
}

TEST(UciLoop, IdentificationInAnyLetterCase) {
  for (const char* word : {"uci", "UCI", "uCi", "uciok"}) {
    int code;
    std::string out = run_engine_script(std::string(word) + "\n", &code);
    EXPECT_EQ(ID + "uciok\n", uci_reply_without_options(out)) << word;
    EXPECT_EQ(0, code);
  }
}

TEST(UciLoop, RepliesAndSilences) {
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {"isready\n", "readyok\n"},
      {"ISREADY\n", "readyok\n"},
      {"ucinewgame\nUciNewGame\nisready\n", "readyok\n"},
      {"debug on\nregister later\nstop\nponderhit\n\nfoo\nisready\n", "readyok\n"},
      {"isreadyX\n", "readyok\n"},
      {"isready", "readyok\n"},  // last line without its line end
      {"isready\r\n", "readyok\n"},
  };
  for (const Case& c : cases) {
    int code;
    EXPECT_EQ(c.output, run_engine_script(c.input, &code)) << c.input;
    EXPECT_EQ(0, code) << c.input;
  }
}

TEST(UciLoop, ExitCodes) {
  for (const char* input : {"quit\n", "QUITxyz\n", "", "isready\n", "quit"}) {
    int code = -2;
    run_engine_script(input, &code);
    EXPECT_EQ(0, code) << input;
  }
  int code = -2;
  std::string out = run_engine_script("quit\nisready\n", &code);
  EXPECT_EQ("", out);
  EXPECT_EQ(0, code);
}

// A line of more than 4,095 characters is handled in pieces of 4,095.
TEST(UciLoop, LongLinesAreSplit) {
  // 4,095 blanks fill the first piece; "isready" then starts a piece of its own.
  std::string pad(4095, ' ');
  EXPECT_EQ("readyok\n", run_engine_script(pad + "isready\n"));
  // 4,094 blanks plus "i": the piece ends inside the word, so no reply.
  std::string pad2(4094, ' ');
  EXPECT_EQ("", run_engine_script(pad2 + "isready\n"));
  // With the line end as the 4,096th character, the next read is an empty line.
  std::string line(4095, 'x');
  EXPECT_EQ("readyok\n", run_engine_script(line + "\nisready\n"));
}

TEST(UciLoop, PositionErrorsAreReported) {
  EXPECT_EQ("Error FEN\n", run_engine_script("position fen 8/8/8/8/8/8/8/8 w\n"));
  EXPECT_EQ("",
            run_engine_script("position startpos\nposition fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"));
}

}  // namespace

namespace {
// The moves of one "position" line never run the key history out: past the
// room kept for the search they are refused like illegal moves.
TEST(UciLoop, VeryLongMoveListsAreCut) {
  std::string line = "position startpos moves";
  const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
  for (int i = 0; i < 1000; i++) line += cycle[i % 4];
  std::string out = run_engine_script(line + "\nisready\n");
  size_t refused = 0;
  for (size_t p = out.find("Movimiento ilegal: "); p != std::string::npos;
       p = out.find("Movimiento ilegal: ", p + 1))
    refused++;
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, 100u);
  EXPECT_NE(std::string::npos, out.find("readyok\n"));
}
}  // namespace

namespace {
// "ucinewgame" never reaches the commands, whether the loop or (in the
// revision 12 program) the dispatcher skips it; there the dispatcher itself
// answers nothing to it.
TEST(UciLoop, DispatcherSkipsUcinewgameInTheRevision12Program) {
  if (!build::ucinewgame_in_dispatcher) GTEST_SKIP() << "the command loop skips it";
  ensure_engine_init();
  EXPECT_EQ(capture_stdout([] { uci_command("ucinewgame\n"); }), "");
  EXPECT_EQ(capture_stdout([] { uci_command("UCINEWGAME\n"); }), "");
  EXPECT_EQ(capture_stdout([] { uci_command("isready\n"); }), "readyok\n");
}

// Only cNalimov and cOptions have a virtual destructor in the revision 12 program.
TEST(GlobalObjects, VirtualDestructorsOfEachProgram) {
  const bool all = !build::rev12;
  EXPECT_EQ(std::has_virtual_destructor<cBook>::value, all);
  EXPECT_EQ(std::has_virtual_destructor<cEndGame>::value, all);
  EXPECT_EQ(std::has_virtual_destructor<cMove>::value, all);
  EXPECT_EQ(std::has_virtual_destructor<cOrder>::value, all);
  EXPECT_EQ(std::has_virtual_destructor<cHash>::value, all);
  EXPECT_TRUE(std::has_virtual_destructor<cNalimov>::value);
  EXPECT_TRUE(std::has_virtual_destructor<cOptions>::value);
}
}  // namespace
