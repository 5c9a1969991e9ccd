// The revision 12 program's further tablebase operations: material look-ups by
// name and by piece lists, registering one table side, closing the files,
// tables loaded into memory, and the probe counters.
#include "build_config.h"
#if defined(ZEMBA_REV12_EXTRAS)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "tablebase/nalimov.h"
#include "tablebase/tb_cache.h"
#include "tablebase/tb_extras.h"
#include "tablebase/tb_material.h"
#include "tablebase/tb_registry.h"
#include "tb_test_files.h"

namespace {

using namespace tb_files;

// Each test starts and ends with nothing in memory and no tables set up.
struct TbExtras : ::testing::Test {
  void SetUp() override { forget_memory(); }
  void TearDown() override {
    forget_memory();
    Scratch none;
    nalimov.init(none.path.c_str(), 1);
  }
  void forget_memory() {
    for (int id = 0; id <= TB_TABLE_COUNT; id++)
      for (int side = 0; side < 2; side++) {
        if (tb_desc[id].memory_table[side] && owned[id][side])
          std::free((void*)tb_desc[id].memory_table[side]);
        tb_desc[id].memory_table[side] = nullptr;
        tb_desc[id].memory_bytes[side] = 0;
        owned[id][side] = false;
      }
  }
  bool load(int id, int side, uint8_t* buffer = nullptr) {
    bool ok = load_table_into_memory(id, side, buffer);
    if (ok && !buffer) owned[id][side] = true;
    return ok;
  }
  bool owned[TB_TABLE_COUNT + 1][2] = {};
};

TEST_F(TbExtras, MaterialLookUps) {
  Scratch s;
  for (const char* name : {"kqkr", "kbnk"}) {
    const int id = table_id(name);
    ASSERT_NE(id, 0) << name;
    write_sparse(s.path + "/" + name + ".nbw", tb_desc[id].length[0]);
  }
  copy_table("plain", "kqk.nbw", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 4);
  const int kqkr = table_id("kqkr"), kbnk = table_id("kbnk"), kqk = table_id("kqk");

  // Counts: white p n b r q, then black's.
  const int32_t qr[TB_MATERIAL_LEVELS] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int32_t rq[TB_MATERIAL_LEVELS] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(find_material(qr), kqkr);
  EXPECT_EQ(find_material(rq), -kqkr);
  struct Case {
    const char* name;
    int32_t id;
  };
  const Case names[] = {
      {"kqkr", kqkr}, {"krkq", -kqkr}, {"kbnk", kbnk}, {"knbk", kbnk}, {"kqk", kqk},
      {"kkq", -kqk},  {"kqkp", 0},     {"kk", 0},      {"k", 0},       {"", 0},
  };
  for (const Case& c : names) EXPECT_EQ(find_material_by_name(c.name), c.id) << c.name;
  // Any letter but n b r q counts as a pawn: kxkp is kpkp.
  EXPECT_EQ(find_material_by_name("kxkp"), find_material_by_name("kpkp"));

  const int q[] = {5}, r[] = {4}, bn[] = {3, 2}, odd[] = {0, 6, 5, 7, -1, 100};
  EXPECT_EQ(find_material_from_types(q, r, 1, 1), find_material_by_name("kqkr"));
  EXPECT_EQ(find_material_from_types(r, q, 1, 1), -kqkr);
  EXPECT_EQ(find_material_from_types(bn, nullptr, 2, 0), kbnk);
  EXPECT_EQ(find_material_from_types(odd, r, 6, 1), kqkr);  // kings and strays skipped
  EXPECT_EQ(find_material_from_types(nullptr, nullptr, 0, 0), 0);
}

TEST_F(TbExtras, RegisterOneSideAndCloseTheFiles) {
  Scratch s;
  copy_table("plain", "kqk.nbw", s.path);
  const int kqk = table_id("kqk");
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 3);
  ASSERT_NE(tablebase_value(kqk, 0, 1333), TB_NO_VALUE);  // opens the file
  EXPECT_NE(tb_desc[kqk].file[0][0], nullptr);
  close_tablebases();
  EXPECT_EQ(tb_desc[kqk].file[0][0], nullptr);

  Scratch other;
  copy_table("plain", "krk.nbb", other.path);
  const int krk = table_id("krk");
  EXPECT_FALSE(register_table_side(other.path.c_str(), krk, 0));
  EXPECT_TRUE(register_table_side(other.path.c_str(), krk, 1));
  EXPECT_EQ(registered(krk, 1), other.path + "/krk.nbb");
  EXPECT_EQ(registered(krk, 0), "");
}

TEST_F(TbExtras, PlainTablesLoadIntoMemory) {
  Scratch s;
  for (const char* f : {"kqk.nbw", "kqk.nbb", "krk.nbw"}) copy_table("plain", f, s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 3);
  const int kqk = table_id("kqk"), krk = table_id("krk");
  // Samples of the test data: kqk.nbw slot 1333 holds 117 (mate in 10), kqk.nbb slot 27231 -116.
  ASSERT_TRUE(load(kqk, 0));
  EXPECT_EQ(tb_desc[kqk].memory_bytes[0], tb_desc[kqk].length[0]);
  ASSERT_EQ(unlink((s.path + "/kqk.nbw").c_str()), 0);
  EXPECT_EQ(tablebase_value(kqk, 0, 1333), 117 + 32640);  // read from memory
  EXPECT_EQ(tablebase_value(kqk, 0, tb_desc[kqk].length[0]), TB_NO_VALUE);
  EXPECT_TRUE(load(kqk, 0));  // loaded already: true with the file gone

  // The caller's buffer holds the table.
  const Bytes file = read_file(s.path + "/kqk.nbb");
  Bytes buffer(file.size(), 0xAA);
  ASSERT_TRUE(load(kqk, 1, buffer.data()));
  EXPECT_EQ(tb_desc[kqk].memory_table[1], buffer.data());
  EXPECT_EQ(buffer, file);
  EXPECT_EQ(tablebase_value(kqk, 1, 27231), -116 - 32640);

  EXPECT_FALSE(load(krk, 1));  // no file for that side
  EXPECT_EQ(tb_desc[krk].memory_table[1], nullptr);
}

TEST_F(TbExtras, CompressedSidesAreNotLoaded) {
  // Read as a plain table, the compressed file would come short and end the
  // program: a refusal shows that nothing was read.
  Scratch s;
  copy_table("compressed", "kqk.nbw.emd", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 3);
  const int kqk = table_id("kqk");
  EXPECT_FALSE(load(kqk, 0));
  EXPECT_EQ(tb_desc[kqk].memory_table[0], nullptr);
  EXPECT_EQ(tablebase_value(kqk, 0, 1333), 117 + 32640);  // through the cache
}

// Two bytes a position, low byte first, the high byte signed. (Every 16-bit
// table is too large to load, so the test shortens one's length.)
TEST_F(TbExtras, SixteenBitTableInMemory) {
  int id = 0;
  for (int i = 1; i <= TB_TABLE_COUNT && !id; i++)
    if ((tb_desc[i].flags & TB_FLAG_16BIT) && !(tb_desc[i].flags & TB_FLAG_SYMMETRIC)) id = i;
  ASSERT_NE(id, 0);
  const tb_index_t length = tb_desc[id].length[0];
  Scratch s;
  Bytes table(2 * 8, 0);
  const uint8_t pairs[][2] = {{0xFE, 0x7F}, {0x02, 0x80}, {0x00, 0x00}, {0x34, 0x12}};
  const int32_t want[] = {32766, -32766, 0, 0x1234};
  for (int i = 0; i < 4; i++) table[2 * i] = pairs[i][0], table[2 * i + 1] = pairs[i][1];
  write_file(s.path + "/" + tb_desc[id].name + ".nbw", table);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 6);
  tb_desc[id].length[0] = 8;
  const bool loaded = load(id, 0);
  tb_desc[id].length[0] = length;
  ASSERT_TRUE(loaded);
  for (int i = 0; i < 4; i++) EXPECT_EQ(tablebase_value(id, 0, i), want[i]) << i;
  EXPECT_EQ(tablebase_value(id, 0, 8), TB_NO_VALUE);
}

TEST_F(TbExtras, ShortReadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Scratch s;
  copy_table("plain", "kqk.nbw", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 3);
  ASSERT_EQ(truncate((s.path + "/kqk.nbw").c_str(), 100), 0);
  const int kqk = table_id("kqk");
  // The message goes to standard output; the child sends it where the death test looks.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_table_into_memory(kqk, 0, nullptr);
      },
      ::testing::ExitedWithCode(1), "\\*\\*\\* Error .*/kqk.nbw lectura");
}

TEST_F(TbExtras, SideLargerThanTheAddressSpaceEndsTheProgram) {
  // krnknn, white to move: 2,723,107,830 positions of two bytes. The message
  // gives the whole byte count, not the count cut to 32 bits.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Scratch s;
  write_file(s.path + "/krnknn.nbw", Bytes(16, 0));  // sizes of 16-bit files are not checked
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 6);
  const int krnknn = table_id("krnknn");
  ASSERT_EQ((uint64_t)tb_desc[krnknn].length[0], 2723107830u);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_table_into_memory(krnknn, 0, nullptr);
      },
      ::testing::ExitedWithCode(1), "\\*\\*\\* No se pueden reservar 5446215660 bytes de memoria\n$");
}

TEST_F(TbExtras, ResetCounters) {
  nalimov.probes = 5;
  nalimov.hits = 3;
  nalimov.reset_counters();
  EXPECT_EQ(nalimov.probes.load(), 0u);
  EXPECT_EQ(nalimov.hits.load(), 0u);
}

}  // namespace
#endif
