// Transposition table: sizes, replacement, probe results and the fill estimate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/types.h"
#include "platform/platform.h"
#include "search/hash.h"

namespace {

// Every test starts from an empty 512-bucket table and leaves the start-up size behind.
class HashTable : public ::testing::Test {
 protected:
  void SetUp() override {
    hash_resize(0);
    hash_clear();
    tt_age.store(7);
  }
  void TearDown() override {
    tt_allocate = saved_allocate;
    tt_release = saved_release;
    hash_resize(32);
  }
  void* (*saved_allocate)(size_t) = tt_allocate;
  void (*saved_release)(void*, size_t) = tt_release;
};

// Keys of one bucket of a 512-bucket table.
uint64_t bucket0_key(int i) { return (uint64_t)(i + 1) << 20; }

ST_POSITION with_key(uint64_t key) {
  ST_POSITION pos;
  pos.key = key;
  return pos;
}

void put(int i, uint64_t key, uint32_t age, int16_t depth) {
  ST_HASH_ENTRY& e = tt_table[0].entry[i];
  e.key.store(key);
  e.data.store(key ? age << HASH_AGE_SHIFT | BOUND_EXACT << HASH_BOUND_SHIFT : 0);
  e.score.store(0);
  e.depth.store(depth);
}

int slot_of(uint64_t key) {
  for (int i = 0; i < 4; i++)
    if (tt_table[0].entry[i].key.load() == key) return i;
  return -1;
}

TEST_F(HashTable, BucketCountsForSizes) {
  struct {
    uint32_t mb;
    uint32_t buckets;
  } cases[] = {
      {0, 512},     {1, 16384},    {3, 32768},     {4, 65536},       {32, 524288},
      {63, 524288}, {64, 1048576}, {100, 1048576}, {1024, 16777216},
  };
  for (auto& c : cases) {
    hash_resize(c.mb);
    EXPECT_EQ(tt_bucket_count, c.buckets) << c.mb << " MB";
    EXPECT_EQ((uintptr_t)tt_table % 64, 0u) << c.mb << " MB";
  }
}

TEST_F(HashTable, SameSizeKeepsContentsButRestartsStoreCount) {
  hash_resize(4);
  ST_POSITION pos = with_key(0x123456789abcdefull);
  hash_store(&pos, 50, 124, make_move_word(0x14, 0x34, PAWN), BOUND_LOWER, 0);
  EXPECT_EQ(tt_stores.load(), 1u);
  hash_resize(4);  // another "go" with the same "Hash"
  EXPECT_EQ(tt_stores.load(), 0u);
  ST_HASH_PROBE hit;
  ASSERT_TRUE(hash_probe(&pos, &hit));
  EXPECT_EQ(hit.score, 50);
  hash_resize(5);  // same bucket count as 4 MB
  EXPECT_TRUE(hash_probe(&pos, &hit));
  hash_resize(8);  // a new size starts empty
  EXPECT_FALSE(hash_probe(&pos, &hit));
}

TEST_F(HashTable, ProbeReturnsWhatWasStored) {
  ST_POSITION pos = with_key(0xfeedface12345678ull);
  ST_HASH_PROBE hit;
  EXPECT_FALSE(hash_probe(&pos, &hit));
  const T_MOVE e7e8q = make_move_word(0x64, 0x74, PAWN, ROOK, QUEEN);  // captured type above bit 16
  hash_store(&pos, -29990, 434, e7e8q, BOUND_UPPER, 1);
  ASSERT_TRUE(hash_probe(&pos, &hit));
  EXPECT_EQ(hit.move, e7e8q & 0x1ffff);
  EXPECT_EQ(hit.bound, (uint32_t)BOUND_UPPER);
  EXPECT_EQ(hit.mate_threat, 1u);
  EXPECT_EQ(hit.score, -29990);
  EXPECT_EQ(hit.depth, 434);
  EXPECT_EQ(tt_table[pos.key & 511].entry[0].data.load() >> HASH_AGE_SHIFT, 7u);

  // Score and depth keep their low 16 bits.
  hash_store(&pos, -30001, 70000, MOVE_NONE, BOUND_EXACT, 0);
  ASSERT_TRUE(hash_probe(&pos, &hit));
  EXPECT_EQ(hit.score, -30001);
  EXPECT_EQ(hit.depth, (int16_t)(70000 & 0xffff));
  EXPECT_EQ(hit.mate_threat, 0u);
}

TEST_F(HashTable, MoveA1B1IsStoredAsOneAndNoneAsZero) {
  ST_POSITION a = with_key(bucket0_key(0)), b = with_key(bucket0_key(1));
  hash_store(&a, 0, 62, make_move_word(0x00, 0x01, ROOK), BOUND_LOWER, 0);
  hash_store(&b, 0, 62, MOVE_NONE, BOUND_LOWER, 0);
  ST_HASH_PROBE hit;
  ASSERT_TRUE(hash_probe(&a, &hit));
  EXPECT_EQ(hit.move, 1u);
  ASSERT_TRUE(hash_probe(&b, &hit));
  EXPECT_EQ(hit.move, 0u);
}

TEST_F(HashTable, KeyMatchOverwritesAndKeepsOldMoveForZeroOrNone) {
  ST_POSITION pos = with_key(bucket0_key(3));
  const T_MOVE g1f3 = make_move_word(0x06, 0x25, KNIGHT);
  hash_store(&pos, 100, 620, g1f3, BOUND_LOWER, 1);
  for (T_MOVE none : {MOVE_NULL, MOVE_NONE}) {
    tt_age.store(9);
    hash_store(&pos, -7, 62, none, BOUND_UPPER, 0);  // shallower, still overwrites
    ST_HASH_PROBE hit;
    ASSERT_TRUE(hash_probe(&pos, &hit));
    EXPECT_EQ(hit.move, g1f3 & 0x1ffff);
    EXPECT_EQ(hit.score, -7);
    EXPECT_EQ(hit.depth, 62);
    EXPECT_EQ(hit.bound, (uint32_t)BOUND_UPPER);
    EXPECT_EQ(hit.mate_threat, 0u);
    EXPECT_EQ(tt_table[0].entry[0].data.load() >> HASH_AGE_SHIFT, 9u);
  }
  const T_MOVE b1c3 = make_move_word(0x01, 0x22, KNIGHT);
  hash_store(&pos, 1, 1, b1c3, BOUND_EXACT, 0);
  ST_HASH_PROBE hit;
  ASSERT_TRUE(hash_probe(&pos, &hit));
  EXPECT_EQ(hit.move, b1c3 & 0x1ffff);
  EXPECT_EQ(tt_stores.load(), 1u) << "a key match is no new store";
  EXPECT_EQ(slot_of(pos.key), 0);
}

TEST_F(HashTable, ReplacementChoosesOldThenShallowest) {
  struct Entry {
    uint32_t age;
    int16_t depth;
  };
  struct Case {
    const char* what;
    uint32_t tt_age;
    Entry e[4];
    int victim;
  } cases[] = {
      {"all current: first of the two shallowest", 7, {{7, 310}, {7, 124}, {7, 124}, {7, 186}}, 1},
      {"an old entry before any current one", 7, {{7, 10}, {6, 500}, {7, 1}, {6, 400}}, 3},
      {"old entries: the shallowest", 7, {{6, 62}, {5, 0}, {7, -62}, {200, 0}}, 1},
      {"equal depths keep the earliest", 7, {{3, 124}, {3, 124}, {3, 124}, {3, 124}}, 0},
      {"signed depth comparison", 7, {{7, 0}, {7, -62}, {7, 30000}, {7, -61}}, 1},
      {"empty entries are old at age 7", 7, {{7, 0}, {0, 0}, {0, 0}, {7, 0}}, 1},
      {"after the wrap, age 0 and empty entries are current",
       0,
       {{255, 900}, {0, 0}, {0, 310}, {0, 0}},
       0},
      {"before the wrap, empty entries are old", 1, {{255, 900}, {0, 0}, {0, 310}, {0, 0}}, 1},
  };
  for (auto& c : cases) {
    hash_clear();
    tt_age.store((uint8)c.tt_age);
    for (int i = 0; i < 4; i++)
      put(i, c.e[i].age || c.e[i].depth ? bucket0_key(i) : 0, c.e[i].age, c.e[i].depth);
    ST_POSITION pos = with_key(bucket0_key(10));
    hash_store(&pos, 5, 62, MOVE_NONE, BOUND_LOWER, 0);
    EXPECT_EQ(slot_of(pos.key), c.victim) << c.what;
    EXPECT_EQ(tt_stores.load(), 1u) << c.what;
  }
}

TEST_F(HashTable, EmptyBucketFillsInOrder) {
  ST_POSITION a = with_key(bucket0_key(0)), b = with_key(bucket0_key(1)),
              c = with_key(bucket0_key(2));
  hash_store(&a, 0, 500, MOVE_NONE, BOUND_LOWER, 0);
  hash_store(&b, 0, 500, MOVE_NONE, BOUND_LOWER, 0);
  hash_store(&c, 0, 500, MOVE_NONE, BOUND_LOWER, 0);
  EXPECT_EQ(slot_of(a.key), 0);
  EXPECT_EQ(slot_of(b.key), 1);
  EXPECT_EQ(slot_of(c.key), 2);
  EXPECT_EQ(tt_stores.load(), 3u);
}

TEST_F(HashTable, ClearAndNewSearch) {
  ST_POSITION pos = with_key(42);
  hash_store(&pos, 1, 62, MOVE_NONE, BOUND_EXACT, 0);
  hash_clear();
  ST_HASH_PROBE hit;
  EXPECT_FALSE(hash_probe(&pos, &hit));
  EXPECT_EQ(tt_stores.load(), 0u);
  for (int i = 0; i < 512; i++)
    for (auto& e : tt_table[i].entry) ASSERT_TRUE(e.key.load() == 0 && e.data.load() == 0);

  tt_age.store(254);
  tt_stores.store(10);
  hash_new_search();
  EXPECT_EQ(tt_age.load(), 255);
  EXPECT_EQ(tt_stores.load(), 0u);
  hash_new_search();
  EXPECT_EQ(tt_age.load(), 0);
}

TEST_F(HashTable, FillEstimate) {
  // Expected share of 4n entries hit by that many random stores, 1000 * (1 - (1 - 1/4n)^stores).
  struct {
    uint32_t mb;
    uint32_t stores;
    uint32_t fill;
  } cases[] = {
      {0, 0, 0},
      {0, 1, 0},
      {0, 5, 2},
      {0, 100, 47},
      {0, 1000, 386},
      {0, 2048, 632},
      {0, 4096, 864},
      {0, 8192, 981},
      {0, 20000, 999},
      {0, 100000, 1000},
      {0, 4000000000u, 1000},
      {4, 1000, 3},
      {4, 262144, 632},
      {4, 1000000, 977},
  };
  for (auto& c : cases) {
    hash_resize(c.mb);
    tt_stores.store(c.stores);
    EXPECT_EQ(hash_fill(), c.fill) << c.mb << " MB, " << c.stores << " stores";
  }
}

TEST(FillEstimate, ExtendedPrecisionKeepsTheLastThousandthOpen) {
  // 512 buckets, 85,000 stores: (1 - 1/2048)^85000 is about 9.4e-19, between
  // 2^-65 and 2^-54. The true share is just below 1000, so truncation gives
  // 999; in double precision 1 - 9.4e-19 rounds to 1 and the estimate reads
  // 1000, also where the code runs on the x87. A 64-bit significand keeps
  // the difference. The arguments are read at run time, so that the compiler
  // cannot fold the estimate in its own precision.
  volatile uint32_t buckets = 512, stores = 85000;
  EXPECT_EQ((fill_estimate<double>(buckets, stores)), 1000u);
  if (std::numeric_limits<long double>::digits >= 64) {
    EXPECT_EQ((fill_estimate<long double>(buckets, stores)), 999u);
  }
  // Far from the ends both precisions agree.
  volatile uint32_t big = 65536, quarter = 262144, few = 100, none = 0;
  EXPECT_EQ((fill_estimate<long double>(big, quarter)), 632u);
  EXPECT_EQ((fill_estimate<long double>(buckets, few)), 47u);
  EXPECT_EQ((fill_estimate<long double>(buckets, none)), 0u);
}

// Grants at most `allocation_limit` bytes.
size_t allocation_limit;
void* limited_allocate(size_t bytes) {
  return bytes <= allocation_limit ? platform_table_alloc(bytes) : nullptr;
}

TEST_F(HashTable, FallsBackToTheLargestTableThatCanBeAllocated) {
  tt_allocate = limited_allocate;
  allocation_limit = (3u << 20);  // 3 MB: 2 MB is the largest power of two that fits
  testing::internal::CaptureStdout();
  hash_resize(64);
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(tt_bucket_count, 32768u);
  EXPECT_EQ(out, "info string Hash of 64 MB not available, using 2048 KB\n");
  ST_POSITION pos = with_key(0x777);
  hash_store(&pos, 3, 62, MOVE_NONE, BOUND_EXACT, 0);
  ST_HASH_PROBE hit;
  EXPECT_TRUE(hash_probe(&pos, &hit));

  // Asking again for the same size keeps the smaller table and its contents, without a message.
  testing::internal::CaptureStdout();
  hash_resize(64);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(hash_probe(&pos, &hit));

  // Nothing at all: a small built-in table, still usable.
  allocation_limit = 0;
  testing::internal::CaptureStdout();
  hash_resize(16);
  std::fflush(stdout);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "info string Hash of 16 MB not available, using 32 KB\n");
  ASSERT_NE(tt_table, nullptr);
  EXPECT_EQ(tt_bucket_count, 512u);
  EXPECT_FALSE(hash_probe(&pos, &hit)) << "the built-in table starts empty";
  hash_store(&pos, 3, 62, MOVE_NONE, BOUND_EXACT, 0);
  EXPECT_TRUE(hash_probe(&pos, &hit));

  // A size that can be allocated again replaces it.
  tt_allocate = saved_allocate;
  hash_resize(4);
  EXPECT_EQ(tt_bucket_count, 65536u);

  // A table made ready ahead serves the resize that asks for its size, with
  // nothing to be had at that moment; the table in use is left alone meanwhile.
  hash_store(&pos, 3, 62, MOVE_NONE, BOUND_EXACT, 0);
  hash_prepare(8);
  EXPECT_EQ(tt_bucket_count, 65536u);
  EXPECT_TRUE(hash_probe(&pos, &hit));
  allocation_limit = 0;
  tt_allocate = limited_allocate;
  testing::internal::CaptureStdout();
  hash_resize(8);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(tt_bucket_count, 131072u);
  EXPECT_FALSE(hash_probe(&pos, &hit)) << "the new table starts empty";
}

TEST_F(HashTable, ClearEmptiesALargeTableWhateverItsUse) {
  // A large table with few entries is swapped for fresh memory, one written
  // all over is zeroed in place, and so is one whose fresh memory cannot be
  // had: each ends empty, at its size.
  struct {
    const char* what;
    uint32_t stores;
    bool no_memory;
  } cases[] = {
      {"a few entries", 100, false},
      {"written all over", 40000, false},
      {"a few entries, no memory to spare", 100, true},
  };
  hash_resize(8);  // 131,072 buckets in 2,048 pages
  uint64_t x = 0x2545f4914f6cdd1dull;
  for (const auto& c : cases) {
    ST_POSITION first = with_key(x);
    for (uint32_t i = 0; i < c.stores; i++) {
      ST_POSITION pos = with_key(x);
      hash_store(&pos, 5, 124, MOVE_NONE, BOUND_EXACT, 0);
      x = x * 6364136223846793005ull + 1442695040888963407ull;
    }
    hash_new_search();
    if (c.no_memory) {
      tt_allocate = limited_allocate;
      allocation_limit = 0;
    }
    hash_clear();
    tt_allocate = saved_allocate;
    ST_HASH_PROBE hit;
    EXPECT_FALSE(hash_probe(&first, &hit)) << c.what;
    EXPECT_EQ(tt_bucket_count, 131072u) << c.what;
    EXPECT_EQ(tt_stores.load(), 0u) << c.what;
    size_t used = 0;
    for (uint32_t b = 0; b < tt_bucket_count; b++)
      for (auto& e : tt_table[b].entry)
        used +=
            e.key.load() != 0 || e.data.load() != 0 || e.score.load() != 0 || e.depth.load() != 0;
    EXPECT_EQ(used, 0u) << c.what;
  }
}

// Run under the thread sanitizer this shows that all sharing goes through atomics.
TEST_F(HashTable, ConcurrentProbesAndStores) {
  std::vector<std::thread> threads;
  for (int t = 0; t < MAX_THREADS; t++)
    threads.emplace_back([t] {
      ST_POSITION pos;
      ST_HASH_PROBE hit;
      uint64_t x = 0x9e3779b97f4a7c15ull * (t + 1);
      for (int i = 0; i < 20000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        pos.key = x & 0xffff;  // few keys: many collisions in the same entries
        if (hash_probe(&pos, &hit)) {
          EXPECT_LE(hit.bound, 3u);
        }
        hash_store(&pos, (int32_t)(x >> 48), (int32_t)(x >> 40) & 1023, (T_MOVE)(x >> 20),
                   1 + (x & 1), 0);
      }
    });
  for (auto& th : threads) th.join();
}

}  // namespace

// The table keeps a mate's distance from the node: a score that mates k plies
// below a node at ply q is 30000 - q - k there, and is stored as 30000 - k.
// Tablebase wins score a mate in n moves 2n below 30000 at the probing ply.
TEST(HashMateDistance, ShiftsExactlyTheScoresThatEncodeAMate) {
  for (int q : {1, 5, 20, 62}) {
    for (int k : {1, 2, 40}) {  // over the board, k plies below the node
      EXPECT_EQ(30000 - k, score_to_table(30000 - q - k, q)) << q << " " << k;
      EXPECT_EQ(-(30000 - k), score_to_table(-(30000 - q - k), q)) << q << " " << k;
    }
    for (int n : {1, 127, 200, 262}) {  // tablebase: mate in n moves, mated in n
      EXPECT_EQ(30000 - 2 * n, score_to_table(30000 - 2 * n - q, q)) << q << " " << n;
      EXPECT_EQ(-30000 + 2 * n, score_to_table(-30000 + 2 * n + q, q)) << q << " " << n;
    }
    // Read back at other plies, the mate keeps its distance from the node.
    for (int r : {2, 9, 40}) {
      EXPECT_EQ(30000 - 3 - r, score_from_table(30000 - 3, r));
      EXPECT_EQ(-30000 + 3 + r, score_from_table(-30000 + 3, r));
      EXPECT_EQ(30000 - 524 - r, score_from_table(30000 - 524, r));
      EXPECT_EQ(-30000 + 524 + r, score_from_table(-30000 + 524, r));
    }
    // Outside the band: the window bounds, large scores below any mate, and
    // ordinary ones pass unchanged both ways.
    for (int32_t s : {30001, -30001, 29400, -29400, 29000, -29000, 20000, 256, 0, -1}) {
      EXPECT_EQ(s, score_to_table(s, q)) << s << " at ply " << q;
      EXPECT_EQ(s, score_from_table(s, q)) << s << " at ply " << q;
    }
  }
}

TEST_F(HashTable, PrunedNodeBoundReadsBackUnchangedAtAnotherPly) {
  // A node whose moves were all pruned stores -30001 as an upper bound.
  ST_POSITION pos = with_key(bucket0_key(0));
  hash_store(&pos, score_to_table(-INFINITE_SCORE, 12), 124, 0, BOUND_UPPER, 0);
  ST_HASH_PROBE hit;
  ASSERT_TRUE(hash_probe(&pos, &hit));
  for (int ply : {3, 12, 40}) EXPECT_EQ(-INFINITE_SCORE, score_from_table(hit.score, ply));
}
