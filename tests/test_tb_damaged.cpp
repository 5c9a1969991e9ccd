// Damaged table files in NalimovPath, through the engine: a fault of a header
// or a size ends the program at the next "go" with its message and exit code
// 1; a fault inside a block only takes the table away, and the search goes on.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "harness.h"
#include "tb_emd_writer.h"
#include "tb_test_files.h"
#include "test_support.h"

namespace {

using namespace tb_files;

// Three men, so the kqk table alone covers it. The mate lies deeper than the search goes, which
// makes a mate score a sign that the table was read.
const char* const KQK_FEN = "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1";

// What one engine run left behind: the lines up to the best move, or up to the engine's end, and
// the exit code, which stays -2 until the wait has returned.
struct Outcome {
  std::vector<std::string> lines;
  int exit_code = -2;
  // Looks for the text anywhere in a line, so "bestmove " matches whatever move follows.
  bool saw(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// One "go" with the tables of `dir`; then "quit" unless the engine ended.
Outcome search_with_tables(const std::string& dir, const char* fen = KQK_FEN) {
  EngineProcess e;
  // With the book off, the move has to come from the search, which is what brings the tables into
  // play.
  e.send("setoption name OwnBook value false");
  e.send("setoption name NalimovPath value " + dir);
  e.send(std::string("position fen ") + fen);
  e.send("go depth 5");
  Outcome o;
  bool ok = false;
  o.lines = e.read_until("bestmove", &ok, 60000);
  // After a header fault the engine has already ended by itself and there is nobody to send to;
  // after a normal answer it must be told to quit, or the wait below would not see it end.
  if (ok) e.send("quit");
  o.exit_code = e.wait_exit(20000);
  return o;
}

// Bytes 64 to 67 hold the header's length with the highest byte first: 00 00 04 D2 is 1234. The
// file must have at least 68 bytes.
uint32_t header_size(const Bytes& f) {
  return (uint32_t)f[64] << 24 | (uint32_t)f[65] << 16 | (uint32_t)f[66] << 8 | f[67];
}

TEST(TbDamagedFiles, HeaderAndSizeFaultsEndTheProgram) {
  const Bytes plain = read_file(data_dir("plain") + "/kqk.nbw");
  const Bytes packed = emd_writer::write(emd_writer::compress(plain));
  const Bytes stored = read_file(data_dir("compressed") + "/kqk.nbw.emd");
  ASSERT_GT(header_size(stored), 159u);
  struct Case {
    const char* what;
    const char* file;  // as named in the directory
    std::function<Bytes()> make;
    const char* message;  // %s: the file's path
  } cases[] = {
      {"truncated header", "kqk.nbw.emd",
       [&] { return Bytes(packed.begin(), packed.begin() + 50); },
       "*** Unable to read %s - read error"},
      {"banner", "kqk.nbw.emd",
       [&] {
         Bytes b = packed;
         b[0] = 'z';
         return b;
       },
       "*** Unable to read %s - read error"},
      {"header size 83", "kqk.nbw.emd",
       [&] {
         Bytes b = packed;
         emd_writer::put_be32(b, 64, 83);
         return b;
       },
       "*** Unable to read %s - file broken"},
      {"absurd header size", "kqk.nbw.emd",
       [&] {
         Bytes b = packed;
         emd_writer::put_be32(b, 64, 0xFFFFFFF0u);
         return b;
       },
       "*** Unable to read %s - read error"},
      {"header cut short", "kqk.nbw.emd",
       [&] { return Bytes(stored.begin(), stored.begin() + 159); },
       "*** Unable to read %s - read error"},
      {"absurd block count", "kqk.nbw.emd",
       [&] {
         Bytes b = packed;
         emd_writer::put_be32(b, 72, 0x7FFFFFFFu);
         emd_writer::fix_checksum(b);
         return b;
       },
       "*** Unable to read %s - file broken"},
      {"bad checksum", "kqk.nbw.emd",
       [&] {
         Bytes b = packed;
         b[header_size(b) - 2] ^= 1;
         return b;
       },
       "*** Unable to read %s - file broken"},
      {"broken code lengths", "kqk.nbw.emd",
       [&] {
         emd_writer::File f = emd_writer::compress(plain);
         f.forced_lengths.assign(1030, 9);
         return emd_writer::write(f);
       },
       "*** Unable to read %s - file broken"},
      {"incomplete code", "kqk.nbw.emd",
       [&] {
         emd_writer::File f = emd_writer::compress(plain);
         f.forced_lengths.assign(1024, 0);
         f.forced_lengths[7] = f.forced_lengths[8] = f.forced_lengths[9] = 1;
         return emd_writer::write(f);
       },
       "*** Unable to read %s - file broken"},
      {"block size 4096", "kqk.nbw.emd",
       [&] { return emd_writer::write(emd_writer::compress(plain, 12)); },
       "*** %s: Unsupported block size 4096"},
      {"block size 4096 and a bad checksum", "kqk.nbw.emd",
       [&] {
         Bytes b = emd_writer::write(emd_writer::compress(plain, 12));
         b[header_size(b) - 1] ^= 1;
         return b;
       },
       "*** Unable to read %s - file broken"},
      {"plain file one byte short", "kqk.nbw",
       [&] { return Bytes(plain.begin(), plain.end() - 1); }, "*** %s corrupted 25629 25629 25628"},
      {"plain file one byte long", "kqk.nbw",
       [&] {
         Bytes b = plain;
         b.push_back(0);
         return b;
       },
       "*** %s corrupted 25629 25629 25630"},
      {"compressed file of the wrong length", "kqk.nbw.emd",
       [&] {
         return emd_writer::write(emd_writer::compress(Bytes(plain.begin(), plain.end() - 9)));
       },
       "*** %s corrupted 25629 25629 25620"},
  };
  for (const Case& c : cases) {
    Scratch s;
    write_file(s.path + "/" + c.file, c.make());
    Outcome o = search_with_tables(s.path);
    char want[512];
    std::snprintf(want, sizeof want, c.message, (s.path + "/" + c.file).c_str());
    ASSERT_FALSE(o.lines.empty()) << c.what;
    EXPECT_EQ(o.lines.back(), want) << c.what;
    EXPECT_EQ(o.exit_code, 1) << c.what;
    EXPECT_FALSE(o.saw("bestmove")) << c.what;
  }
}

// Every coded block of a table starts with a match that reaches before the block.
Bytes every_block_broken(const Bytes& plain) {
  emd_writer::File f = emd_writer::compress(plain);
  for (emd_writer::Block& b : f.blocks) {
    // At the start of a block nothing has been written yet, so any distance reaches back too far
    // and the block fails at its first symbol.
    b.tokens.insert(b.tokens.begin(), emd_writer::match(23, 40));
    b.bytes.clear();  // stays coded
  }
  return emd_writer::write(f);
}

// Both sides to move are broken, because a search meets positions of both and one good file could
// still give a table score.
TEST(TbDamagedFiles, BlockFaultsLeaveTheSearchWithoutTables) {
  Scratch s;
  for (const char* side : {"nbw", "nbb"}) {
    const Bytes plain = read_file(data_dir("plain") + "/kqk." + side);
    write_file(s.path + "/kqk." + side + ".emd", every_block_broken(plain));
  }
  Outcome o = search_with_tables(s.path);
  EXPECT_TRUE(o.saw("bestmove ")) << "the search ends normally";
  EXPECT_FALSE(o.saw("score mate")) << "no table score: mate in 10 is beyond depth 5";
  EXPECT_FALSE(o.saw("***"));
  EXPECT_EQ(o.exit_code, 0);
}

TEST(TbDamagedFiles, CompressedFileCutShortKeepsTheBlocksItHolds) {
  // A copy that lost its last byte: the header is whole, the last block is
  // not. The file registers at every "go", and the blocks it holds answer.
  Scratch whole, cut;
  for (const char* f : {"kqk.nbw.emd", "kqk.nbb.emd"}) copy_table("compressed", f, whole.path);
  copy_table("compressed", "kqk.nbb.emd", cut.path);
  const Bytes nbw = read_file(data_dir("compressed") + "/kqk.nbw.emd");
  write_file(cut.path + "/kqk.nbw.emd", Bytes(nbw.begin(), nbw.end() - 1));

  const char* const mated = "8/8/8/8/4k3/8/1Q6/K7 b - - 0 1";
  EXPECT_TRUE(search_with_tables(whole.path).saw("score mate 10"));
  // The mating side's table is the cut one: the root's replies come from the
  // other, whole table, whatever the cut block does to the lines below.
  EXPECT_TRUE(search_with_tables(cut.path).saw("score mate 10"));

  // One engine through several searches, some reaching the lost block.
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  e.send("setoption name NalimovPath value " + cut.path);
  for (const char* fen : {KQK_FEN, mated, "8/8/8/8/8/8/1Q6/K5k1 w - - 0 1",
                          "7k/8/8/8/8/8/8/KQ6 b - - 0 1", KQK_FEN}) {
    e.send(std::string("position fen ") + fen);
    e.send("go depth 6");
    bool ok = false;
    const std::vector<std::string> lines = e.read_until("bestmove", &ok, 60000);
    ASSERT_TRUE(ok) << fen;
    for (const std::string& l : lines) EXPECT_EQ(l.find("***"), std::string::npos) << l;
    const std::string best = lines.back().substr(std::string("bestmove ").size());
    EXPECT_TRUE(replays_legally(fen, {best.substr(0, best.find(' '))})) << fen << ": " << best;
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(20000), 0);
}

TEST(TbDamagedFiles, NoiseInTheBlocksIsSurvived) {
  // Random bytes over every block of both sides: whatever they decode to, the
  // search ends with a move and the engine quits normally.
  Scratch s;
  std::mt19937 rng(1);
  for (const char* side : {"nbw", "nbb"}) {
    Bytes b =
        emd_writer::write(emd_writer::compress(read_file(data_dir("plain") + "/kqk." + side)));
    // The noise starts behind the header, which stays valid with its checksum, so the tables are
    // accepted at set-up and the damage shows only when blocks are read.
    for (size_t k = header_size(b); k < b.size(); k++) b[k] = (uint8_t)rng();
    write_file(s.path + "/kqk." + side + ".emd", b);
  }
  Outcome o = search_with_tables(s.path);
  // The score isn't checked, since noise may decode to bytes that look like real table values.
  EXPECT_TRUE(o.saw("bestmove "));
  EXPECT_EQ(o.exit_code, 0);
}

}  // namespace
