// Move text and the search line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "capture_stdout.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "uci/output.h"

namespace {

// Takes a lower-case file letter and a rank digit, so "e2" becomes make_square(4, 1); nothing
// checks the range.
int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

TEST(MoveText, Table) {
  // Only a promotion piece adds a fifth letter: captures, castling and en passant print just the
  // from and to squares.
  struct Case {
    T_MOVE move;
    const char* text;
  } cases[] = {
      {MOVE_NULL, "0000"},
      {MOVE_NONE, "(none)"},
      {make_move_word(sq("e2"), sq("e4"), PAWN), "e2e4"},
      {make_move_word(sq("a1"), sq("h8"), BISHOP, QUEEN), "a1h8"},
      {make_move_word(sq("e7"), sq("e8"), PAWN, 0, QUEEN), "e7e8q"},
      {make_move_word(sq("b2"), sq("a1"), PAWN, ROOK, KNIGHT), "b2a1n"},
      {make_move_word(sq("g7"), sq("g8"), PAWN, 0, BISHOP), "g7g8b"},
      {make_move_word(sq("h2"), sq("h1"), PAWN, 0, ROOK), "h2h1r"},
      {make_move_word(sq("e1"), sq("g1"), KING, 0, 0, MOVE_CASTLE_FLAG), "e1g1"},
      {make_move_word(sq("e1"), sq("c1"), KING, 0, 0, MOVE_CASTLE_FLAG), "e1c1"},
      {make_move_word(sq("e5"), sq("d6"), PAWN, PAWN, 0, MOVE_EP_FLAG), "e5d6"},
  };
  for (const Case& c : cases) {
    // Seven bytes just hold "(none)" and its terminator; the x filling exposes a shorter text left
    // unterminated.
    char buf[7] = "xxxxxx";
    EXPECT_STREQ(c.text, move_to_text(c.move, buf));
    // Compares addresses, not text: the result must be the caller's own buffer.
    EXPECT_EQ(buf, move_to_text(c.move, buf));
  }
}

// The search line for a score, with time and node figures masked.
std::string line_for(const T_MOVE* line, int depth, int score) {
  // A fresh start time and zeroed counters keep figures from earlier searches out of the line.
  start_time = now_ms();
  reset_node_counts();
  std::string out = capture_stdout([&] { print_pv_info(line, depth, score); });
  // The nps part is optional, so both forms mask to the same text; a node count other than 0 stays
  // unmasked and fails the comparison.
  return std::regex_replace(out, std::regex(" time \\d+ nodes 0 (nps 0 )?"), " time T nodes 0 ");
}

TEST(SearchLine, ScoresAndMateDistances) {
  const T_MOVE e2e4[] = {make_move_word(sq("e2"), sq("e4"), PAWN), MOVE_NONE};
  // Centipawns are score * 100 / 256 cut toward zero: 255 gives 99, -257 gives -100. From 29700 up
  // the distance is (30001 - |score|) / 2, so 29997 gives mate 2.
  struct Case {
    int score;
    const char* text;
  } cases[] = {
      {0, "score cp 0"},         {-1, "score cp 0"},          {255, "score cp 99"},
      {256, "score cp 100"},     {-256, "score cp -100"},     {-257, "score cp -100"},
      {29699, "score cp 11601"}, {-29699, "score cp -11601"}, {29700, "score mate 150"},
      {29999, "score mate 1"},   {29997, "score mate 2"},     {29998, "score mate 1"},
      {-29998, "score mate -1"}, {-29996, "score mate -2"},   {-29700, "score mate -150"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string("info depth 2 ") + c.text + " time T nodes 0 pv e2e4 \n",
              line_for(e2e4, 2, c.score))
        << c.score;
}

TEST(SearchLine, LineIsCutAtTheDepth) {
  const T_MOVE line[] = {make_move_word(sq("e2"), sq("e4"), PAWN),
                         make_move_word(sq("e7"), sq("e5"), PAWN),
                         make_move_word(sq("g1"), sq("f3"), KNIGHT), MOVE_NONE};
  EXPECT_EQ("info depth 2 score cp 10 time T nodes 0 pv e2e4 e7e5 \n", line_for(line, 2, 26));
  // A depth beyond the line's length stops at MOVE_NONE.
  EXPECT_EQ("info depth 5 score cp 10 time T nodes 0 pv e2e4 e7e5 g1f3 \n", line_for(line, 5, 26));
  const T_MOVE none[] = {MOVE_NONE};
  EXPECT_EQ("info depth 3 score mate -1 time T nodes 0 pv \n", line_for(none, 3, -29998));
  // Depth 62 is the last one printed; 63 yields no output at all.
  EXPECT_EQ("", line_for(line, 63, 0));
  EXPECT_NE("", line_for(line, 62, 0));
}

}  // namespace
