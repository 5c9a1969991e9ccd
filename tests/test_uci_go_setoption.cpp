// "setoption" texts and their echo; the limits that a "go" line passes on.
#include <gtest/gtest.h>

#include <string>

#include "capture_stdout.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "test_support.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

// Feeds texts to uci_setoption, parse_go and parse_searchmoves inside the test process and
// compares what they store or print with tables of expected results. The options and
// current_position are globals that outlive a case, so option cases start from the defaults that
// reset_options restores, and searchmoves cases first set up the position in which their tokens
// must name a move. Parsed move lists are turned back into text by listed, so expected and actual
// lists compare as plain strings.
void reset_options() {
  ensure_engine_init();
  for (int i = 0; i < options.count; i++)
    cOptions::set_value(&options.options[i], options.options[i].default_value);
}

TEST(SetOption, StoredTextAndEcho) {
  // The cut at 127 characters counts the option name too: "BookFile value " takes 15 of them,
  // which leaves 112 for the value.
  const std::string x112(112, 'x');
  struct Case {
    std::string text;  // what follows "setoption name "
    // Option looked up after the call. In rows whose text names no option it is one that must have
    // kept its default, such as Hash at 64.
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
      {"NalimovPath value /tb/value\n", "NalimovPath", "/tb/value",
       "cfg: [NalimovPath: /tb/value]\n"},
      {"Hash value\n", "Hash", "", "cfg: [Hash: ]\n"},
      {"Hash value", "Hash", "", "cfg: [Hash: ]\n"},
      {"Clear Hash\n", "Clear Hash", "true", ""},  // a button press
      {"Ponder\n", "Ponder", "true", ""},          // a check named alone
      {"hash value 128\n", "Hash", "64", ""},      // letter case matters
      {"Hash  value 128\n", "Hash", "64", ""},     // the name keeps its extra blank
      {"value 128\n", "Hash", "64", ""},
      {"UCI_Chess960 value true\n", "Hash", "64", ""},
      {"Clear Hash \n", "Clear Hash", "false", ""},
      // texts are cut at 127 characters
      {"BookFile value " + std::string(185, 'x') + "\n", "BookFile", x112,
       "cfg: [BookFile: " + x112 + "]\n"},
      {std::string(120, ' ') + "Hash value 128\n", "Hash", "64", ""},
  };
  for (const Case& c : cases) {
    // Needed before every row: a row that expects Hash to stay at 64 would otherwise find the 128
    // stored by an earlier one.
    reset_options();
    std::string out = capture_stdout([&] { uci_setoption(c.text.c_str()); });
    // A build without the echo must print nothing at all, while the stored text checked next is
    // the same in both builds.
    EXPECT_EQ(build::setoption_echo ? c.echo : "", out) << c.text;
    EXPECT_EQ(c.stored, options.find(c.option)->value) << c.text;
  }
  // Leaves the defaults behind for whatever test runs next in this process.
  reset_options();
}

TEST(GoLine, KeywordsAndNumbers) {
  struct Case {
    const char* text;  // what follows "go "
    bool infinite, ponder;
    // The rows expect "-1" and 4294967296 alike to give the 32-bit maximum 4294967295, and a
    // keyword with no number after it to give 0.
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
      {"depth", false, false, 0, 0, 0, 0, 0, 0, 0, 0},  // keyword at the very end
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
    // A move of 0 ends the list, so a line without searchmoves must leave the very first entry 0.
    EXPECT_EQ(0u, g.searchmoves[0]) << c.text;
  }
}

// Sets up a position; false while the engine has no move generator yet.
bool position_with_moves(const char* fen) {
  ensure_engine_init();
  std::string out = capture_stdout([&] { set_position_from_fen(fen); });
  EXPECT_EQ("", out) << fen;
  ST_MOVE_ENTRY list[MAX_MOVES];
  // generate_moves returns the end of the filled part of the list; an end equal to the start means
  // that no move was generated.
  return generate_moves(&current_position, list) != list;
}

std::string move_squares(T_MOVE m) {
  std::string t;
  t += (char)('a' + file_of(move_from(m)));
  t += (char)('1' + rank_of(move_from(m)));
  t += (char)('a' + file_of(move_to(m)));
  t += (char)('1' + rank_of(move_to(m)));
  // The promotion piece indexes the string: 2 gives n and 5 gives q. The blank only fills index 0,
  // which stands for no promotion and is not reached here.
  if (move_promotion(m)) t += " pnbrqk"[move_promotion(m)];
  return t;
}

std::string listed(const T_MOVE* list) {
  std::string out;
  // Stops at the 0 that ends the list. The blank goes before each move but the first, so an empty
  // list gives an empty string.
  for (; *list; list++) out += (out.empty() ? "" : " ") + move_squares(*list);
  return out;
}

TEST(GoLine, SearchMoves) {
  const char* promotion_fen = "8/4P3/8/8/8/8/P7/K6k w - - 0 1";
  if (!position_with_moves(START_FEN)) GTEST_SKIP() << "no move generator yet";
  struct Case {
    const char* fen;
    const char* text;  // what follows "go "
    const char* moves;
  } cases[] = {
      {START_FEN, "searchmoves e2e4 d2d4\n", "e2e4 d2d4"},
      {START_FEN, "wtime 100 searchmoves g1f3   b1c3 btime 5\n", "g1f3 b1c3"},
      {START_FEN, "searchmoves e2e4 abc d2d4\n", "e2e4"},   // a token that is no move ends it
      {START_FEN, "searchmoves e2e4 e2e5 d2d4\n", "e2e4"},  // a square pair that is no move too
      {START_FEN, "searchmoves e2e\n", ""},
      {START_FEN, "searchmoves\n", ""},
      {START_FEN, "searchmoves", ""},
      {START_FEN, "searchmoves e2e4xxxxxd2d4\n", "e2e4 d2d4"},    // cut after 9, the rest goes on
      {promotion_fen, "searchmoves e7e8q a2a3\n", "e7e8q a2a3"},  // no stale promotion letter
      {promotion_fen, "searchmoves e7e8n e7e8\n", "e7e8n"},
  };
  for (const Case& c : cases) {
    // Must come before the parsing, because the same token can be a move in one position and not
    // in another: e7e8q exists only in the promotion position.
    ASSERT_TRUE(position_with_moves(c.fen));
    ST_GO_LIMITS g;
    parse_go(c.text, &g);
    EXPECT_EQ(c.moves, listed(g.searchmoves)) << c.text;
  }
  // A list longer than its room is cut at 511 moves.
  ASSERT_TRUE(position_with_moves(START_FEN));
  std::string many;
  // 700 copies are well above the 511 that fit, and since they are all the same move, the count
  // below also shows that duplicates are kept.
  for (int i = 0; i < 700; i++) many += "e2e4 ";
  // The eight extra entries lie behind the room that parse_searchmoves may use, so a write past
  // its end lands in this array and can be seen.
  T_MOVE out[SEARCHMOVES_SIZE + 8];
  // A nonzero filler in every entry shows which ones were written: a missing end mark cannot pass
  // for a 0 that was there before.
  for (T_MOVE& m : out) m = 0xdeadbeef;
  parse_searchmoves(many.c_str(), out);
  int n = 0;
  while (out[n] && n < SEARCHMOVES_SIZE) n++;
  EXPECT_EQ(SEARCHMOVES_SIZE - 1, n);
  // The last entry of the room is kept for the 0 that ends the list, hence one move fewer than
  // SEARCHMOVES_SIZE.
  EXPECT_EQ(0u, out[SEARCHMOVES_SIZE - 1]);
  // The first entry behind the room still holds the filler, so the cut came in time.
  EXPECT_EQ(0xdeadbeefu, out[SEARCHMOVES_SIZE]);
}

}  // namespace
