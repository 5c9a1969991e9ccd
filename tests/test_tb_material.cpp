// Material tree: ids stored from the descriptor table and found from counts.
#include <gtest/gtest.h>

#include "tablebase/tb_desc.h"
#include "tablebase/tb_material.h"

namespace {

struct TbMaterial : ::testing::Test {
  static void SetUpTestSuite() {
    build_material_tree();
    for (int id = 1; id <= TB_TABLE_COUNT; id++) ASSERT_TRUE(register_material(tb_desc[id]));
  }
  // Counts in tree order from "white letters" and "black letters".
  static int find(const char* white, const char* black) {
    int32_t c[10] = {};
    const char* order = "pnbrq";
    for (int side = 0; side < 2; side++)
      for (const char* p = side ? black : white; *p; p++)
        c[5 * side + (int)(strchr(order, *p) - order)]++;
    return find_material(c);
  }
};

TEST_F(TbMaterial, EveryTableFoundFromItsCounts) {
  for (int id = 1; id <= TB_TABLE_COUNT; id++) {
    std::string name = tb_desc[id].name;
    size_t k2 = name.find('k', 1);
    std::string white = name.substr(1, k2 - 1), black = name.substr(k2 + 1);
    bool sym = tb_desc[id].flags & TB_FLAG_SYMMETRIC;
    if (name == "kpkp") {
      // Not symmetric, so its exchanged id overwrites its own: every probe
      // takes the exchanged path.
      EXPECT_EQ(find("p", "p"), -id);
      continue;
    }
    EXPECT_EQ(find(white.c_str(), black.c_str()), id) << name;
    if (!sym) {
      EXPECT_EQ(find(black.c_str(), white.c_str()), -id) << name;
    }
    EXPECT_EQ(sym, white == black) << name;
  }
}

TEST_F(TbMaterial, EdgeCases) {
  EXPECT_EQ(find("p", ""), 1);
  EXPECT_EQ(find("", "p"), -1);
  EXPECT_EQ(find("n", "n"), 8);
  EXPECT_EQ(find("qqq", ""), 145);
  EXPECT_EQ(find("", "qqq"), -145);
  EXPECT_EQ(find("", ""), 0);
  EXPECT_EQ(find("pppp", ""), 0);   // a leaf no table fills
  EXPECT_EQ(find("ppp", "pp"), 0);  // five pieces
  EXPECT_EQ(find("nn", "rrr"), 0);  // fails on the black rook level
  EXPECT_EQ(find("qqqq", "q"), 0);
  int32_t too_many[10] = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(find_material(too_many), 0);
  if (TB_TABLE_COUNT == 440) {
    EXPECT_EQ(find("qp", "q"), 90);
    EXPECT_EQ(find("q", "qp"), -90);
    EXPECT_EQ(find("qqp", "q"), 440);
    EXPECT_EQ(find("bn", "bn"), 180);
  } else {
    EXPECT_EQ(find("pp", "pp"), 0);  // no six-man table with pawns here
    EXPECT_EQ(find("qqq", "q"), 243);
  }
}

TEST(TbMaterialNames, ParseTableName) {
  int32_t c[10];
  parse_table_name("kqrkr", c);
  const int32_t want[10] = {0, 0, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 10; i++) EXPECT_EQ(c[i], want[i]) << i;
  parse_table_name("kbnnkp", c);
  const int32_t want2[10] = {0, 2, 1, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 10; i++) EXPECT_EQ(c[i], want2[i]) << i;
}

}  // namespace
