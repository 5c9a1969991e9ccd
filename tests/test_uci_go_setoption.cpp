// "setoption" texts and their echo; the limits that a "go" line passes on.
#include <gtest/gtest.h>

#include <string>

#include "capture_stdout.h"
#include "options.h"
#include "uci.h"

namespace {

void reset_options() {
  if (!options.find("Hash")) {
    register_search_parameters();
    register_engine_options();
  }
  for (int i = 0; i < options.count; i++)
    cOptions::set_value(&options.options[i], options.options[i].default_value);
}

TEST(SetOption, StoredTextAndEcho) {
  const std::string x112(112, 'x');
  struct Case {
    std::string text;  // what follows "setoption name "
    const char* option;
    std::string stored;
    std::string echo;
  } cases[] = {
      {"Hash value 128\n", "Hash", "128", "cfg: [Hash: 128]\n"},
      {"Hash value 128", "Hash", "128", "cfg: [Hash: 128]\n"},
      {"COWARDICE value 50\n", "COWARDICE", "50", "cfg: [COWARDICE: 50]\n"},
      {"Hash value abc\n", "Hash", "abc", "cfg: [Hash: abc]\n"},  // no check here
      {"BookFile value my books/a b.ctg\n", "BookFile", "my books/a b.ctg",
       "cfg: [BookFile: my books/a b.ctg]\n"},
      {"NalimovPath value /tb/value\n", "NalimovPath", "/tb/value", "cfg: [NalimovPath: /tb/value]\n"},
      {"Hash value\n", "Hash", "", "cfg: [Hash: ]\n"},
      {"Hash value", "Hash", "", "cfg: [Hash: ]\n"},
      {"Clear Hash\n", "Clear Hash", "true", ""},      // a button press
      {"Ponder\n", "Ponder", "true", ""},              // a check named alone
      {"hash value 128\n", "Hash", "64", ""},          // letter case matters
      {"Hash  value 128\n", "Hash", "64", ""},         // the name keeps its extra blank
      {"value 128\n", "Hash", "64", ""},
      {"UCI_Chess960 value true\n", "Hash", "64", ""},
      {"Clear Hash \n", "Clear Hash", "false", ""},
      // texts are cut at 127 characters
      {"BookFile value " + std::string(185, 'x') + "\n", "BookFile", x112,
       "cfg: [BookFile: " + x112 + "]\n"},
      {std::string(120, ' ') + "Hash value 128\n", "Hash", "64", ""},
  };
  for (const Case& c : cases) {
    reset_options();
    std::string out = capture_stdout([&] { uci_setoption(c.text.c_str()); });
    EXPECT_EQ(build::setoption_echo ? c.echo : "", out) << c.text;
    EXPECT_EQ(c.stored, options.find(c.option)->value) << c.text;
  }
  reset_options();
}

TEST(GoLine, KeywordsAndNumbers) {
  struct Case {
    const char* text;  // what follows "go "
    bool infinite, ponder;
    uint32_t wtime, btime, winc, binc, movestogo, depth, nodes, movetime;
  } cases[] = {
      {"", false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"infinite\n", true, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"ponder wtime 1000 btime 1000\n", false, true, 1000, 1000, 0, 0, 0, 0, 0, 0},
      {"wtime 60000 btime 59000 winc 1000 binc 2000 movestogo 40\n", false, false, 60000, 59000,
       1000, 2000, 40, 0, 0, 0},
      {"movestogo 3 btime 7 wtime 8", false, false, 8, 7, 0, 0, 3, 0, 0, 0},
      {"depth 5", false, false, 0, 0, 0, 0, 0, 5, 0, 0},
      {"nodes 5000 movetime 1000\n", false, false, 0, 0, 0, 0, 0, 0, 5000, 1000},
      {"mate 3\n", false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"wtime  \t 500\n", false, false, 500, 0, 0, 0, 0, 0, 0, 0},
      {"wtime -1\n", false, false, 4294967295u, 0, 0, 0, 0, 0, 0, 0},
      {"wtime 4294967296\n", false, false, 4294967295u, 0, 0, 0, 0, 0, 0, 0},
      {"winc abc\n", false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"depth", false, false, 0, 0, 0, 0, 0, 0, 0, 0},     // keyword at the very end
      {"depth\n", false, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"xwtime 7 wincy 9\n", false, false, 7, 0, 9, 0, 0, 0, 0, 0},  // found anywhere
  };
  for (const Case& c : cases) {
    ST_GO_LIMITS g;
    parse_go(c.text, &g);
    EXPECT_EQ(c.infinite, g.infinite) << c.text;
    EXPECT_EQ(c.ponder, g.ponder) << c.text;
    EXPECT_EQ(c.wtime, g.wtime) << c.text;
    EXPECT_EQ(c.btime, g.btime) << c.text;
    EXPECT_EQ(c.winc, g.winc) << c.text;
    EXPECT_EQ(c.binc, g.binc) << c.text;
    EXPECT_EQ(c.movestogo, g.movestogo) << c.text;
    EXPECT_EQ(c.depth, g.depth) << c.text;
    EXPECT_EQ(c.nodes, g.nodes) << c.text;
    EXPECT_EQ(c.movetime, g.movetime) << c.text;
    EXPECT_EQ(0u, g.searchmoves[0]) << c.text;
  }
}

}  // namespace
