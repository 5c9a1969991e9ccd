// The descriptor table: names, flags and lengths of the known tables.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tablebase/tb_desc.h"

namespace {

// Id lists of the full table list, written as runs.
std::set<int> ids(const std::string& runs) {
  std::set<int> out;
  std::stringstream in(runs);
  std::string tok;
  // Literals written on adjacent source lines join into one string, so each list line but the last
  // must end in a comma: without it "250," and "255" would fuse into 250255.
  while (std::getline(in, tok, ',')) {
    size_t dash = tok.find('-');
    // stoi stops at the first non-digit, so "179-185" gives a = 179, and the text after the dash
    // gives b = 185. Both ends are included, and a single id is a run of one.
    int a = std::stoi(tok), b = dash == std::string::npos ? a : std::stoi(tok.substr(dash + 1));
    for (int i = a; i <= b; i++) out.insert(i);
  }
  return out;
}

const std::set<int> kSymmetric = ids("8,11,15,20,146,150,160,179-185,201,203,209,222,245");
const std::set<int> k16Bit = ids(
    "151-153,163,186,201-202,204-208,210-211,214,216-221,223-225,227-228,231-232,235,243-246,250,"
    "255,260,346-347,350-351,353,356-357,359,362,366-367,369,414-416,426-427,429-439");
const std::set<int> kSplit = ids(
    "186-187,190-191,193-194,202-203,205-212,214-230,232-260,262-265,343,347-348,350-354,356-364,"
    "366-379,382-395,397-410,412-425,427-440");

TEST(TbDesc, FlagsOfTheFullList) {
  // The sizes catch a slip in the lists themselves, as a repeated id collapses in the set. Here
  // twelve single ids and the seven of 179-185 make 19.
  EXPECT_EQ(kSymmetric.size(), 19u);
  EXPECT_EQ(k16Bit.size(), 64u);
  EXPECT_EQ(kSplit.size(), 153u);
  // Starts at 1 because kk, id 0, carries the symmetric flag but is not in kSymmetric.
  for (int id = 1; id <= TB_FULL_LIST_COUNT; id++) {
    uint32_t want = 0;
    if (kSymmetric.count(id)) want |= TB_FLAG_SYMMETRIC;
    if (k16Bit.count(id)) want |= TB_FLAG_16BIT;
    if (kSplit.count(id)) want |= TB_FLAG_SPLIT;
    // The whole flag word is compared, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ(tb_table_list[id].flags, want) << id;
  }
}

TEST(TbDesc, EntriesOfThisBuild) {
  EXPECT_EQ(std::string(tb_desc[0].name), "kk");
  EXPECT_EQ(tb_desc[0].flags, TB_FLAG_SYMMETRIC);
  EXPECT_EQ(tb_desc[0].length[0], 0u);
  int max_extents = 0;
  for (int id = 0; id <= TB_TABLE_COUNT; id++) {
    const ST_TB_DESC& d = tb_desc[id];
    // A build's ids can differ from the full list's: with 32-bit indices knnnkn is 180 here but
    // 266 there.
    const tb_table_data& t = tb_table_list[tb_full_id(id)];
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(std::string(d.name), t.name);
    EXPECT_EQ(d.flags, t.flags);
    for (int side = 0; side < 2; side++) {
      EXPECT_EQ((uint64_t)d.length[side], t.length[side]) << id;
      EXPECT_EQ(d.index_fn[side] != nullptr, id > 0) << id;
      if (d.flags & TB_FLAG_SPLIT) {
        int w = d.flags & TB_FLAG_16BIT ? 2 : 1;
        // Counts extents of 2^31 bytes. White's side of krbknp has 17652988800 positions of two
        // bytes; shifted right by 31 that gives 16, plus one makes 17.
        max_extents = std::max(max_extents, (int)((t.length[side] * w) >> 31) + 1);
      }
    }
  }
  // The 32-bit build keeps lengths below 2^32, hence at most four extents, so 17 holds for the
  // full list only.
  if (TB_TABLE_COUNT == 440) {
    EXPECT_EQ(max_extents, 17);
  }
}

TEST(TbDesc, NamesAndTellingLengths) {
  struct Row {
    int id;
    const char* name;
    // Positions with white and with black to move. Equal lengths do not imply the symmetric flag:
    // kpkp has them and is not in kSymmetric.
    uint64_t w, b;
  } rows[] = {
      {1, "kpk", 81664, 84012},
      {2, "knk", 26282, 28644},
      {4, "krk", 27030, 28644},
      {5, "kqk", 25629, 28644},
      {6, "kpkp", 3863492, 3863492},
      {20, "kqkq", 1563735, 1563735},
      {23, "knnk", 735304, 873642},
      {25, "kbnk", 1550620, 1747284},
      {35, "kqqk", 698739, 873642},
      {36, "kppkp", 84219361, 89391280},
      {110, "kqqkq", 41944320, 46912050},
      {111, "kpppk", 26061704, 28388716},
      {145, "kqqqk", 12479974, 17472840},
      {146, "knnknn", 1301488080, 1301488080},
      {180, "kbnkbn", 5489194800, 5489194800},
      {200, "kqrkqb", 5312269140, 5354274780},
      {201, "kppkpp", 1917741812, 1917741812},
      {228, "krbknp", 17652988800, 16455976740},
      {265, "kqqkqp", 7739363232, 8024443626},
      {266, "knnnkn", 795687393, 945889180},
      {329, "kqqqkq", 736854363, 922603650},
      {330, "krbnkn", 5356454122, 5675335080},
      {345, "kqrbkq", 5224919581, 5535621900},
      {346, "kpppkp", 1196695343, 1348100424},
      {440, "kqqpkq", 7297961576, 8514011520},
  };
  for (const Row& r : rows) {
    // Rows use full-list ids, so they hold whichever tables the build includes.
    const tb_table_data& t = tb_table_list[r.id];
    EXPECT_EQ(std::string(t.name), r.name) << r.id;
    EXPECT_EQ(t.length[0], r.w) << r.id;
    EXPECT_EQ(t.length[1], r.b) << r.id;
  }
}

#if defined(ZEMBA_REV12_EXTRAS)
TEST(TbDesc, IndexFunctionOfATableSide) {
  // Entry 0 has no index functions, so the ids start at 1.
  for (int id = 1; id <= TB_TABLE_COUNT; id++)
    for (int side = 0; side < 2; side++)
      EXPECT_EQ(tb_index_function(id, side), tb_desc[id].index_fn[side]) << id;
  // knkn is symmetric: black to move is its own function, not white's.
  EXPECT_NE(tb_index_function(8, 1), tb_index_function(8, 0));
}
#endif

TEST(TbDesc, BuildListIsRunsOfTheFullList) {
  if (build::tb_index_32) {
    // ASSERT stops here on a wrong count, before the fixed ids below index the table.
    ASSERT_EQ(TB_TABLE_COUNT, 243);
    EXPECT_EQ(std::string(tb_desc[179].name), "kqqkqq");
    EXPECT_EQ(std::string(tb_desc[180].name), "knnnkn");
    EXPECT_EQ(std::string(tb_desc[243].name), "kqqqkq");
    // An index must fit 32 bits: kbnkbn, with 5489194800 positions, exceeds 4294967296 and is left
    // out, so knnnkn follows kqqkqq.
    for (int id = 1; id <= TB_TABLE_COUNT; id++)
      for (int side = 0; side < 2; side++)
        EXPECT_LT(tb_table_list[tb_full_id(id)].length[side], 1ull << 32) << id;
  } else {
    ASSERT_EQ(TB_TABLE_COUNT, 440);
    // With every table present, build ids and full-list ids coincide.
    for (int id = 0; id <= TB_TABLE_COUNT; id++) EXPECT_EQ(tb_full_id(id), id);
  }
}

}  // namespace
