// The three-man index functions against tables written by an independent
// writer: every position that can occur must land on a slot that holds a
// value, every slot with a value must be reached, and positions sharing a slot
// must be symmetry twins of each other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tb_test_board.h"

namespace {

// Compares the three-man index functions with stored tables of one signed byte per slot, first on
// single samples, then over every position in both directions. This reader returns the raw bytes;
// the stream-buffer iterator skips no whitespace, which formatted reading would drop. A file that
// cannot be opened yields an empty vector, so callers assert the size before they use an index.
std::vector<signed char> read_table(const std::string& file) {
  std::ifstream in(std::string(ZEMBA_TESTDATA_DIR) + "/tablebases/plain/" + file, std::ios::binary);
  return std::vector<signed char>(std::istreambuf_iterator<char>(in), {});
}

struct TbThreeMen : ::testing::Test {
  static void SetUpTestSuite() { init_index_tables(); }
};

// In the krk sample with slot 712, b2 is square 9 and the king on a1 takes one number below it, so
// the rook adds 8 to a block starting at 704.
TEST_F(TbThreeMen, SamplesOfTheIndependentFiles) {
  struct Sample {
    const char *table, *white, *black;
    int side;
    uint64_t slot;
    int byte;
  } samples[] = {
      {"kqk", "Ka1 Qb2", "Kf5", 0, 1333, 117}, {"kqk", "Ka1 Qb2", "Ke4", 1, 27231, -116},
      {"krk", "Ka1 Rb2", "Kc3", 0, 712, 111},  {"krk", "Ka1 Rb2", "Kc2", 1, 14702, -110},
      {"kpk", "Ka2 Pg2", "Kb5", 0, 11942, 99}, {"kpk", "Ka3 Pg2", "Ka5", 1, 33300, -98},
  };
  for (const Sample& s : samples) {
    TbMen men = TbMen::parse(s.white, s.black);
    const ST_TB_DESC& d = tb_desc[tb_id_of(s.table)];
    uint64_t index = d.index_fn[s.side](men.sq[0], men.sq[1], TB_NO_EP_SQUARE, 0);
    EXPECT_EQ(index, s.slot) << s.table << " " << s.white << " / " << s.black;
    std::vector<signed char> t = read_table(std::string(s.table) + (s.side ? ".nbb" : ".nbw"));
    ASSERT_EQ(t.size(), (size_t)d.length[s.side]);
    EXPECT_EQ(t[s.slot], s.byte);
  }
}

TEST_F(TbThreeMen, SlotsHeldExactlyByThePositionsThatCanOccur) {
  for (const char* table : {"kpk", "knk", "kbk", "krk", "kqk"}) {
    const ST_TB_DESC& d = tb_desc[tb_id_of(table)];
    const TbMaterial mat(table);
    const int symmetries = mat.pawns ? 2 : 8;
    for (int side = 0; side < 2; side++) {
      SCOPED_TRACE(std::string(table) + (side ? "_b" : "_w"));
      std::vector<signed char> t = read_table(std::string(table) + (side ? ".nbb" : ".nbw"));
      ASSERT_EQ(t.size(), (size_t)d.length[side]);
      // The canonical form of the first position seen on each slot.
      std::vector<int> owner(t.size(), -1);
      int faults = 0;
      // One counter covers all 4096 king pairs: the quotient is White's king, the remainder
      // Black's.
      for (int k = 0; k < 64 * 64; k++) {
        const int kings[2] = {k / 64, k % 64};
        tb_for_each_position(mat, side, kings, [&](const TbMen& men) {
          uint64_t index = d.index_fn[side](men.sq[0], men.sq[1], TB_NO_EP_SQUARE, 0);
          // The range test must come first, as it guards the read of t[index]; 127 marks a slot
          // without a value. The return ends only this position and keeps owner from being indexed
          // out of range.
          if (index >= t.size() || t[index] == 127) {
            if (faults++ < 5) ADD_FAILURE() << "no value at slot " << index;
            return;
          }
          // The smallest base-64 code over the symmetries is the same for all twins. Ka1 Rb2 Kc3
          // codes as (0*64 + 9)*64 + 18 = 594. The start value exceeds the largest code, 64^3 - 1.
          int canon = 1 << 30;
          for (int g = 0; g < symmetries; g++) {
            int code = (tb_board_symmetry((int)men.sq[0][15], g) * 64 +
                        tb_board_symmetry((int)men.sq[0][tb_first_slot(mat.men[0].type)], g)) *
                           64 +
                       tb_board_symmetry((int)men.sq[1][15], g);
            canon = std::min(canon, code);
          }
          if (owner[index] == -1)
            owner[index] = canon;
          else if (owner[index] != canon && faults++ < 5)
            ADD_FAILURE() << "two positions that are not twins share slot " << index;
        });
      }
      // The reverse direction: a slot with a value that still has owner -1 was never produced by
      // the index function.
      for (size_t i = 0; i < t.size(); i++)
        if (t[i] != 127 && owner[i] == -1 && faults++ < 5)
          ADD_FAILURE() << "slot " << i << " holds a value but no position reaches it";
      // Only the first five faults are reported in detail, but the count goes on.
      EXPECT_EQ(faults, 0);
    }
  }
}

}  // namespace
