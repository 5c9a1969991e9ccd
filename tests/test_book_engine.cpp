// The book seen from the interface: "go" answered from a small book written
// by booktest::make_book, with no search output, and the cases that search.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "book_test_util.h"
#include "build_config.h"
#include "harness.h"

namespace {

using booktest::Entry;
using booktest::make_book;
using booktest::page_bytes;

std::vector<uint8_t> oracle_signature(int i) {
  return booktest::from_hex(booktest::book_oracle()["entries"][(size_t)i]["signature"].str);
}

// Start position: 1.e4; after 1.e4: 1...e5; the child after 1...e5 has results.
booktest::Files tiny_book() {
  return make_book({page_bytes({{oracle_signature(0), {0x5F, 0}, 0, 0, 0, 0, 0},
                                {oracle_signature(1), {0x5F, 0}, 10, 2, 5, 3, 0},
                                {oracle_signature(28), {}, 10, 2, 5, 3, 0}})});
}

struct Go {
  std::vector<std::string> lines;
  bool ok = false;
  bool searched() const {
    for (const auto& l : lines)
      if (l.rfind("info", 0) == 0) return true;
    return false;
  }
  std::string best() const {
    if (lines.empty()) return "";
    std::string l = lines.back();
    size_t a = l.find(' ') + 1, b = l.find(' ', a);
    return l.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
};

Go go(EngineProcess& e, const std::string& position, const std::string& go_line = "go depth 3") {
  e.send(position);
  e.send(go_line);
  Go g;
  g.lines = e.read_until("bestmove", &g.ok);
  return g;
}

// The oracle book's three files into dir, as lines.ctg and its twins.
void copy_lines_book(const std::string& dir) {
  for (const char* ext : {".ctg", ".cto", ".ctb"})
    std::filesystem::copy_file(std::string(ZEMBA_TESTDATA_DIR) + "/lines" + ext,
                               dir + "/lines" + ext);
}

std::string knight_dance(int cycles) {
  std::string s = "position startpos moves";
  for (int i = 0; i < cycles; i++) s += " g1f3 g8f6 f3g1 f6g8";
  return s;
}

TEST(BookEngine, AnswersFromTheDefaultBook) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  // The deliverable's own default name (with backslashes in the 12 revision:
  // there a single file name on this host).
  std::filesystem::path path =
      dir + "/" + (build::rev12 ? ".\\book\\zembabk.ctg" : "./book/zembabk.ctg");
  std::filesystem::create_directories(path.parent_path());
  tiny_book().write(path.string());
  EngineProcess e(dir);

  Go g = go(e, "position startpos");
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.lines.size(), 1u);  // no "info" line, no search
  EXPECT_EQ(g.best(), "e2e4");
  EXPECT_EQ(g.lines[0].find("ponder"), std::string::npos);

  g = go(e, "position startpos moves e2e4");  // black to move: through the flip
  ASSERT_EQ(g.lines.size(), 1u);
  EXPECT_EQ(g.best(), "e7e5");

  g = go(e, knight_dance(14), "go wtime 1000 btime 1000");  // 56 plies: still the book
  ASSERT_EQ(g.lines.size(), 1u);
  EXPECT_EQ(g.best(), "e2e4");
}

// Book choices over the oracle book in a fresh process. The revision 12
// program draws once per choice, right after its 976 key draws: r =
// random_64() mod total, and the first move whose running sum passes r. The
// draws, from an independent MT19937 seeded by array with 291, 564, 837,
// 1110 (high half first), and the totals of the oracle's weights:
//   0xCB65BE32E4FDCF68 % 51847 = 6845   e2e4    0x254B2C457508FB66 % 51847 = 32308 g1f3
//   0xBF8B8C644831704B % 51847 = 32877  g1f3    0x6CEAF9BD2CB5C9B8 % 70072 = 11672 e7e6
//   0xAEDED1DDA7ABD7EA % 70072 = 9778   e7e6    0x8783C03C209AC4D6 % 14962 = 2174  d7d5
//   0x9D8056C1D0DF2B2E % 51847 = 17903  d2d4    0xA18E5EAD65DA83EA % 70072 = 52114 c7c5
// The other programs play each entry's first move.
TEST(BookEngine, ChoicesFollowTheDraws) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  copy_lines_book(dir);
  EngineProcess e(dir);
  e.send("setoption name BookFile value lines.ctg");
  struct Step {
    const char* position;
    const char* first_move;
    const char* drawn;
  };
  const char* after_e4 = "position startpos moves e2e4";
  const Step steps[] = {
      {"position startpos", "e2e4", "e2e4"},
      {"position startpos", "e2e4", "g1f3"},
      {"position startpos", "e2e4", "g1f3"},
      {after_e4, "e7e6", "e7e6"},
      {after_e4, "e7e6", "e7e6"},
      {"position startpos moves d2d4", "d7d5", "d7d5"},
      {"position startpos", "e2e4", "d2d4"},
      {after_e4, "e7e6", "c7c5"},
  };
  for (const Step& s : steps) {
    Go g = go(e, s.position);
    ASSERT_TRUE(g.ok) << s.position;
    EXPECT_FALSE(g.searched()) << s.position;
    EXPECT_EQ(g.best(), build::weighted_book_choice ? s.drawn : s.first_move) << s.position;
  }
}

// Only a choice that reaches the random step draws. Each case below is a
// "go" that gets no book move, in a fresh process; the book choices after it
// must still follow the first draws after the key draws (see above), at the
// start position:
//   draw 1: 6845 e2e4   draw 2: 32308 g1f3   draw 3: 32877 g1f3
//   draw 4: 0x6CEAF9BD2CB5C9B8 % 51847 = 44290 b2b3
// A single stray draw before them would start at g1f3.
TEST(BookEngine, OnlyARandomStepDraws) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  copy_lines_book(dir);
  const std::vector<uint8_t> start = oracle_signature(0), after_e4 = oracle_signature(1),
                             after_d4 = oracle_signature(14);
  // Start position entries with e2e4 and d2d4 whose weights come to 0:
  // annotations 2 and 4 over children with results; children that are not in
  // the book; one recommended child without results, which zeroes the other
  // move's weight of 13000.
  make_book({page_bytes({{start, {0x5F, 2, 0xE6, 4}},
                         {after_e4, {}, 10, 2, 5, 3, 0},
                         {after_d4, {}, 10, 2, 5, 3, 0}})})
      .write(dir + "/annotated.ctg");
  make_book({page_bytes({{start, {0x5F, 0, 0xE6, 0}}})}).write(dir + "/orphans.ctg");
  make_book({page_bytes({{start, {0x5F, 0, 0xE6, 0}},
                         {after_e4, {}, 10, 2, 5, 3, 0},
                         {after_d4, {}, 0, 0, 0, 0, 128}})})
      .write(dir + "/masked.ctg");

  struct Case {
    const char* name;
    std::vector<std::string> setup;
    std::string position;
    const char* go_line;
  };
  const std::string lines_book = "setoption name BookFile value lines.ctg";
  const Case cases[] = {
      {"OwnBook off",
       {lines_book, "setoption name OwnBook value false"},
       "position startpos",
       "go depth 1"},
      {"position not in the book", {lines_book}, "position startpos moves a2a3", "go depth 1"},
      {"entry without moves",
       {lines_book},
       "position startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 f8b4",
       "go depth 1"},
      {"annotations 2 and 4",
       {"setoption name BookFile value annotated.ctg"},
       "position startpos",
       "go depth 1"},
      {"children not in the book",
       {"setoption name BookFile value orphans.ctg"},
       "position startpos",
       "go depth 1"},
      {"recommended move of weight 0",
       {"setoption name BookFile value masked.ctg"},
       "position startpos",
       "go depth 1"},
      {"60 plies", {lines_book}, knight_dance(15), "go depth 1"},
      {"infinite", {lines_book}, "position startpos", "go infinite"},
      {"no book file", {"setoption name BookFile value"}, "position startpos", "go depth 1"},
  };
  const char* const drawn[] = {"e2e4", "g1f3", "g1f3", "b2b3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineProcess e(dir);
    for (const std::string& line : c.setup) e.send(line);
    Go searched;
    if (std::string(c.go_line) == "go infinite") {
      e.send(c.position);
      e.send(c.go_line);
      searched.lines = e.read_until("info", &searched.ok);
      e.send("stop");
      for (const std::string& l : e.read_until("bestmove", &searched.ok))
        searched.lines.push_back(l);
    } else {
      searched = go(e, c.position, c.go_line);
    }
    ASSERT_TRUE(searched.ok);
    EXPECT_TRUE(searched.searched());

    e.send(lines_book);
    e.send("setoption name OwnBook value true");
    for (const char* move : drawn) {
      Go g = go(e, "position startpos");
      ASSERT_TRUE(g.ok);
      EXPECT_FALSE(g.searched());
      EXPECT_EQ(g.best(), build::weighted_book_choice ? move : "e2e4");
    }
  }
}

TEST(BookEngine, CasesThatSearch) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  tiny_book().write(dir + "/tiny.ctg");
  EngineProcess e(dir);
  e.send("setoption name BookFile value tiny.ctg");

  Go g = go(e, knight_dance(15));  // 60 plies since the set-up
  EXPECT_TRUE(g.ok && g.searched());

  e.send("position startpos");
  e.send("go infinite");
  std::string line;
  ASSERT_TRUE(e.read_line(line));
  EXPECT_EQ(line.rfind("info", 0), 0u) << line;
  e.send("stop");
  bool ok = false;
  e.read_until("bestmove", &ok);
  EXPECT_TRUE(ok);

  e.send("setoption name OwnBook value false");
  g = go(e, "position startpos");
  EXPECT_TRUE(g.ok && g.searched());
  e.send("setoption name OwnBook value true");
  g = go(e, "position startpos");
  EXPECT_FALSE(g.searched());
  EXPECT_EQ(g.best(), "e2e4");

  e.send("setoption name BookFile value");  // empty: no book
  g = go(e, "position startpos");
  EXPECT_TRUE(g.ok && g.searched());
}

// More "go" commands than the process has file handles; and a book that
// appears between two of them.
TEST(BookEngine, ReopenedAtEveryGo) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  std::unique_ptr<EngineProcess> engine;
  {
    booktest::FileLimit limit(256);
    engine.reset(new EngineProcess(dir));
  }
  EngineProcess& e = *engine;
  e.send("setoption name BookFile value late.ctg");
  Go g = go(e, "position startpos", "go depth 1");
  EXPECT_TRUE(g.ok && g.searched());
  tiny_book().write(dir + "/late.ctg");
  std::string batch;
  const int n = 1150;
  for (int i = 0; i < n; i++) batch += "position startpos\ngo depth 1\n";
  e.write_raw(batch);
  for (int i = 0; i < n; i++) {
    std::string line;
    ASSERT_TRUE(e.read_line(line)) << i;
    ASSERT_EQ(line.rfind("bestmove e2e4", 0), 0u) << i << ": " << line;
  }
}

TEST(BookEngine, BrokenBooksMeanASearch) {
  const std::vector<uint8_t> sig = oracle_signature(0);
  const Entry good{sig, {0x5F, 0}};
  const Entry child{oracle_signature(1), {}, 4, 1, 2, 1, 0};
  std::vector<std::pair<const char*, booktest::Files>> books;
  books.push_back({"count overruns the page", make_book({page_bytes({good}, 65535)})});
  {
    auto f = make_book({page_bytes({good, child})});
    f.ctg.resize(4096 + 40);
    books.push_back({"truncated ctg", f});
  }
  // The revision 12 program draws the second move instead (BookMoves.Choice).
  if (!build::weighted_book_choice) {
    Entry bad_byte{sig, {0x02, 0, 0x5F, 0}};
    books.push_back({"first byte names no move", make_book({page_bytes({bad_byte, child})})});
  }
  {
    Entry illegal{sig, {0x13, 0}};  // king e1-e2 onto its own pawn
    books.push_back({"impossible move", make_book({page_bytes({illegal, child})})});
  }
  books.push_back(
      {"absurd bounds", make_book({page_bytes({good, child})}, 0xFFFFFFFF, 0xFFFFFFFF)});
  books.push_back({"huge page number", make_book({page_bytes({good, child})}, 0, 100,
                                                 {{1, 0x7FFFFFFF}, {2, 0x7FFFFFFF}})});
  {
    auto f = make_book({page_bytes({good, child})});
    f.ctb.resize(6);
    books.push_back({"short ctb", f});
  }

  ScratchDir scratch;
  const std::string dir = scratch.path;
  EngineProcess e(dir);
  int n = 0;
  for (auto& b : books) {
    SCOPED_TRACE(b.first);
    std::string name = "broken" + std::to_string(n++) + ".ctg";
    b.second.write(dir + "/" + name);
    e.send("setoption name BookFile value " + name);
    Go g = go(e, "position startpos");
    EXPECT_TRUE(g.ok);
    EXPECT_TRUE(g.searched());
  }
  // The same engine still answers from a sound book afterwards.
  tiny_book().write(dir + "/sound.ctg");
  e.send("setoption name BookFile value sound.ctg");
  Go g = go(e, "position startpos");
  EXPECT_FALSE(g.searched());
  EXPECT_EQ(g.best(), "e2e4");
}

}  // namespace
