// The option table: the "uci" listing, the configuration file it reads, the
// number conversions and what apply_options makes of the option texts at a "go".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "harness.h"
#include "eval/search_params.h"
#include "test_support.h"
#include "uci/config_file.h"
#include "uci/options.h"

namespace {

// The start-up registers the options.
void ensure_options() { ensure_engine_init(); }

// Writes each option's default text back through set_value, so that a test does not start from
// texts an earlier test in the same process left behind. Registration has to come first, since the
// loop visits just the options already in the table.
void reset_options() {
  ensure_options();
  for (int i = 0; i < options.count; i++)
    cOptions::set_value(&options.options[i], options.options[i].default_value);
}

// Changes the text alone; the number or mode it stands for appears in search_params after the next
// apply_options. For an unknown name the assertion leaves this helper before the null pointer is
// used, but the calling test carries on with the failure recorded.
void set(const char* name, const char* text) {
  ST_OPTION* o = options.find(name);
  ASSERT_NE(nullptr, o) << name;
  cOptions::set_value(o, text);
}

// Records the resource steps of apply_options in the order they run.
std::vector<std::string> calls;
// Each recorder puts its argument into the logged string, so that one vector comparison checks the
// order of the steps and the values passed to them.
void rec_pawns(int32_t n) { calls.push_back("pawns " + std::to_string(n)); }
// Opens nothing and returns false for every name, so the tests here see just the path
// apply_options takes after that result.
bool rec_book(const char* f) {
  calls.push_back(std::string("book ") + f);
  return false;
}
void rec_close_book() { calls.push_back("close book"); }
void rec_hash(uint32_t mb) { calls.push_back("hash " + std::to_string(mb)); }
// The path comes first and the size last, split by a blank: "/a;/b" with 1 is logged as "tb /a;/b
// 1".
void rec_tb(const char* p, int mb) {
  calls.push_back(std::string("tb ") + p + " " + std::to_string(mb));
}
void rec_clear() { calls.push_back("clear"); }
void rec_eval() { calls.push_back("eval cache"); }

// Replaces the resource functions that apply_options calls with the recorders above, so the tests
// can watch a "go" being prepared without tables being allocated or books opened. The option
// table, option_resources and calls are global, hence the reset on both sides of each test.
class ApplyOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_options();
    // The functions are matched to their slots by position. Three of them take no argument and
    // return nothing, so swapping two of those would still compile and would log the wrong names.
    option_resources = {rec_pawns, rec_book, rec_close_book, rec_hash, rec_tb, rec_clear, rec_eval};
    calls.clear();
  }
  void TearDown() override {
    // Without this, later tests in the same process would still reach the recorders instead of the
    // real resource functions.
    option_resources = default_option_resources;
    reset_options();
  }
  // The resource calls of one apply, without the pawn step (whose first
  // occurrence depends on what ran before in this process).
  std::vector<std::string> apply(int side = WHITE) {
    // Emptied before the call, so the result holds the steps of this apply alone, even when a test
    // applies several times.
    calls.clear();
    apply_options(side);
    std::vector<std::string> out;
    // Compares the first six characters. A shorter entry such as "clear" is simply unequal and is
    // kept.
    for (const std::string& c : calls)
      if (c.compare(0, 6, "pawns ") != 0) out.push_back(c);
    return out;
  }
};

// The default paths as each program writes them.
const char* const default_tb_path = build::rev12 ? ".\\tb" : "./tb";
const char* const default_book_file = build::rev12 ? ".\\book\\zembabk.ctg" : "./book/zembabk.ctg";

// The whole output is compared, blanks included: the string, check and button lines end in a blank
// before the line break, the spin lines do not.
TEST(Options, UciListingByteForByte) {
  // The std::string around the first literal makes each + a string concatenation, as two plain
  // literals cannot be added. Neighbouring literals are joined by the compiler before any + is
  // applied.
  const std::string expected = std::string("option name NalimovPath type string default ") +
                               default_tb_path + " \n" +
                               "option name NalimovCache type spin default 4 min 1 max 128\n"
                               "option name Hash type spin default 64 min 4 max 1024\n"
                               "option name Clear Hash type button \n"
                               "option name Ponder type check default false \n"
                               "option name Max CPUs type spin default 2 min 1 max 8\n"
                               "option name OwnBook type check default true \n"
                               "option name BookFile type string default " +
                               default_book_file + " \n";
  const std::string id = build::rev12 ? "id name Zemba 12 MT\nid author Ovin Traskel\n"
                                      : "id name Zemba 13 x64 MT\nid author Ovin Traskel\n";
  EXPECT_EQ(id + expected + "uciok\n", run_engine_script("uci\n"));
  // The listing shows defaults, never the current texts.
  const std::string echo = build::setoption_echo
                               ? "cfg: [Hash: 128]\ncfg: [Ponder: true]\ncfg: [BookFile: x.ctg]\n"
                               : "";
  // The echoes stand before the id lines because the three setoption commands are read before
  // "uci". The expected listing is the same string as above, so Hash still shows 64 after being
  // set to 128.
  EXPECT_EQ(echo + id + expected + "uciok\n",
            run_engine_script("setoption name Hash value 128\nsetoption name Ponder value true\n"
                              "setoption name BookFile value x.ctg\nuci\n"));
}

TEST(Options, RegisteredInOrderWithHiddenParametersFirst) {
  ensure_options();
  // The position in this array is the expected index in the table. In the revision 12 build index
  // 29 holds a second "Max CPUs" in place of SPACE, so that name stands at both 29 and 36.
  const char* names[] = {"AGGRESSIVENESS",
                         "COWARDICE",
                         "PASSED_PAWNS_MIDDLE",
                         "PASSED_PAWNS_END",
                         "PAWN_STRUCTURE_MIDDLE",
                         "PAWN_STRUCTURE_END",
                         "MOBILITY_MIDDLE",
                         "MOBILITY_END",
                         "DEVELOPMENT",
                         "STATIC_EVAL_CACHE",
                         "STATIC_EVAL_CACHE_SIZE",
                         "NULLMOVE",
                         "STATIC_PRUNING_DEPTH",
                         "NULL_MOVE_REDUCTION_MIDDLE",
                         "NULL_MOVE_REDUCTION_END",
                         "LATE_MOVE_REDUCTION",
                         "REDUCE_ON",
                         "FUTILITY_PRUNING",
                         "FUTILITY_MARGIN0",
                         "FUTILITY_MARGIN1",
                         "FUTILITY_MARGIN2",
                         "CHECK_EXTENSION",
                         "REPLAY_TO_CHECK_EXTENSION_1",
                         "REPLAY_TO_CHECK_EXTENSION_2",
                         "MATE_THREAT_EXTENSION",
                         "PAWN_ON_7TH_RANK_EXTENSION",
                         "THREAT_DEPTH",
                         "CHECKS_IN_QUIESCENCE_SEARCH",
                         "HASH_QUIESCENCE_SEARCH",
                         build::rev12 ? "Max CPUs" : "SPACE",
                         "MINIMUM_TREE_SPLIT_DEPTH",
                         "NalimovPath",
                         "NalimovCache",
                         "Hash",
                         "Clear Hash",
                         "Ponder",
                         "Max CPUs",
                         "OwnBook",
                         "BookFile"};
  // Stops the test before the loop could read past the registered entries. More than 39 are
  // accepted, and those after the first 39 are not looked at.
  ASSERT_GE(options.count, 39);
  for (int i = 0; i < 39; i++) {
    EXPECT_STREQ(names[i], options.options[i].name) << i;
    // Index 31 is NalimovPath, the first option the "uci" listing shows; indexes 0 to 30 must be
    // hidden.
    EXPECT_EQ(i >= 31, options.options[i].visible != 0) << names[i];
  }
  // The three modes occupy vars[0] to vars[2], and the entry behind them is an empty text.
  const ST_OPTION* lmr = options.find("LATE_MOVE_REDUCTION");
  EXPECT_EQ(3u, lmr->max);
  EXPECT_STREQ("NON_PV", lmr->vars[1]);
  EXPECT_STREQ("", lmr->vars[3]);
  EXPECT_EQ(nullptr, options.find("hash"));  // names compare with letter case
}

// An option table built in a working directory that holds zemba.cfg reads it
// up to the program's sentry line: "EndcConfigFile" in the revision 12
// program, "EndConfig" in the others (each is plain text to the other).
TEST(Options, TableReadsZembaCfgUpToTheSentry) {
  ensure_options();
  const std::unique_ptr<cOptions> table =
      option_table_reading("before = 1\n\nEndConfig\n\nmiddle = 2\n\nEndcConfigFile\n\nafter = 3\n");
  ASSERT_NE(nullptr, table);
  using Map = std::map<std::string, std::string>;
  // The input holds both sentries. Revision 12 passes over "EndConfig", which yields no entry,
  // reads middle and stops at "EndcConfigFile"; the others stop before middle. The key after lies
  // beyond both sentries and must not appear in either build.
  const Map expected = build::rev12 ? Map{{"before", "1"}, {"middle", "2"}} : Map{{"before", "1"}};
  ASSERT_NE(nullptr, table->config);
  EXPECT_EQ(expected, table->config->contents);
}

// Follows strtol and strtoul where long has 32 bits. The signed result saturates at both ends. The
// unsigned one negates modulo 2^32 while the magnitude fits, so "-2147483649" gives 4294967296 -
// 2147483649 = 2147483647; a magnitude that does not fit, as in "-4294967296", gives 4294967295.
TEST(Options, NumbersConvertAsThe32BitBuilds) {
  struct Case {
    const char* text;
    int32_t i;
    uint32_t u;
    bool digits;
  } cases[] = {
      {"42", 42, 42, true},
      {"  \t+17xyz", 17, 17, true},
      {"-5", -5, 4294967291u, true},
      {"", 0, 0, false},
      {"abc", 0, 0, false},
      {"- 5", 0, 0, false},
      {"2147483647", INT32_MAX, 2147483647u, true},
      {"2147483648", INT32_MAX, 2147483648u, true},
      {"-2147483648", INT32_MIN, 2147483648u, true},
      {"-2147483649", INT32_MIN, 2147483647u, true},
      {"4294967295", INT32_MAX, 4294967295u, true},
      {"4294967296", INT32_MAX, 4294967295u, true},
      {"-4294967296", INT32_MIN, 4294967295u, true},
      {"99999999999999999999999999999999", INT32_MAX, 4294967295u, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a parse that never writes it fails the test.
    bool d = !c.digits;
    EXPECT_EQ(c.i, parse_int32(c.text, &d)) << c.text;
    EXPECT_EQ(c.digits, d) << c.text;
    EXPECT_EQ(c.u, parse_uint32(c.text)) << c.text;
  }
}

// Runs each text through the whole path from option to field. The rows also pin how modes match:
// LATE_MOVE_REDUCTION needs the exact text, so "ALL " falls to 2, while REDUCE_ON accepts a longer
// text by its beginning. There the longer name has to win, or "KNOWLEDGE_AND_HISTORY" would give 1
// instead of 3.
TEST_F(ApplyOptions, TextToField) {
  // For the weights the multiplication comes before the division: "150" gives 19200 / 100 = 192,
  // where dividing first would give 128. "-7" gives -896 / 100 = -8, not -9.
  struct Case {
    const char* name;
    const char* text;
    // A pointer to member lets one loop check a different int32_t field in each row.
    int32_t ST_SEARCH_PARAMS::*field;
    int32_t expected;
  } cases[] = {
      // w(v) = v * 128 / 100, truncated toward zero
      {"PASSED_PAWNS_END", "140", &ST_SEARCH_PARAMS::PASSED_PAWNS_END, 179},
      {"PASSED_PAWNS_MIDDLE", "100", &ST_SEARCH_PARAMS::PASSED_PAWNS_MIDDLE, 128},
      {"PAWN_STRUCTURE_MIDDLE", "1", &ST_SEARCH_PARAMS::PAWN_STRUCTURE_MIDDLE, 1},
      {"PAWN_STRUCTURE_END", "0", &ST_SEARCH_PARAMS::PAWN_STRUCTURE_END, 0},
      {"MOBILITY_MIDDLE", "-7", &ST_SEARCH_PARAMS::MOBILITY_MIDDLE, -8},
      {"MOBILITY_END", "150", &ST_SEARCH_PARAMS::MOBILITY_END, 192},
      {"SPACE", "abc", &ST_SEARCH_PARAMS::SPACE, 0},
      {"DEVELOPMENT", " 130 ", &ST_SEARCH_PARAMS::DEVELOPMENT, 166},
      {"FUTILITY_MARGIN0", "100", &ST_SEARCH_PARAMS::FUTILITY_MARGIN0, 128},
      {"FUTILITY_MARGIN1", "150xyz", &ST_SEARCH_PARAMS::FUTILITY_MARGIN1, 192},
      {"FUTILITY_MARGIN2", "300", &ST_SEARCH_PARAMS::FUTILITY_MARGIN2, 384},
      // evaluation weights: saturated at 2^31 - 1, then * 128 wraps in 32 bits to -128
      {"MOBILITY_END", "99999999999", &ST_SEARCH_PARAMS::MOBILITY_END, -1},
      // margins are held within +-100,000 before the weight: huge means never prune
      {"FUTILITY_MARGIN2", "99999999999", &ST_SEARCH_PARAMS::FUTILITY_MARGIN2, 128000},
      {"FUTILITY_MARGIN0", "-2147483648", &ST_SEARCH_PARAMS::FUTILITY_MARGIN0, -128000},
      // depth fields in 1/62 ply
      {"STATIC_PRUNING_DEPTH", "3", &ST_SEARCH_PARAMS::STATIC_PRUNING_DEPTH, 3 * ONE_PLY},
      {"THREAT_DEPTH", "5", &ST_SEARCH_PARAMS::THREAT_DEPTH, 5 * ONE_PLY},
      // held within +-1,000 plies, so that scaling cannot overflow
      {"THREAT_DEPTH", "99999999999", &ST_SEARCH_PARAMS::THREAT_DEPTH, 1000 * ONE_PLY},
      {"STATIC_PRUNING_DEPTH", "-40000000", &ST_SEARCH_PARAMS::STATIC_PRUNING_DEPTH,
       -1000 * ONE_PLY},
      {"CHECKS_IN_QUIESCENCE_SEARCH", "2147483647", &ST_SEARCH_PARAMS::CHECKS_IN_QUIESCENCE_SEARCH,
       1000},
      {"MINIMUM_TREE_SPLIT_DEPTH", "1", &ST_SEARCH_PARAMS::MINIMUM_TREE_SPLIT_DEPTH, 1},
      {"MINIMUM_TREE_SPLIT_DEPTH", "-2147483648", &ST_SEARCH_PARAMS::MINIMUM_TREE_SPLIT_DEPTH,
       -1000},
      // a null move always searches less deep than its node
      {"NULL_MOVE_REDUCTION_MIDDLE", "-1", &ST_SEARCH_PARAMS::NULL_MOVE_REDUCTION_MIDDLE, 0},
      {"NULL_MOVE_REDUCTION_END", "99999999999", &ST_SEARCH_PARAMS::NULL_MOVE_REDUCTION_END, 1000},
      // extensions within +-10,000 units, so that four of them still add up
      {"CHECK_EXTENSION", "2147483647", &ST_SEARCH_PARAMS::CHECK_EXTENSION, 10000},
      {"MATE_THREAT_EXTENSION", "-99999999999", &ST_SEARCH_PARAMS::MATE_THREAT_EXTENSION, -10000},
      // plain values
      {"NULL_MOVE_REDUCTION_MIDDLE", "3", &ST_SEARCH_PARAMS::NULL_MOVE_REDUCTION_MIDDLE, 3},
      {"NULL_MOVE_REDUCTION_END", "2", &ST_SEARCH_PARAMS::NULL_MOVE_REDUCTION_END, 2},
      {"CHECK_EXTENSION", "60", &ST_SEARCH_PARAMS::CHECK_EXTENSION, 60},
      {"REPLAY_TO_CHECK_EXTENSION_1", "45", &ST_SEARCH_PARAMS::REPLAY_TO_CHECK_EXTENSION_1, 45},
      {"REPLAY_TO_CHECK_EXTENSION_2", "20", &ST_SEARCH_PARAMS::REPLAY_TO_CHECK_EXTENSION_2, 20},
      {"MATE_THREAT_EXTENSION", "7", &ST_SEARCH_PARAMS::MATE_THREAT_EXTENSION, 7},
      {"PAWN_ON_7TH_RANK_EXTENSION", "45", &ST_SEARCH_PARAMS::PAWN_ON_7TH_RANK_EXTENSION, 45},
      {"CHECKS_IN_QUIESCENCE_SEARCH", "3", &ST_SEARCH_PARAMS::CHECKS_IN_QUIESCENCE_SEARCH, 3},
      {"MINIMUM_TREE_SPLIT_DEPTH", "5", &ST_SEARCH_PARAMS::MINIMUM_TREE_SPLIT_DEPTH, 5},
      // booleans: a small t first
      {"NULLMOVE", "true", &ST_SEARCH_PARAMS::NULLMOVE, 1},
      {"NULLMOVE", "True", &ST_SEARCH_PARAMS::NULLMOVE, 0},
      {"NULLMOVE", "", &ST_SEARCH_PARAMS::NULLMOVE, 0},
      {"STATIC_EVAL_CACHE", "false", &ST_SEARCH_PARAMS::STATIC_EVAL_CACHE, 0},
      {"HASH_QUIESCENCE_SEARCH", "tx", &ST_SEARCH_PARAMS::HASH_QUIESCENCE_SEARCH, 1},
      {"Ponder", "false", &ST_SEARCH_PARAMS::Ponder, 0},
      {"Ponder", "true", &ST_SEARCH_PARAMS::Ponder, 1},
      {"OwnBook", "1", &ST_SEARCH_PARAMS::OwnBook, 0},
      // modes
      {"LATE_MOVE_REDUCTION", "ALL", &ST_SEARCH_PARAMS::LATE_MOVE_REDUCTION, 0},
      {"LATE_MOVE_REDUCTION", "NON_PV", &ST_SEARCH_PARAMS::LATE_MOVE_REDUCTION, 1},
      {"LATE_MOVE_REDUCTION", "all", &ST_SEARCH_PARAMS::LATE_MOVE_REDUCTION, 2},
      {"LATE_MOVE_REDUCTION", "ALL ", &ST_SEARCH_PARAMS::LATE_MOVE_REDUCTION, 2},
      {"FUTILITY_PRUNING", "NON_PV", &ST_SEARCH_PARAMS::FUTILITY_PRUNING, 1},
      {"FUTILITY_PRUNING", "OFF", &ST_SEARCH_PARAMS::FUTILITY_PRUNING, 2},
      {"REDUCE_ON", "KNOWLEDGE_AND_HISTORY", &ST_SEARCH_PARAMS::REDUCE_ON, 3},
      {"REDUCE_ON", "KNOWLEDGE_AND_HISTORY_AND_MORE", &ST_SEARCH_PARAMS::REDUCE_ON, 3},
      {"REDUCE_ON", "KNOWLEDGE", &ST_SEARCH_PARAMS::REDUCE_ON, 1},
      {"REDUCE_ON", "KNOWLEDGE_AND", &ST_SEARCH_PARAMS::REDUCE_ON, 1},
      {"REDUCE_ON", "HISTORY", &ST_SEARCH_PARAMS::REDUCE_ON, 2},
      {"REDUCE_ON", "knowledge", &ST_SEARCH_PARAMS::REDUCE_ON, 2},
      // resource values stay within their ranges; no digits gives the default
      {"STATIC_EVAL_CACHE_SIZE", "64", &ST_SEARCH_PARAMS::STATIC_EVAL_CACHE_SIZE, 64},
      {"STATIC_EVAL_CACHE_SIZE", "0", &ST_SEARCH_PARAMS::STATIC_EVAL_CACHE_SIZE, 1},
      {"STATIC_EVAL_CACHE_SIZE", "500", &ST_SEARCH_PARAMS::STATIC_EVAL_CACHE_SIZE, 128},
      {"STATIC_EVAL_CACHE_SIZE", "big", &ST_SEARCH_PARAMS::STATIC_EVAL_CACHE_SIZE, 8},
      {"Max CPUs", "3", &ST_SEARCH_PARAMS::Max_CPUs, 3},
      {"Max CPUs", "0", &ST_SEARCH_PARAMS::Max_CPUs, 1},
      {"Max CPUs", "9", &ST_SEARCH_PARAMS::Max_CPUs, 8},
      {"Max CPUs", "-2147483649", &ST_SEARCH_PARAMS::Max_CPUs, 1},
      {"Max CPUs", "", &ST_SEARCH_PARAMS::Max_CPUs, 2},
  };
  for (const Case& c : cases) {
    // Each row starts from the defaults, so its result does not depend on the rows before it.
    reset_options();
    // Only revision 12 may skip a missing option. In the other builds set still runs and its
    // assertion reports the unknown name.
    if (options.find(c.name) || !build::rev12) set(c.name, c.text);  // rev 12 has no SPACE: reads 0
    apply_options(WHITE);
    EXPECT_EQ(c.expected, search_params.*c.field) << c.name << " = \"" << c.text << "\"";
  }
}

// The side passed to apply_options decides which slot takes COWARDICE: 50 * 128 / 100 = 64 goes to
// that side's own index. The other slot holds 166, which is what 130 gives under the same scaling.
TEST_F(ApplyOptions, KingAttackWeightsFollowTheSideToMove) {
  set("COWARDICE", "50");
  apply_options(WHITE);
  EXPECT_EQ(64, search_params.king_attack_weight[WHITE]);
  EXPECT_EQ(166, search_params.king_attack_weight[BLACK]);
  // No text changes between the two calls, so the swap comes from the side alone, and both slots
  // have to be written again on each apply.
  apply_options(BLACK);
  EXPECT_EQ(166, search_params.king_attack_weight[WHITE]);
  EXPECT_EQ(64, search_params.king_attack_weight[BLACK]);
}

TEST_F(ApplyOptions, ResourceStepsInOrderWithClampedSizes) {
  using V = std::vector<std::string>;
  const std::string tb = std::string("tb ") + default_tb_path;
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ((V{std::string("book ") + default_book_file, "hash 64", tb + " 4", "eval cache"}),
            apply());

  set("OwnBook", "false");
  set("Hash", "2");
  set("NalimovCache", "0");
  set("NalimovPath", "/a;/b");
  // With OwnBook off, neither a book nor a close book step is expected. The sizes 2 and 0 are
  // raised to their minimums, 4 and 1.
  EXPECT_EQ((V{"hash 4", "tb /a;/b 1", "eval cache"}), apply());

  set("Hash", "4294967300");
  set("NalimovCache", "129");
  // 4294967300 is 2^32 + 4. It has to saturate and then be cut to 1024; a conversion that wrapped
  // would give 4, which is a valid size and would pass unnoticed.
  EXPECT_EQ((V{"hash 1024", "tb /a;/b 128", "eval cache"}), apply());

  set("Hash", "many");
  set("NalimovCache", "");
  set("OwnBook", "true");
  set("BookFile", "");  // no name, no book
  // A text without digits gives the default, not the minimum: "many" leads to 64, not 4. The path
  // is still "/a;/b" because nothing resets the options between the applies of one test.
  EXPECT_EQ((V{"close book", "hash 64", "tb /a;/b 4", "eval cache"}), apply());
}

TEST_F(ApplyOptions, ClearHashActsOnce) {
  set("OwnBook", "false");
  set("Clear Hash", "true");
  using V = std::vector<std::string>;
  const std::string tb = std::string("tb ") + default_tb_path + " 4";
  // The clear step runs after the hash and tb steps and before the eval cache.
  EXPECT_EQ((V{"hash 64", tb, "clear", "eval cache"}), apply());
  // apply_options itself writes the text back to "false", which is why the next apply has no clear
  // step.
  EXPECT_STREQ("false", options.find("Clear Hash")->value);
  EXPECT_EQ((V{"hash 64", tb, "eval cache"}), apply());
}

// The last applied count outlives a single test, so the test first brings it to a known value and
// judges only the applies after that.
TEST_F(ApplyOptions, PawnTablesOnlyWhenMaxCpusChanges) {
  set("Max CPUs", "3");
  apply_options(WHITE);  // may or may not reallocate, after what ran before
  calls.clear();
  apply_options(BLACK);
  // Counts the entries rather than checking the first, so a pawn step anywhere in the apply would
  // be found.
  EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "pawns 3"));
  set("Max CPUs", "5");
  calls.clear();
  apply_options(WHITE);
  // Guards calls[0] below, since indexing an empty vector is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("pawns 5", calls[0]);  // before every other resource step
  set("Max CPUs", "50");
  calls.clear();
  apply_options(WHITE);
  // The step receives the clamped count, 8, not the 50 in the text.
  EXPECT_EQ("pawns 8", calls[0]);
  calls.clear();
  set("Max CPUs", "8");
  apply_options(WHITE);
  // The comparison with the previous count uses the clamped number: "50" and "8" both mean 8, so
  // changing the text from one to the other does not run the pawn step again.
  EXPECT_NE("pawns 8", calls[0]);
}

}  // namespace
