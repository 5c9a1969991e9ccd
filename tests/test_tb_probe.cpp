// The probe: the men count, the colour exchange, the score of a table value
// and the counters, on the test tables and on tables filled on the spot.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "tablebase/nalimov.h"
#include "tb_test_files.h"
#include "test_support.h"

namespace {

using namespace tb_files;

struct Probe {
  bool found = false;
  int score = 0;
};
Probe probe_fen(const char* fen, int ply) {
  bool ok = false;
  setup_fen(fen, &ok);
  EXPECT_TRUE(ok) << fen;
  Probe p;
  p.score = 12345;
  p.found = nalimov.probe(&current_position, ply, &p.score);
  if (!p.found) {
    EXPECT_EQ(p.score, 12345) << "a failed probe leaves the score alone";
  }
  return p;
}

TEST(TbProbe, ScoreOfTableValues) {
  struct Case {
    int32_t value;
    int ply;
    int score;
  } cases[] = {
      {32766, 5, 29993},    // mate in 1 at ply 5: one below the mate over the board (29994)
      {-32766, 5, -29995},  // mated at once: as the search scores it
      {0, 5, 0},
      {32767 - 10, 0, 29980},   // mate in 10 from the root
      {10 - 32766, 1, -29979},  // mated in 10 at ply 1
      {32640, 0, 30000 - 254},  // mate in 127
  };
  for (const Case& c : cases) EXPECT_EQ(tb_score_from_value(c.value, c.ply), c.score) << c.value;
}

// Values a damaged 16-bit file can hold give no score: mates longer than any
// table holds, and the codes beyond "mated at once".
TEST(TbProbe, ValuesWithoutAScore) {
  struct Case {
    int32_t value;
    bool scored;
  } cases[] = {
      {0, true},
      {32766, true},
      {32767 - LONGEST_TABLE_MATE, true},
      {-32766, true},
      {LONGEST_TABLE_MATE - 32766, true},
      {32767, false},
      {1, false},
      {32766 - LONGEST_TABLE_MATE, false},
      {-1, false},
      {-32767, false},
      {-32768, false},
      {LONGEST_TABLE_MATE + 1 - 32766, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb_value_has_score(c.value), c.scored) << c.value;
    if (c.scored) {
      for (int ply = 0; ply < MAX_PLY; ply++) {
        const int score = tb_score_from_value(c.value, ply);
        EXPECT_TRUE(score == 0 || is_mate_distance(score)) << c.value << " at ply " << ply;
      }
    }
  }
}

TEST(TbProbe, TablesFilledWithOneByte) {
  // Every kqk position with white to move stores the same byte.
  struct Case {
    int8_t byte;
    bool found;
    int score;
  } cases[] = {{126, true, 29993}, {-126, true, -29995}, {0, true, 0}, {127, false, 0}};
  const int kqk = table_id("kqk");
  for (const Case& c : cases) {
    Scratch s;
    write_file(s.path + "/kqk.nbw", Bytes(tb_desc[kqk].length[0], (uint8_t)c.byte));
    ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 3);
    const uint64_t probes = nalimov.probes, hits = nalimov.hits;
    Probe p = probe_fen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 5);
    EXPECT_EQ(p.found, c.found) << (int)c.byte;
    if (c.found) {
      EXPECT_EQ(p.score, c.score) << (int)c.byte;
    }
    EXPECT_EQ(nalimov.probes, probes + 1);
    EXPECT_EQ(nalimov.hits, hits + (c.found ? 1 : 0));
    // Black to move has no file.
    EXPECT_FALSE(probe_fen("8/8/8/5k2/8/8/1Q6/K7 b - - 0 1", 5).found);
  }
}

TEST(TbProbe, MenCountKeepsLargerPositionsAway) {
  Scratch s;
  write_sparse(s.path + "/kqqqk.nbw", tb_desc[table_id("kqqqk")].length[0]);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 5);
  const uint64_t probes = nalimov.probes;
  EXPECT_FALSE(probe_fen("k7/8/8/8/8/8/r7/KQQQ4 w - - 0 1", 0).found);  // six men
  EXPECT_EQ(nalimov.probes, probes);
  EXPECT_FALSE(probe_fen("k7/8/8/8/8/8/r7/KQQ5 w - - 0 1", 0).found);  // five, no file
  EXPECT_EQ(nalimov.probes, probes + 1);
  EXPECT_TRUE(probe_fen("k7/8/8/8/8/8/8/KQQQ4 b - - 0 1", 0).found == false);  // no black file
  EXPECT_TRUE(probe_fen("k7/8/8/8/8/8/8/KQQQ4 w - - 0 1", 0).found);           // the sparse draw
}

TEST(TbProbe, ColoursExchanged) {
  // A black rook against the bare white king is krk with the colours exchanged:
  // the same mate in 16 as its twin with the colours as the table has them.
  Scratch s;
  copy_table("plain", "krk.nbw", s.path);
  copy_table("plain", "krk.nbb", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  for (const char* fen : {"8/8/8/8/8/2k5/1R6/K7 w - - 0 1", "k7/1r6/2K5/8/8/8/8/8 b - - 0 1"}) {
    Probe p = probe_fen(fen, 0);
    EXPECT_TRUE(p.found) << fen;
    EXPECT_EQ(p.score, 30000 - 2 * 16) << fen;
  }
  for (const char* fen : {"8/8/8/8/8/8/1Rk5/K7 b - - 0 1", "k7/1rK5/8/8/8/8/8/8 w - - 0 1"}) {
    Probe p = probe_fen(fen, 2);
    EXPECT_TRUE(p.found) << fen;
    EXPECT_EQ(p.score, -30000 + 2 * 16 + 2) << fen;
  }
}

TEST(TbProbe, OnlyWhileTablesAreSetUp) {
  Scratch empty, s;
  copy_table("compressed", "kqk.nbw.emd", s.path);
  const char* fen = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1";
  EXPECT_EQ(nalimov.init(empty.path.c_str(), 4), 0);
  EXPECT_EQ(nalimov.max_men, 0);
  EXPECT_FALSE(probe_fen(fen, 0).found);
  EXPECT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  EXPECT_EQ(probe_fen(fen, 0).score, 30000 - 2 * 10);
  // No path keeps the last one.
  EXPECT_EQ(nalimov.init(nullptr, 4), 3);
  EXPECT_TRUE(probe_fen(fen, 0).found);
}

}  // namespace
