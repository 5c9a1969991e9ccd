// Book files, page index walk and page scan, against the oracle book and
// against small books written by booktest::make_book; the broken-book table
// runs in the sanitizer builds as well.
#include <gtest/gtest.h>

#include <filesystem>

#include "book/bookctg.h"
#include "book_test_setup.h"
#include "book_test_util.h"
#include "core/fen.h"
#include "harness.h"

namespace {

using booktest::Entry;
using booktest::make_book;
using booktest::page_bytes;

// Tests book reading in layers: opening the three files, walking the page index from a hash to a
// page number, and scanning that page for the position's signature. Some tests use the oracle book
// with its recorded answers; others write small or damaged books with make_book into a scratch
// directory. The code under test keeps one open book as shared state, so init_ctg_book comes
// before the lookups, and the fixture closes the book after each test. Lookups by position use
// current_position, set from a FEN beforehand.
const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The low byte is 0xD7. With m = 1, 3, 7, 15, 31 the sum (hash & m) + m gives 1+1, 3+3, 7+7, 7+15
// and 23+31, the slots 2, 6, 14, 22 and 54 that the walk tests count on.
const uint32_t START_HASH = 0xEB7ED3D7;

const booktest::Json& oracle_entry(int i) { return booktest::book_oracle()["entries"][(size_t)i]; }
std::vector<uint8_t> oracle_signature(int i) {
  return booktest::from_hex(oracle_entry(i)["signature"].str);
}

// Copies the three files under ctg_name less its last character, so "book.ctX" gets "book.cto" and
// "book.ctb" beside it. Returns the path to open.
std::string copy_oracle_book(const std::string& dir, const std::string& ctg_name) {
  namespace fs = std::filesystem;
  std::string base = dir + "/" + ctg_name.substr(0, ctg_name.size() - 1);
  fs::copy_file(booktest::data_path("lines.ctg"), dir + "/" + ctg_name);
  fs::copy_file(booktest::data_path("lines.cto"), base + "o");
  fs::copy_file(booktest::data_path("lines.ctb"), base + "b");
  return dir + "/" + ctg_name;
}

// The tables have to exist before a FEN is set up. TearDown closes the book while the scratch
// directory still exists, since members are destroyed later, and keeps an open book from reaching
// the next test.
struct BookLookup : ::testing::Test {
  void SetUp() override {
    booktest::init_tables();
    dir = scratch.path;
  }
  void TearDown() override { ctg_close_files(); }
  ScratchDir scratch;
  std::string dir;
};

TEST_F(BookLookup, OracleBookPagesAndEntries) {
  ASSERT_TRUE(init_ctg_book(booktest::data_path("lines.ctg").c_str()));
  const auto& entries = booktest::book_oracle()["entries"].arr;
  ASSERT_EQ(entries.size(), 70u);
  for (const auto& e : entries) {
    SCOPED_TRACE(e["fen"].str);
    ASSERT_TRUE(set_position_from_fen(e["fen"].str.c_str()));
    int32_t page = -1;
    // The index lookup is checked by itself first, so a wrong page is told apart from a failed
    // scan of the right one.
    ASSERT_TRUE(ctg_get_page_index((uint32_t)std::stoul(e["hash"].str, nullptr, 16), &page));
    EXPECT_EQ(page, (int)e["page"].num);
    ctg_entry_t entry;
    ASSERT_TRUE(ctg_get_entry(&current_position, &entry));
    const auto& moves = e["moves"].arr;
    ASSERT_EQ(entry.move_count, (int)moves.size());
    for (size_t i = 0; i < moves.size(); i++) {
      // Moves lie in pairs: the move byte at 2i, its annotation at 2i + 1.
      EXPECT_EQ(entry.move_pairs[2 * i], booktest::from_hex(moves[i]["byte"].str)[0]);
      EXPECT_EQ(entry.move_pairs[2 * i + 1], (int)moves[i]["annotation"].num);
    }
  }
}

// The .cto and .ctb names replace the last character, whatever it is.
TEST_F(BookLookup, FileNamesFromTheLastCharacter) {
  std::string path = copy_oracle_book(dir, "book.ctX");
  ASSERT_TRUE(init_ctg_book(path.c_str()));
  ASSERT_TRUE(set_position_from_fen(START));
  ctg_entry_t entry;
  EXPECT_TRUE(ctg_get_entry(&current_position, &entry));
}

TEST_F(BookLookup, MissingFilesAndEmptyNameLeaveTheBookClosed) {
  namespace fs = std::filesystem;
  std::string path = copy_oracle_book(dir, "b.ctg");
  ASSERT_TRUE(init_ctg_book(path.c_str()));
  EXPECT_FALSE(init_ctg_book(""));  // closes the open book, opens nothing
  EXPECT_FALSE(ctg_book_open());
  ASSERT_TRUE(init_ctg_book(path.c_str()));
  EXPECT_FALSE(init_ctg_book(nullptr));
  EXPECT_FALSE(ctg_book_open());

  fs::rename(dir + "/b.cto", dir + "/b.cto.away");
  EXPECT_FALSE(init_ctg_book(path.c_str()));
  EXPECT_FALSE(ctg_book_open());
  ASSERT_TRUE(set_position_from_fen(START));
  EXPECT_EQ(ctg_book_move(), 0u);
  // Put back so that the next case lacks the .ctb alone.
  fs::rename(dir + "/b.cto.away", dir + "/b.cto");

  fs::remove(dir + "/b.ctb");
  EXPECT_FALSE(init_ctg_book(path.c_str()));
  EXPECT_FALSE(init_ctg_book((dir + "/none.ctg").c_str()));
  EXPECT_FALSE(init_ctg_book(std::string(2000, 'x').c_str()));  // longer than any path buffer
  EXPECT_FALSE(ctg_book_open());
}

// Reopening at every "go": no handle leaks, and a book that appears between
// two calls is found at the next one.
TEST_F(BookLookup, ReopenedManyTimesAndPickedUpWhenItAppears) {
  std::string path = dir + "/late.ctg";
  EXPECT_FALSE(init_ctg_book(path.c_str()));
  copy_oracle_book(dir, "late.ctg");
  ASSERT_TRUE(set_position_from_fen(START));
  ctg_entry_t entry;
  // 1200 openings under a limit of 256 handles: losing even one handle per opening would use them
  // up well before the loop ends.
  booktest::FileLimit limit(256);
  for (int i = 0; i < 1200; i++) {
    ASSERT_TRUE(init_ctg_book(path.c_str())) << i;
    ASSERT_TRUE(ctg_get_entry(&current_position, &entry)) << i;
  }
}

// Slots tried for the start position's hash: 2, 6, 14, 22, 54, ...
TEST_F(BookLookup, PageIndexWalkBounds) {
  struct Case {
    uint32_t low, high;
    std::map<uint64_t, int64_t> slots;
    int32_t page;  // -1: none
  };
  // A slot below low is skipped unread, and the walk stops after the first slot at or above high.
  // With high = 21 slot 14 is still below it, so 22 is read; with high = 13 the walk stops at 14.
  // A negative page number counts as an empty slot, whatever its value.
  const Case cases[] = {
      {0, 1000, {{2, 5}, {6, 7}, {14, 9}}, 5},
      {3, 1000, {{2, 5}, {6, 7}, {14, 9}}, 7},  // slot 2 below low: skipped
      {7, 1000, {{2, 5}, {6, 7}, {14, 9}}, 9},
      {0, 1000, {{2, -1}, {6, 7}}, 7},  // empty slot: the walk goes on
      {0, 1000, {{2, -5}, {6, -2147483648LL}, {22, 3}}, 3},
      {0, 1, {{6, 7}}, -1},           // slot 2 read, then past high
      {0, 5, {{6, 7}}, 7},            // slot 6 above high is still read
      {10, 5, {{2, 5}, {6, 7}}, -1},  // low > high: nothing read
      {6, 3, {{2, 5}, {6, 7}}, 7},    // low > high: slot 6 is the one read
      {0, 21, {{22, 4}}, 4},
      {0, 13, {{22, 4}}, -1},
      {0, 1000, {{2, 0x7FFFFFFF}}, 0x7FFFFFFF},  // huge page numbers are pages
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::string path = dir + "/walk" + std::to_string(n++) + ".ctg";
    make_book({}, c.low, c.high, c.slots).write(path);
    ASSERT_TRUE(init_ctg_book(path.c_str()));
    int32_t page = -1;
    bool found = ctg_get_page_index(START_HASH, &page);
    EXPECT_EQ(found, c.page >= 0);
    if (found) {
      EXPECT_EQ(page, c.page);
    }
  }
}

// Absurd bounds on a page index full of empty slots: the walk ends at the
// end of the file or once the slot passes every 32-bit bound.
TEST_F(BookLookup, PageIndexWalkEndsForAbsurdBounds) {
  // With 70000 empty slots no page number ends the walk early, so only the bounds or the file's
  // end can.
  std::map<uint64_t, int64_t> empty_slots;
  for (uint64_t s = 0; s < 70000; s++) empty_slots[s] = -1;
  struct Case {
    uint32_t low, high;
  } cases[] = {{0, 0xFFFFFFFF}, {0, 0xFFFFFFF0}, {0xFFFFFFFF, 0xFFFFFFFF}};
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir + "/absurd" + std::to_string(n++) + ".ctg";
    make_book({}, c.low, c.high, empty_slots).write(path);
    ASSERT_TRUE(init_ctg_book(path.c_str()));
    // Hash 0 gives slots 1, 3, 7 and so on; hash 0xFFFFFFFF gives twice m, up to 0x1FFFFFFFE,
    // which no longer fits in 32 bits.
    for (uint32_t hash : {0u, 1u, START_HASH, 0xFFFFFFFFu}) {
      int32_t page;
      EXPECT_FALSE(ctg_get_page_index(hash, &page));
    }
  }
}

TEST_F(BookLookup, PageScanMatchesWholeSignatures) {
  std::vector<uint8_t> sig = oracle_signature(0);
  Entry target{sig, {0x5F, 0}, 10, 1, 2, 3, 0};
  Entry other{oracle_signature(1), {0xBB, 0}};
  Entry flags_differ = target;
  flags_differ.signature[0] ^= 0x20;  // same length, en-passant flag set
  // Shortened in both the bytes and the length held in the first one, so the scan can still step
  // over it to the next entry.
  Entry one_byte_shorter = target;
  one_byte_shorter.signature.pop_back();
  one_byte_shorter.signature[0] -= 1;
  Entry no_moves = target;
  no_moves.moves.clear();  // L = 1

  ASSERT_TRUE(set_position_from_fen(START));
  struct Case {
    const char* what;
    std::vector<Entry> page;
    int count;
    bool found;
    int move_count;
  };
  // The last case holds the same signature twice: the scan must stop at the first, even though
  // that entry has no moves.
  const Case cases[] = {
      {"empty page", {}, 0, false, 0},
      {"count 0 hides entries", {target}, 0, false, 0},
      {"only other entries", {other, flags_differ, one_byte_shorter}, -1, false, 0},
      {"found after others", {other, flags_differ, one_byte_shorter, target}, -1, true, 1},
      {"first match wins", {no_moves, target}, -1, true, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/scan" + std::to_string(n++) + ".ctg";
    make_book({page_bytes(c.page, c.count)}).write(path);
    ASSERT_TRUE(init_ctg_book(path.c_str()));
    ctg_entry_t entry;
    bool found = ctg_get_entry(&current_position, &entry);
    ASSERT_EQ(found, c.found);
    if (!found) continue;
    EXPECT_EQ(entry.move_count, c.move_count);
    if (c.move_count) {
      EXPECT_EQ(entry.move_pairs[0], 0x5F);
      EXPECT_EQ(entry.games, 10);
      EXPECT_EQ(entry.losses, 1);
      EXPECT_EQ(entry.wins, 2);
      EXPECT_EQ(entry.draws, 3);
    }
  }
}

TEST_F(BookLookup, StatisticsAreBigEndian24Bit) {
  // The bytes differ within a number, so a reversed order would show as 0xEFCDAB for 0xABCDEF.
  // 0xFFFFFF has to come out as 16777215, not -1, and 200 must not turn negative as it would in a
  // signed byte.
  Entry e{oracle_signature(0), {0x5F, 7}, 0xABCDEF, 0x123456, 0xFFFFFF, 0x010203, 200};
  std::string path = dir + "/stats.ctg";
  make_book({page_bytes({e})}).write(path);
  ASSERT_TRUE(init_ctg_book(path.c_str()));
  ASSERT_TRUE(set_position_from_fen(START));
  ctg_entry_t entry;
  ASSERT_TRUE(ctg_get_entry(&current_position, &entry));
  EXPECT_EQ(entry.games, 0xABCDEF);
  EXPECT_EQ(entry.losses, 0x123456);
  EXPECT_EQ(entry.wins, 0xFFFFFF);
  EXPECT_EQ(entry.draws, 0x010203);
  EXPECT_EQ(entry.recommendation, 200);
  EXPECT_EQ(entry.move_pairs[1], 7);
}

// Broken books: every case ends in "no book move" (or, where the entry is
// still sound, in the entry's reading) with no read outside the buffers.
TEST_F(BookLookup, BrokenBooks) {
  const std::vector<uint8_t> sig = oracle_signature(0);
  const Entry good{sig, {0x5F, 0}, 10, 1, 2, 3, 0};
  // 127 pairs make 254 bytes; with the length byte counting itself that is 255, the most it can
  // hold.
  std::vector<uint8_t> long_list;
  for (int i = 0; i < 127; i++) long_list.push_back(0x5F), long_list.push_back(0);
  const Entry long_entry{sig, long_list};

  auto book_with = [&](const std::vector<uint8_t>& page) { return make_book({page}); };
  auto ff_page = std::vector<uint8_t>(4096, 0xFF);
  auto ff_counted = ff_page;
  ff_counted[0] = 0xFF, ff_counted[1] = 0xFF;
  // 115 empty entries (n = 0, L = 0: 33 bytes each), then the matching
  // entry near the page end, its moves and statistics running past it.
  std::vector<uint8_t> cut_at_end(4096, 0);
  cut_at_end[1] = 116;
  // 4 + 115 * 33 = 3799, which leaves 297 bytes for the signature, the length byte, 254 move bytes
  // and the statistics.
  const size_t at = 4 + 115 * 33;
  std::copy(sig.begin(), sig.end(), cut_at_end.begin() + at);
  cut_at_end[at + sig.size()] = 255;

  // opens tells damage caught at opening from damage met later: the short .ctb files fail to open,
  // while a cut .ctg or .cto opens and then yields no entry.
  struct Case {
    const char* what;
    booktest::Files files;
    bool opens;
    int move_count;  // -1: no entry
  };
  std::vector<Case> cases;
  // The matching entry comes first, so the false count does not matter. In the next case the scan
  // has to stop at the page end, long before 65535 entries.
  cases.push_back({"count 65535 over zero bytes", book_with(page_bytes({good}, 65535)), true, 1});
  cases.push_back(
      {"count 65535 over zero bytes, no match", book_with(page_bytes({}, 65535)), true, -1});
  cases.push_back({"page of 0xFF bytes", book_with(ff_page), true, -1});
  cases.push_back({"page of 0xFF bytes, huge count", book_with(ff_counted), true, -1});
  cases.push_back({"move list past the page end", book_with(cut_at_end), true, -1});
  cases.push_back({"127 moves clamped to 50", book_with(page_bytes({long_entry})), true, 50});
  {
    Entry odd = good;
    odd.moves = {0x5F, 0, 0xE6};  // L - 1 odd: the last byte is no pair
    cases.push_back({"odd move bytes", book_with(page_bytes({odd})), true, 1});
  }
  {
    Entry l0 = good;
    // L counts itself, so L - 1 would be -1 here; the entry must still be found, with no moves.
    l0.length_byte = 0;
    cases.push_back({"length byte 0", book_with(page_bytes({l0})), true, 0});
  }
  {
    // Cut shorter step by step; each push_back stores a copy, so earlier cases keep their length.
    // The first page begins at 4096.
    auto f = book_with(page_bytes({good}));
    f.ctg.resize(4096 + 4 + sig.size() + 1 + 2 + 20);  // statistics cut by the file end
    cases.push_back({"ctg ends inside the entry", f, true, -1});
    f.ctg.resize(4096 + 3);
    cases.push_back({"ctg ends inside the page header", f, true, -1});
    f.ctg.resize(4096);
    cases.push_back({"ctg without pages", f, true, -1});
    f.ctg.clear();
    cases.push_back({"empty ctg", f, true, -1});
  }
  {
    auto f = book_with(page_bytes({good}));
    f.cto.resize(18);
    cases.push_back({"cto cut inside a slot", f, true, -1});
    f.cto.clear();
    cases.push_back({"empty cto", f, true, -1});
  }
  {
    auto f = book_with(page_bytes({good}));
    f.ctb.resize(11);
    cases.push_back({"ctb of 11 bytes", f, false, -1});
    f.ctb.clear();
    cases.push_back({"empty ctb", f, false, -1});
  }
  // Page p starts at (p + 1) * 4096. For 524287 that is 2147483648, one more than a signed 32-bit
  // offset holds; 524286 gives 2147479552, which fits but lies past the file; page 1 is the first
  // beyond this one-page book.
  for (int64_t page : {0x7FFFFFFFLL, 524287LL, 524286LL, 1LL})
    cases.push_back({"page far beyond the file",
                     make_book({page_bytes({good})}, 0, 1000, {{1, page}, {2, page}}), true, -1});
  cases.push_back(
      {"absurd bounds", make_book({page_bytes({good})}, 0xFFFFFFFF, 0xFFFFFFFF), true, -1});

  ASSERT_TRUE(set_position_from_fen(START));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/broken" + std::to_string(n++) + ".ctg";
    c.files.write(path);
    // Each book is opened over the one before with no close between; after a failed opening the
    // lookup must not answer from the old book.
    ASSERT_EQ(init_ctg_book(path.c_str()), c.opens);
    ctg_entry_t entry;
    bool found = ctg_get_entry(&current_position, &entry);
    ASSERT_EQ(found, c.move_count >= 0);
    if (found) {
      EXPECT_EQ(entry.move_count, c.move_count);
    } else {
      EXPECT_EQ(ctg_book_move(), 0u);
    }
  }

  // A directory where the .ctg file should be.
  std::filesystem::create_directory(dir + "/dir.ctg");
  // Supplies a valid .cto and .ctb for the directory case, so the .ctg is the one thing wrong.
  make_book({page_bytes({good})}).write(dir + "/dirx.ctg");
  std::filesystem::copy_file(dir + "/dirx.cto", dir + "/dir.cto");
  std::filesystem::copy_file(dir + "/dirx.ctb", dir + "/dir.ctb");
  // The result is not checked, as opening a directory for reading succeeds on some platforms; the
  // lookup has to fail either way.
  init_ctg_book((dir + "/dir.ctg").c_str());
  ctg_entry_t entry;
  EXPECT_FALSE(ctg_get_entry(&current_position, &entry));
  EXPECT_EQ(ctg_book_move(), 0u);
}

}  // namespace
