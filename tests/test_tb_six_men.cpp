// Six-man tables through the engine. Each table is a sparse file (all draws)
// holding two values at the slots of two children of the root: "mated in 3"
// after one move and "mated in 1" after another. The search must play the
// second move and report mate in 2: the registry, the extents of split
// tables, 16-bit values and the colour exchange of the probe all take part.
// The slots come from the index functions, which the index tests check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "harness.h"
#include "tb_test_files.h"
#include "tb_test_men.h"
#include "test_support.h"

namespace {

using namespace tb_files;

struct Case {
  const char* table;
  const char *white, *black;  // the real position, white to move
  const char* slow;           // child where black is mated in 3
  const char* fast;           // child where black is mated in 1
};

// One table of each family: two pieces against two without pawns (16-bit);
// with pawns, colours exchanged (16-bit, split) and symmetric (8-bit, split);
// three pieces against one without pawns (8-bit, size checked); three pawns
// against one with colours exchanged (16-bit, ranks flipped by the probe).
// The black kings of the split cases stand where the slots fall in the last
// extents.
const Case kCases[] = {
    {"krnknn", "Ke1 Rd2 Nb1", "Ke8 Ng8 Nh8", "d2d4", "b1c3"},
    {"knpkpp", "Kh1 Pa2 Pb2", "Kd1 Nf6 Ph7", "a2a3", "b2b3"},
    {"kbpkbp", "Kh1 Bc4 Pa2", "Kd1 Bf7 Ph7", "a2a3", "c4d3"},
    {"knnnkn", "Ke1 Nb1 Ng1 Nc3", "Ke8 Nb8", "g1f3", "b1d2"},
    {"kpppkp", "Kc1 Ph2", "Kg8 Pa7 Pb7 Pc7", "h2h3", "c1d2"},
};

int square(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

std::string fen_of(const char* white, const char* black) {
  char board[64];
  std::memset(board, 0, sizeof board);
  for (int c = 0; c < 2; c++)
    for (const char* p = c ? black : white; *p; p += *p == ' ' ? 1 : 3)
      if (*p != ' ') board[square(p + 1)] = c ? (char)tolower(*p) : *p;
  return fen_placement(board) + " w - - 0 1";
}

// The men after white's move (no capture).
TbMen after(TbMen men, const char* move) {
  const uint32_t from = (uint32_t)square(move), to = (uint32_t)square(move + 2);
  for (uint32_t& s : men.sq[0])
    if (s == from) s = to;
  return men;
}

// The table side and slot the probe reads for a position with black to move,
// and the table's colours for it (exchanged when black holds the table's white).
struct Slot {
  int id, side;
  uint64_t index;
};
Slot slot_of(const char* table, const TbMen& men) {
  const int id = table_id(table);
  const ST_TB_DESC& d = tb_desc[id];
  // The table's white material is real white's unless the name's first side
  // matches black's men.
  int count[6] = {};
  for (const char* p = d.name + 1; *p != 'k'; p++) count[std::string(" pnbrq").find(*p)]++;
  bool exchanged = false;
  for (int t = 1; t <= 5; t++)
    if (count[t] != men.count[0][t]) exchanged = true;
  const uint32_t* first = exchanged ? men.sq[1] : men.sq[0];
  const uint32_t* second = exchanged ? men.sq[0] : men.sq[1];
  const int side = exchanged ? 0 : 1;
  Slot s{id, side, d.index_fn[side](first, second, TB_NO_EP_SQUARE, exchanged ? 1 : 0)};
  if (d.flags & TB_FLAG_SYMMETRIC) s.side = 0;
  return s;
}

// A sparse table side (every extent) with values at some slots: "mated in m"
// is the byte m - 126, or the 16-bit value m - 32766.
void write_side(const std::string& dir, int id, int side,
                const std::vector<std::pair<uint64_t, int>>& mated_in) {
  const ST_TB_DESC& d = tb_desc[id];
  const uint64_t width = d.flags & TB_FLAG_16BIT ? 2 : 1;
  const uint64_t bytes = (uint64_t)d.length[side] * width;
  const bool split = d.flags & TB_FLAG_SPLIT;
  const uint64_t extent_bytes = 1ull << 31;
  const int extents = split ? (int)(bytes >> 31) + 1 : 1;
  for (int e = 0; e < extents; e++) {
    std::string path = dir + "/" + d.name;
    if (split) path += std::string(".") + (char)(e < 10 ? '0' + e : 'a' + e - 10);
    path += side ? ".nbb" : ".nbw";
    const uint64_t start = split ? (uint64_t)e * extent_bytes : 0;
    const uint64_t size = split && e < extents - 1 ? extent_bytes : bytes - start;
    write_sparse(path, size);
    int fd = open64(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    for (const auto& v : mated_in) {
      const uint64_t at = v.first * width;
      if (at < start || at >= start + size) continue;
      const int value = width == 2 ? v.second - 32766 : v.second - 126;
      const uint8_t raw[2] = {(uint8_t)(value & 255), (uint8_t)((value >> 8) & 255)};
      ASSERT_EQ(pwrite64(fd, raw, width, (off64_t)(at - start)), (ssize_t)width) << path;
    }
    close(fd);
  }
}

TEST(TbSixMen, SearchFollowsTheSlotsOfEachFamily) {
  init_index_tables();
  for (const Case& c : kCases) {
    if (!table_id(c.table)) continue;  // not a table of this build
    SCOPED_TRACE(c.table);
    Scratch dir;
    const TbMen root = TbMen::parse(c.white, c.black);
    const Slot slow = slot_of(c.table, after(root, c.slow));
    const Slot fast = slot_of(c.table, after(root, c.fast));
    ASSERT_EQ(slow.side, fast.side);
    ASSERT_NE(slow.index, fast.index);
    write_side(dir.path, slow.id, slow.side, {{slow.index, 3}, {fast.index, 1}});

    EngineProcess e;
    e.send("setoption name OwnBook value false");
    e.send("setoption name NalimovPath value " + dir.path);
    e.send("position fen " + fen_of(c.white, c.black));
    e.send("go depth 3");
    bool ok = false;
    std::string score, move;
    for (const std::string& line : e.read_until("bestmove", &ok, 60000)) {
      size_t at = line.find(" score ");
      if (at != std::string::npos) score = line.substr(at + 7, line.find(" time") - at - 7);
      if (line.rfind("bestmove ", 0) == 0) move = line.substr(9, 4);
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(move, c.fast);
    EXPECT_EQ(score, "mate 2");
    e.send("quit");
    EXPECT_EQ(e.wait_exit(), 0);
  }
}

}  // namespace
