// The block cache and the value of a table entry: the byte and 16-bit value
// mappings, split extents, eviction, failed reads and eight threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "core/position.h"
#include "tablebase/nalimov.h"
#include "tablebase/tb_cache.h"
#include "tablebase/tb_registry.h"
#include "tb_emd_writer.h"
#include "tb_test_files.h"
#include "test_support.h"

namespace {

using namespace tb_files;

// The value a stored byte stands for, written out from the value encoding:
// 1..126 mate in 127 - b, -1..-126 mated in b + 126, 0 a draw, 127 none,
// -127 mated in 126, -128 mate in 127.
int32_t expected_value(int8_t b) {
  if (b == 127) return TB_NO_VALUE;
  if (b == -128) return 32767 - 127;
  if (b == -127) return -32766 + 126;
  if (b > 0) return 32767 - (127 - b);
  if (b < 0) return -32766 + (b + 126);
  return 0;
}

// Table bytes that vary from block to block and compress: runs of 32.
Bytes patterned(uint64_t length, uint32_t seed) {
  Bytes b((size_t)length);
  for (uint64_t i = 0; i < length; i++)
    b[(size_t)i] = (uint8_t)((((i >> 5) + seed) * 37) % 251 - 125);
  return b;
}

// Plain kbnk (white to move, 190 blocks) and compressed krnk (black to move,
// 214 blocks) in `dir`, set up with a cache of 1 MB: 126 entries.
struct TwoBigTables {
  const int kbnk = table_id("kbnk");
  const int krnk = table_id("krnk");
  Bytes plain, packed;
  TwoBigTables(const std::string& dir, uint32_t seed)
      : plain(patterned(tb_desc[kbnk].length[0], seed)),
        packed(patterned(tb_desc[krnk].length[1], seed + 1)) {
    write_file(dir + "/kbnk.nbw", plain);
    write_file(dir + "/krnk.nbb.emd", emd_writer::write(emd_writer::compress(packed)));
  }
  bool plain_right(uint64_t i) const {
    return tablebase_value(kbnk, 0, i) == expected_value((int8_t)plain[i]);
  }
  bool packed_right(uint64_t i) const {
    return tablebase_value(krnk, 1, i) == expected_value((int8_t)packed[i]);
  }
};

TEST(TbCache, ByteValues) {
  const int KQK = table_id("kqk");
  Scratch s;
  Bytes table(tb_desc[KQK].length[0], 0);
  const int8_t stored[] = {0, 1, 60, 126, 127, -1, -60, -126, -127, -128};
  for (size_t i = 0; i < sizeof stored; i++) table[i * 1000] = (uint8_t)stored[i];
  write_file(s.path + "/kqk.nbw", table);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  const int32_t want[] = {0,      32641,  32700,  32766,  TB_NO_VALUE,
                          -32641, -32700, -32766, -32640, 32640};
  for (size_t i = 0; i < sizeof stored; i++) {
    EXPECT_EQ(tablebase_value(KQK, 0, i * 1000), want[i]) << "byte " << (int)stored[i];
    EXPECT_EQ(want[i], expected_value(stored[i]));
  }
  // No file for black to move, and no index at or past the table's length.
  EXPECT_EQ(tablebase_value(KQK, 1, 0), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KQK, 1), 0);
  EXPECT_EQ(tablebase_value(KQK, 0, tb_desc[KQK].length[0]), TB_NO_VALUE);
  EXPECT_EQ(tablebase_value(KQK, 0, ~(uint64_t)0), TB_NO_VALUE);
}

TEST(TbCache, SixteenBitValues) {
  int id = 0;
  for (int i = 1; i <= TB_TABLE_COUNT && !id; i++)
    if ((tb_desc[i].flags & TB_FLAG_16BIT) && !(tb_desc[i].flags & TB_FLAG_SPLIT)) id = i;
  ASSERT_NE(id, 0);
  Scratch s;
  Bytes table(2 * 8192, 0);
  const uint8_t pairs[][2] = {{0xFE, 0x7F}, {0x02, 0x80}, {0x00, 0x00}, {0xFF, 0x7F}, {0x34, 0x12}};
  const int32_t want[] = {32766, -32766, 0, TB_NO_VALUE, 0x1234};
  for (int i = 0; i < 5; i++) {
    table[(size_t)(4096 + i) * 2] = pairs[i][0];  // block 1
    table[(size_t)(4096 + i) * 2 + 1] = pairs[i][1];
  }
  write_file(s.path + "/" + tb_desc[id].name + ".nbw", table);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 6);
  for (int i = 0; i < 5; i++) EXPECT_EQ(tablebase_value(id, 0, 4096 + i), want[i]) << i;
  // The file holds two blocks of a much longer table: the third cannot be read.
  EXPECT_EQ(tablebase_value(id, 0, 2 * 4096), TB_NO_VALUE);
}

TEST(TbCache, KppkpPatch) {
  const int id = table_id("kppkp");
  Scratch s;
  write_sparse(s.path + "/kppkp.nbw", tb_desc[id].length[0]);
  write_sparse(s.path + "/kppkp.nbb", tb_desc[id].length[1]);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 5);
  EXPECT_EQ(tablebase_value(id, 0, 0x3637648), 0);  // white to move reads the file
  EXPECT_EQ(tablebase_value(id, 1, 0x3637649), 0);
  // The patched entries are not read at all: they answer with the file gone.
  ASSERT_EQ(unlink((s.path + "/kppkp.nbb").c_str()), 0);
  for (uint64_t index :
       {0x362BC7Cu, 0x362DE44u, 0x3637648u, 0x3639810u, 0x38D4F29u, 0x40A2CABu, 0x43C778Cu})
    EXPECT_EQ(tablebase_value(id, 1, index), -32639) << index;
}

TEST(TbCache, SplitTableReadsExtentOneFromItsStart) {
  if (build::tb_index_32)
    GTEST_SKIP() << "the 32-bit tables of the revision 12 program are never split";
  int id = 0;
  for (int i = 1; i <= TB_TABLE_COUNT && !id; i++)
    if ((tb_desc[i].flags & TB_FLAG_SPLIT) && !(tb_desc[i].flags & TB_FLAG_16BIT) &&
        tb_extent_count(i, 0) >= 2)
      id = i;
  ASSERT_NE(id, 0);
  Scratch s;
  const std::string base = s.path + "/" + tb_desc[id].name;
  Bytes first(8192, 0), second(8192, 0);
  first[0] = 5;
  second[0] = 42;
  second[100] = (uint8_t)-3;
  write_file(base + ".0.nbw", first);
  write_file(base + ".1.nbw", second);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 6);
  const uint64_t extent1 = (uint64_t)1 << 31;  // block 2^18
  EXPECT_EQ(tablebase_value(id, 0, 0), 5 + 32640);
  EXPECT_EQ(tablebase_value(id, 0, extent1), 42 + 32640);
  EXPECT_EQ(tablebase_value(id, 0, extent1 + 100), -3 - 32640);
}

TEST(TbCache, EntryCounts) {
  const int KQK = table_id("kqk");
  Scratch s;
  copy_table("plain", "kqk.nbw", s.path);
  // n = B / 8284, or B / 8260 in the 32-bit programs.
  const bool small = build::tb_cache_entry_bytes == 8260;
  for (auto [mb, n] :
       {std::pair<int, size_t>{1, 126}, {4, small ? 507 : 506}, {128, small ? 16249 : 16202}}) {
    ASSERT_EQ(nalimov.init(s.path.c_str(), mb), 3);
    EXPECT_EQ(tb_cache_entry_count(), n) << mb << " MB";
  }
  // No table: no cache.
  Scratch empty;
  EXPECT_EQ(nalimov.init(empty.path.c_str(), 4), 0);
  EXPECT_EQ(tb_cache_entry_count(), 0u);
  EXPECT_EQ(tablebase_value(KQK, 0, 0), TB_NO_VALUE);
}

TEST(TbCache, ValuesReadBackAfterEviction) {
  // Both tables through 126 entries, in several orders: every value comes back right.
  Scratch s;
  TwoBigTables t(s.path, 1);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 4);
  ASSERT_EQ(tb_cache_entry_count(), 126u);
  std::mt19937 rng(3);
  for (int k = 0; k < 9000; k++) {
    uint64_t i = rng() % t.plain.size(), j = rng() % t.packed.size();
    ASSERT_TRUE(t.plain_right(i)) << i;
    ASSERT_TRUE(t.packed_right(j)) << j;
  }
  // Sweeps up and down through every block.
  for (uint64_t i = 0; i < t.plain.size(); i += 4099) ASSERT_TRUE(t.plain_right(i)) << i;
  for (uint64_t k = 0; k < t.plain.size(); k += 4099)
    ASSERT_TRUE(t.plain_right(t.plain.size() - 1 - k)) << k;
}

TEST(TbCache, FailedReadsDropTheExtent) {
  const int KQK = table_id("kqk");
  const int KRK = table_id("krk");
  Scratch s;
  copy_table("plain", "krk.nbw", s.path);
  copy_table("plain", "krk.nbb", s.path);
  // A compressed kqk whose second block is damaged.
  const Bytes kqk = read_file(data_dir("plain") + "/kqk.nbw");
  const Bytes krk = read_file(data_dir("plain") + "/krk.nbw");
  emd_writer::File f = emd_writer::compress(kqk);
  f.blocks[1].tokens.insert(f.blocks[1].tokens.begin(), emd_writer::match(23, 40));
  f.blocks[1].bytes.clear();  // keep it coded
  write_file(s.path + "/kqk.nbw.emd", emd_writer::write(f));
  copy_table("plain", "kqk.nbb", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);

  // The damaged block gives nothing, and the side is gone until the next set-up;
  // the other side stays.
  EXPECT_EQ(tablebase_value(KQK, 0, 100), expected_value((int8_t)kqk[100]));
  EXPECT_EQ(tablebase_value(KQK, 0, 8192 + 100), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KQK, 0), 0);
  EXPECT_EQ(tablebase_value(KQK, 0, 3 * 8192), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KQK, 1), 1);

  // A plain file cut short after the set-up: its first block still reads,
  // the blocks it lost fail and drop it.
  ASSERT_EQ(truncate((s.path + "/krk.nbw").c_str(), 8192 + 50), 0);
  EXPECT_EQ(tablebase_value(KRK, 0, 10), expected_value((int8_t)krk[10]));
  EXPECT_EQ(tablebase_value(KRK, 0, 8192 + 60), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KRK, 0), 0);

  // A file deleted during the search: its first read fails.
  ASSERT_EQ(unlink((s.path + "/krk.nbb").c_str()), 0);
  EXPECT_EQ(tablebase_value(KRK, 1, 10), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KRK, 1), 0);

  // The next set-up finds what is there again.
  ASSERT_EQ(unlink((s.path + "/krk.nbw").c_str()), 0);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  EXPECT_EQ(tablebase_side_available(KQK, 0), 1);
  EXPECT_EQ(tablebase_side_available(KRK, 1), 0);
}

TEST(TbCache, CompressedFileCutShortAnswersFromTheBlocksItHolds) {
  const int KQK = table_id("kqk");
  Scratch s;
  const Bytes plain = read_file(data_dir("plain") + "/kqk.nbw");
  const Bytes packed = read_file(data_dir("compressed") + "/kqk.nbw.emd");
  write_file(s.path + "/kqk.nbw.emd", Bytes(packed.begin(), packed.end() - 1));
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  EXPECT_EQ(tablebase_value(KQK, 0, 1333), expected_value(117));
  EXPECT_EQ(tablebase_value(KQK, 0, 2 * 8192 + 5), expected_value((int8_t)plain[2 * 8192 + 5]));
  // The last block lies partly past the end: it fails and takes the side away.
  EXPECT_EQ(tablebase_value(KQK, 0, 3 * 8192 + 5), TB_NO_VALUE);
  EXPECT_EQ(tablebase_side_available(KQK, 0), 0);
  // Until the next set-up, which registers the file again.
  ASSERT_EQ(nalimov.init(s.path.c_str(), 4), 3);
  EXPECT_EQ(tablebase_side_available(KQK, 0), 1);
  EXPECT_EQ(tablebase_value(KQK, 0, 100), expected_value((int8_t)plain[100]));
}

TEST(TbCacheThreads, EightThreadsShareTheCache) {
  // Eight threads probe two three-man positions and read random entries of
  // both big tables through a cache too small for either, so that hits,
  // misses, evictions and decodes run side by side. Run under
  // ThreadSanitizer as well.
  Scratch s;
  TwoBigTables t(s.path, 5);
  copy_table("compressed", "kqk.nbw.emd", s.path);
  copy_table("plain", "kqk.nbb", s.path);
  ASSERT_EQ(nalimov.init(s.path.c_str(), 1), 4);
  bool ok = false;
  setup_fen("8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", &ok);  // mate in 10
  const ST_POSITION mating = current_position;
  setup_fen("8/8/8/8/4k3/8/1Q6/K7 b - - 0 1", &ok);  // mated in 10
  const ST_POSITION mated = current_position;
  ASSERT_TRUE(ok);
  const uint64_t hits = nalimov.hits;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 8; n++)
    threads.emplace_back([&, n] {
      std::mt19937 rng((uint32_t)n + 100);
      for (int k = 0; k < 4000; k++) {
        // Mostly a few hot blocks, sometimes anywhere.
        uint64_t i = (rng() % 4 ? rng() % 40000 : rng() % t.plain.size());
        uint64_t j = (rng() % 4 ? rng() % 40000 : rng() % t.packed.size());
        wrong += !t.plain_right(i);
        wrong += !t.packed_right(j);
        int score = 0;
        wrong += !nalimov.probe(k % 2 ? &mating : &mated, 3, &score);
        wrong += score != (k % 2 ? 30000 - 20 - 3 : -30000 + 20 + 3);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(nalimov.hits, hits + 8 * 4000);
  EXPECT_EQ(tablebase_side_available(t.kbnk, 0), 1);
  EXPECT_EQ(tablebase_side_available(t.krnk, 1), 1);
}

}  // namespace
