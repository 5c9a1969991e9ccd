// The compressed tablebase format: checksum, canonical codes, code lengths,
// the header reader and the block decoder, on files made by the test writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "tablebase/tb_decoder.h"
#include "tb_emd_writer.h"

namespace {

using emd_writer::Bytes;

// The source only borrows the bytes, so the Bytes object has to outlive each call that is given
// the source. `file` keeps its default, which marks a source in memory.
ST_EMD_SOURCE memory(const Bytes& b) {
  ST_EMD_SOURCE src;
  src.bytes = b.data();
  src.size = b.size();
  return src;
}

// Ties an ST_EMD_INFO to a scope: the constructor opens it and the destructor frees it, also when
// a failed ASSERT leaves the test early. After a failed open `info` is null and `err` tells why.
// The file bytes are not kept here, so later block reads must be given them again.
struct Opened {
  ST_EMD_INFO* info = nullptr;
  int32_t err = 0;
  explicit Opened(const Bytes& file) { err = emd_open(&info, memory(file)); }
  ~Opened() { emd_free_info(info); }
};

// The slot of a block and its room behind it, poisoned so that stray writes show.
struct Slot {
  // 64 bytes more than the largest block these tests decode; the checks look for 0xEE right behind
  // a block's last byte.
  uint8 bytes[EMD_BLOCK_SIZE + 64];
  Slot() { std::memset(bytes, 0xEE, sizeof bytes); }
};

// Reads and decodes block i whole; the error of the first step that fails.
int32_t decode(const Bytes& file, const ST_EMD_INFO* info, uint32_t i, Slot* slot,
               ST_EMD_DECODER* dec) {
  // The order is fixed: the reset binds the decoder to the slot and clears what an earlier block
  // or failure left, the read sets `dec->size`, and the decode then asks for exactly that many
  // bytes.
  emd_decoder_reset(dec, slot->bytes);
  int32_t err = emd_read_block(dec, info, memory(file), i);
  if (err) return err;
  return emd_decode_block(dec, info, dec->size);
}

// Makes n bytes that depend on n and the seed alone. The raw mt19937 output is used with plain
// remainders and no standard distribution, so the data is the same with each standard library.
Bytes pattern_bytes(size_t n, uint32_t seed) {
  // Runs, repeats at many distances and noise, like table data.
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    int kind = (int)(rng() % 4);
    size_t len = 1 + rng() % 300;
    uint8_t v = (uint8_t)rng();
    // The second condition cuts the last piece off at n. Pieces of kind 1 and 3 copy from 7 and 24
    // bytes back, which gives the writer matches to find; near the start, where there is nothing
    // to copy yet, they fall back to `v` or a count.
    for (size_t k = 0; k < len && b.size() < n; k++) {
      if (kind == 0) b.push_back(v);
      if (kind == 1) b.push_back(b.size() >= 7 ? b[b.size() - 7] : v);
      if (kind == 2) b.push_back((uint8_t)(rng() % 5 + 100));
      if (kind == 3) b.push_back(b.size() >= 24 ? b[b.size() - 24] : (uint8_t)k);
    }
  }
  return b;
}

TEST(TbDecoder, ChecksumOfKnownInputs) {
  EXPECT_EQ(emd_crc32(nullptr, 0), 0u);
  // This is not the widespread CRC-32, which gives 0x352441C2 for "abc", so a stock routine cannot
  // replace emd_crc32.
  EXPECT_EQ(emd_crc32(reinterpret_cast<const uint8*>("abc"), 3), 0xCADBBEC2u);
}

TEST(TbDecoder, CanonicalCodeOfOneTwoThreeThree) {
  // Codewords 0, 10, 110, 111: the stream 0 10 110 111 10 gives 0 1 2 3 1.
  const uint8 lengths[4] = {1, 2, 3, 3};
  int16_t table[(1 << 8) + 8];
  ASSERT_EQ(build_huffman_table(table, lengths, 4, 8), EMD_OK);
  // The five codewords take 11 bits. The rest of the eight bytes is zero and gives the reader's
  // look-ahead something to load, which is why no overrun may be reported below.
  const uint8 stream[8] = {0x5B, 0xC0};  // 0101 1011 11..
  ST_EMD_BITS br;
  emd_bits_start(&br, stream, sizeof stream);
  for (int want : {0, 1, 2, 3, 1}) EXPECT_EQ(emd_decode_symbol(&br, table, 8), want);
  EXPECT_FALSE(br.overrun);
}

TEST(TbDecoder, CodeTableErrors) {
  // The expected errors follow from pairing codewords upwards from the longest length. An odd
  // count leaves one without a partner, so {1, 1, 1} counts as incomplete although it has too many
  // codewords; {1, 1, 1, 1} pairs evenly but ends in two roots instead of one. A lone symbol must
  // have length 1, so {0, 2, 0} is refused.
  struct Case {
    std::vector<uint8> lengths;
    int32_t err;
  } cases[] = {
      {{1, 1, 1}, EMD_ERR_INCOMPLETE},   // three codewords of one bit
      {{2, 2, 2}, EMD_ERR_INCOMPLETE},   // incomplete at length 2
      {{1, 1, 1, 1}, EMD_ERR_OVERFULL},  // pairs up, but two roots
      {{0, 2, 0}, EMD_ERR_SINGLE_LENGTH}, {{1, 32}, EMD_ERR_LENGTH_ABOVE_31}, {{1, 0, 1}, EMD_OK},
  };
  for (const Case& c : cases) {
    int16_t table[(1 << 8) + 16];
    EXPECT_EQ(build_huffman_table(table, c.lengths.data(), (int)c.lengths.size(), 8), c.err)
        << "lengths of " << c.lengths.size() << " symbols";
  }
}

TEST(TbDecoder, CodesOfNoneOrOneSymbolTakeNoBits) {
  const uint8 none[3] = {0, 0, 0};
  const uint8 one[3] = {0, 0, 1};
  const uint8 stream[8] = {0xFF, 0x00, 0xAA, 0x55};
  for (int k = 0; k < 2; k++) {
    int16_t table[(1 << 8) + 8];
    // Both tables are accepted although neither is a complete code: an empty code decodes to
    // symbol 0, a code of one symbol to that symbol, here 2.
    ASSERT_EQ(build_huffman_table(table, k ? one : none, 3, 8), EMD_OK);
    ST_EMD_BITS br;
    emd_bits_start(&br, stream, sizeof stream);
    for (int i = 0; i < 100; i++) ASSERT_EQ(emd_decode_symbol(&br, table, 8), k ? 2 : 0);
    // Starting the reader loads four bytes, the first one as the most significant. After 100
    // symbols the position and the loaded bits are still those of the start, so no bit was
    // consumed.
    EXPECT_EQ(br.pos, 4u);
    EXPECT_EQ(br.bits, 0xFF00AA55u);
  }
}

TEST(TbDecoder, LongCodewordsWalkTheTree) {
  // Lengths 1, 2, ..., 19, 19: eight codewords are longer than the 13-bit root.
  std::vector<int> lengths(EMD_SYMBOLS, 0);
  // The lengths form a complete code: 1/2 + 1/4 + ... + 1/2^19, and the second 19 adds the missing
  // 1/2^19. The factor 37 spreads the symbols over the alphabet, so a decoder that returned a rank
  // instead of a symbol would fail.
  for (int s = 0; s < 19; s++) lengths[(size_t)s * 37] = s + 1;
  lengths[700] = 19;
  std::vector<uint8> l8(lengths.begin(), lengths.end());
  static int16_t table[EMD_TABLE_SIZE];
  ASSERT_EQ(build_huffman_table(table, l8.data(), EMD_SYMBOLS, EMD_ROOT_BITS), EMD_OK);
  std::vector<uint32_t> codes = emd_writer::canonical_codes(lengths);
  std::vector<int> symbols;
  // Symbols of length 0 have no codeword and must not be sent.
  for (int s = 0; s < EMD_SYMBOLS; s++)
    if (lengths[(size_t)s]) symbols.push_back(s);
  std::mt19937 rng(5);
  std::vector<int> sent;
  emd_writer::BitWriter w;
  // The 20 symbols are drawn evenly, not by the frequencies their lengths suggest, so the long
  // codewords turn up often enough to test the walk below the root table.
  for (int i = 0; i < 400; i++) {
    int s = symbols[rng() % symbols.size()];
    sent.push_back(s);
    w.put(codes[(size_t)s], lengths[(size_t)s]);
  }
  // Zero bytes behind the last codeword, so that the reader's look-ahead does not count as an
  // overrun.
  w.out.resize(w.out.size() + 4, 0);
  ST_EMD_BITS br;
  emd_bits_start(&br, w.out.data(), (uint32_t)w.out.size());
  for (int s : sent) ASSERT_EQ(emd_decode_symbol(&br, table, EMD_ROOT_BITS), s);
  EXPECT_FALSE(br.overrun);
}

TEST(TbDecoder, CodeLengthStreams) {
  // The block code's lengths round trip, runs with and without extra bits.
  std::vector<int> lengths(EMD_SYMBOLS, 0);
  // 300 equal lengths make a long run, the next 40 change from symbol to symbol, and a long gap of
  // zeros follows up to symbol 1023, which has the greatest length allowed. These lengths overfill
  // a code, which does not matter here: decode_code_lengths only reads them, and
  // build_huffman_table judges them.
  for (int s = 0; s < 300; s++) lengths[(size_t)s] = 9;
  for (int s = 300; s < 340; s++) lengths[(size_t)s] = 3 + s % 7;
  lengths[1023] = 31;
  emd_writer::BitWriter w;
  emd_writer::put_block_lengths(w, lengths);
  w.out.resize(w.out.size() + 4, 0);
  uint8 got[EMD_SYMBOLS];
  ST_EMD_BITS br;
  emd_bits_start(&br, w.out.data(), (uint32_t)w.out.size());
  ASSERT_EQ(decode_code_lengths(&br, got, EMD_SYMBOLS), EMD_OK);
  for (int s = 0; s < EMD_SYMBOLS; s++) ASSERT_EQ(got[s], lengths[(size_t)s]) << s;

  // The same stream cut short: the reader runs out and says so.
  emd_bits_start(&br, w.out.data(), (uint32_t)w.out.size() - 12);
  // Of the 12 bytes taken away, four are the padding and eight belong to the lengths.
  EXPECT_EQ(decode_code_lengths(&br, got, EMD_SYMBOLS), EMD_ERR_STREAM_OVERRUN);

  // A zero run past the count: 8 short lengths, width 5, a 0 and then 9 zeros.
  emd_writer::BitWriter z;
  z.put(0, 1);
  z.put(5, 5);
  z.put(0, 5);
  z.put(9, 4);
  z.out.resize(z.out.size() + 4, 0);
  emd_bits_start(&br, z.out.data(), (uint32_t)z.out.size());
  // One zero and a run of nine make 10 lengths where 8 were asked for. The run has to be refused
  // against the count passed in, not against the size of `got`.
  EXPECT_EQ(decode_code_lengths(&br, got, 8), EMD_ERR_ZERO_RUN);

  // A repeat run past the 1024 lengths: a run of 1000 twice.
  emd_writer::BitWriter r;
  r.put(0, 1);
  emd_writer::put_short_lengths(r, std::vector<int>(128, 6));
  // The extra bits hold 1000 - 512 - 33 = 455, which fits in nine bits. The first run of 1000
  // stays within the 1024 lengths; the second would end at 2000 and must fail.
  for (int k = 0; k < 2; k++) {
    r.put(32 + 5, 6);  // a run of length 5
    r.put(32 + 9, 6);  // whose count has 9 extra bits: 512 + x + 33
    r.put(1000 - 512 - 33, 9);
  }
  r.out.resize(r.out.size() + 4, 0);
  emd_bits_start(&br, r.out.data(), (uint32_t)r.out.size());
  EXPECT_EQ(decode_code_lengths(&br, got, EMD_SYMBOLS), EMD_ERR_REPEAT_RUN);
}

TEST(TbDecoder, HeaderChecks) {
  const Bytes good = emd_writer::write(emd_writer::compress(pattern_bytes(20000, 1)));
  const uint32_t h =
      (uint32_t)good[64] << 24 | (uint32_t)good[65] << 16 | (uint32_t)good[66] << 8 | good[67];
  // With `fix_checksum` the checksum is made right again after the damage, so the error has to
  // come from the check of the field itself and not from the checksum.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool fix_checksum;
    int32_t err;
  } cases[] = {
      {"intact", [](Bytes&) {}, false, EMD_OK},
      {"79 bytes", [](Bytes& b) { b.resize(79); }, false, EMD_ERR_SHORT_HEADER},
      {"banner", [](Bytes& b) { b[3] = 'B'; }, true, EMD_ERR_BANNER},
      {"banner tail", [](Bytes& b) { b[63] = 1; }, true, EMD_ERR_BANNER},
      {"H 83", [](Bytes& b) { emd_writer::put_be32(b, 64, 83); }, false, EMD_ERR_HEADER_SIZE},
      {"B 17", [](Bytes& b) { b[70] = 17; }, true, EMD_ERR_HEADER_SIZE},
      {"23 distances", [](Bytes& b) { b[71] = 23; }, true, EMD_ERR_DISTANCE_COUNT},
      {"tag", [](Bytes& b) { b[79] ^= 1; }, true, EMD_ERR_FORMAT_TAG},
      {"H past the file", [](Bytes& b) { emd_writer::put_be32(b, 64, 0xFFFFFF00u); }, false,
       EMD_ERR_HEADER_READ},
      {"H one past the file", [h](Bytes& b) { b.resize(h - 1); }, false, EMD_ERR_HEADER_READ},
      {"N 0", [](Bytes& b) { emd_writer::put_be32(b, 72, 0); }, true, EMD_ERR_BLOCK_COUNT},
      {"N huge", [](Bytes& b) { emd_writer::put_be32(b, 72, 0x7FFFFFFF); }, true,
       EMD_ERR_BLOCK_COUNT},
      {"records fill H", [h](Bytes& b) { emd_writer::put_be32(b, 72, (h - 80) / 8); }, true,
       EMD_ERR_BLOCK_COUNT},
      {"checksum", [h](Bytes& b) { b[h - 1] ^= 0x40; }, false, EMD_ERR_CHECKSUM},
      // The blocks are not looked at: a block past the end fails when read.
      {"blocks past the end", [](Bytes& b) { b.resize(b.size() - 1); }, false, EMD_OK},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so no fault carries over to the next.
    Bytes file = good;
    c.damage(file);
    if (c.fix_checksum) emd_writer::fix_checksum(file);
    Opened o(file);
    EXPECT_EQ(o.err, c.err) << c.what;
    // A failed open must hand out no object; the destructor of Opened then passes the null on to
    // emd_free_info.
    EXPECT_EQ(o.info != nullptr, c.err == EMD_OK) << c.what;
  }
}

TEST(TbDecoder, BrokenBlockCodes) {
  emd_writer::File f = emd_writer::compress(pattern_bytes(9000, 2));
  // Lengths that decode but make no complete code.
  f.forced_lengths.assign(EMD_SYMBOLS, 0);
  f.forced_lengths[1] = f.forced_lengths[2] = f.forced_lengths[3] = 1;
  // The table builder's own error, EMD_ERR_INCOMPLETE for three codewords of one bit, comes out of
  // emd_open as EMD_ERR_CODE_TABLE. The checksum covers the forced lengths as written, so it does
  // not fail first.
  EXPECT_EQ(Opened(emd_writer::write(f)).err, EMD_ERR_CODE_TABLE);
  // A run of lengths that passes the 1024th.
  f.forced_lengths.assign(EMD_SYMBOLS + 6, 9);
  // 1030 equal lengths are six more than the alphabet has, so reading the lengths fails before a
  // table is built.
  EXPECT_EQ(Opened(emd_writer::write(f)).err, EMD_ERR_CODE_LENGTHS);
}

TEST(TbDecoder, BlocksRoundTrip) {
  // Four blocks, the last one short; literals, overlapping matches, lengths
  // with extra bits. Every block decodes to its bytes and writes nothing past them.
  const Bytes plain = pattern_bytes(3 * 8192 + 1234, 3);
  emd_writer::File f = emd_writer::compress(plain);
  // These flags guard the test data: if a change of pattern_bytes or of the writer left out long
  // or overlapping matches, the round trip would still pass but prove less.
  bool extra = false, overlap = false;
  for (const auto& b : f.blocks)
    for (const auto& t : b.tokens) {
      extra |= t.match && t.length > 15;
      // A distance shorter than the length means that the match copies bytes it has itself just
      // written, so a block copy of the whole length would be wrong.
      overlap |= t.match && f.distances[t.distance_index] < t.length;
    }
  ASSERT_TRUE(extra && overlap);
  const Bytes file = emd_writer::write(f);
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  ASSERT_EQ(o.info->block_count, 4u);
  EXPECT_EQ(o.info->last_block_size, 1234u);
  // The block number one past the last is allowed here and gives the end of the last block, which
  // is the end of the file.
  EXPECT_EQ(emd_block_offset(o.info, 4), file.size());
  ST_EMD_DECODER dec;
  for (uint32_t i = 0; i < 4; i++) {
    // A fresh slot for each block, or the short last block would find the bytes of the one before
    // it where the poison should be.
    Slot slot;
    ASSERT_EQ(decode(file, o.info, i, &slot, &dec), EMD_OK) << i;
    // A stored block would pass the comparison without going through the symbol decoder.
    ASSERT_LT(dec.compressed_size, dec.size) << "block " << i << " was stored";
    ASSERT_EQ(std::memcmp(slot.bytes, plain.data() + i * 8192, (size_t)dec.size), 0) << i;
    EXPECT_EQ(slot.bytes[dec.size], 0xEE) << i;
  }
}

TEST(TbDecoder, FileCutShortKeepsTheBlocksItHolds) {
  const Bytes plain = pattern_bytes(3 * 8192 + 1234, 5);
  const Bytes whole = emd_writer::write(emd_writer::compress(plain));
  Opened intact(whole);
  ASSERT_EQ(intact.err, EMD_OK);
  // The three cuts take one byte off the last block, leave a single byte of block 2, and leave the
  // header with no block at all.
  struct Case {
    uint64_t size;          // of the cut file
    uint32_t first_missing;  // blocks from here on lie past its end
  } cases[] = {
      {whole.size() - 1, 3},
      {emd_block_offset(intact.info, 2) + 1, 2},
      {emd_block_offset(intact.info, 0), 0},
  };
  for (const Case& c : cases) {
    const Bytes cut(whole.begin(), whole.begin() + (long)c.size);
    Opened o(cut);
    // Opening reads the header and does not compare the block offsets with the file's size, so
    // even the file without blocks opens.
    ASSERT_EQ(o.err, EMD_OK) << c.size;
    // One decoder serves all blocks, also after a failed read, because decode() resets it each
    // time.
    ST_EMD_DECODER dec;
    for (uint32_t i = 0; i < 4; i++) {
      Slot slot;
      const int32_t err = decode(cut, o.info, i, &slot, &dec);
      if (i >= c.first_missing) {
        EXPECT_EQ(err, EMD_ERR_READ_SHORT) << c.size << " block " << i;
        continue;
      }
      ASSERT_EQ(err, EMD_OK) << c.size << " block " << i;
      EXPECT_EQ(std::memcmp(slot.bytes, plain.data() + i * 8192, (size_t)dec.size), 0) << i;
    }
  }
}

TEST(TbDecoder, SmallerBlocksOpenAndDecode) {
  // The header may give any block size up to 2^16; 4096-byte blocks read and
  // decode like the usual ones (the registry is what refuses them).
  const Bytes plain = pattern_bytes(3 * 8192 + 1234, 6);
  const Bytes file = emd_writer::write(emd_writer::compress(plain, 12));
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  EXPECT_EQ(o.info->block_bits, 12u);
  EXPECT_EQ(o.info->block_size, 4096u);
  // 25810 bytes are six blocks of 4096, which is 24576, and 1234 more.
  ASSERT_EQ(o.info->block_count, 7u);
  EXPECT_EQ(o.info->last_block_size, 1234u);
  ST_EMD_DECODER dec;
  for (uint32_t i = 0; i < 7; i++) {
    Slot slot;
    ASSERT_EQ(decode(file, o.info, i, &slot, &dec), EMD_OK) << i;
    ASSERT_EQ(dec.size, i < 6 ? 4096 : 1234) << i;
    EXPECT_EQ(std::memcmp(slot.bytes, plain.data() + i * 4096, (size_t)dec.size), 0) << i;
    // The slot has room for 8192 bytes, so for these blocks the poison checked here lies inside
    // the slot's block area.
    EXPECT_EQ(slot.bytes[dec.size], 0xEE) << i;
  }
}

TEST(TbDecoder, ManyBlocksFindTheirOffsets) {
  // 40 blocks, stored and coded mixed: every group of 16 and both halves of it.
  emd_writer::File f;
  Bytes plain;
  for (int i = 0; i < 40; i++) {
    emd_writer::Block b;
    b.size = 8192;
    // Constant blocks shrink to almost nothing, patterned ones less, and stored ones not at all.
    // With such uneven sizes an error in adding up the offsets cannot cancel out, and the wrong
    // block would be decoded.
    b.bytes = i % 3 ? pattern_bytes(8192, (uint32_t)i) : Bytes(8192, (uint8_t)i);
    if (i % 5 == 0) {
      // Noise replaces the bytes before they are appended to `plain`, so the expected data and the
      // stored block agree.
      std::mt19937 rng((uint32_t)i);
      for (auto& x : b.bytes) x = (uint8_t)rng();
      b.stored = true;
    } else {
      b.tokens = emd_writer::tokenize(b.bytes.data(), b.size, f.distances);
      b.pad_bytes = 1;
    }
    plain.insert(plain.end(), b.bytes.begin(), b.bytes.end());
    f.blocks.push_back(b);
  }
  const Bytes file = emd_writer::write(f);
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  ST_EMD_DECODER dec;
  for (uint32_t i = 0; i < 40; i++) {
    Slot slot;
    ASSERT_EQ(decode(file, o.info, i, &slot, &dec), EMD_OK) << i;
    ASSERT_EQ(std::memcmp(slot.bytes, plain.data() + i * 8192, 8192), 0) << i;
  }
}

TEST(TbDecoder, StoredShortLastBlock) {
  // 8292 bytes give one full block and a block 1 of 100 bytes.
  emd_writer::File f = emd_writer::store(pattern_bytes(8192 + 100, 4));
  const Bytes file = emd_writer::write(f);
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  Slot slot;
  ST_EMD_DECODER dec;
  emd_decoder_reset(&dec, slot.bytes);
  ASSERT_EQ(emd_read_block(&dec, o.info, memory(file), 1), EMD_OK);
  EXPECT_EQ(dec.size, 100);
  // Reading a stored block already puts its bytes into the slot and counts them all as available,
  // so the decode call has nothing left to do.
  EXPECT_EQ(dec.available, 100);
  EXPECT_EQ(std::memcmp(slot.bytes, f.blocks[1].bytes.data(), 100), 0);
  EXPECT_EQ(slot.bytes[100], 0xEE);
  dec.compressed_size = 0;  // the decode must not look at the input again
  EXPECT_EQ(emd_decode_block(&dec, o.info, 100), EMD_OK);
}

// Builds a file of one block from tokens chosen by hand. Nothing compares the tokens with `size`,
// and DamagedBlocksFail depends on that to describe blocks that do not add up.
emd_writer::File one_block(std::vector<emd_writer::Token> tokens, uint32_t size) {
  emd_writer::File f;
  emd_writer::Block b;
  b.size = size;
  b.tokens = std::move(tokens);
  b.pad_bytes = 1;
  f.blocks.push_back(b);
  return f;
}

TEST(TbDecoder, ShortOverlappingMatchRepeats) {
  // 0x41, then three bytes at distance 1, then 'B' to end the block of 5.
  using namespace emd_writer;
  const Bytes file = write(one_block({literal(0x41), match(0, 3), literal('B')}, 5));
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  Slot slot;
  ST_EMD_DECODER dec;
  ASSERT_EQ(decode(file, o.info, 0, &slot, &dec), EMD_OK);
  // The sixth character is the poison behind the block of five bytes.
  EXPECT_EQ(std::string((const char*)slot.bytes, 6), "AAAAB\xEE");
}

TEST(TbDecoder, MatchCutAtTheRequestedEndGoesOn) {
  // "xyz" and a match of 40 at distance 3 ending the block of 43 bytes; the
  // first decode stops inside the match, the second finishes it.
  using namespace emd_writer;
  const Bytes file = write(one_block({literal('x'), literal('y'), literal('z'), match(2, 40)}, 43));
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  Slot slot;
  ST_EMD_DECODER dec;
  emd_decoder_reset(&dec, slot.bytes);
  ASSERT_EQ(emd_read_block(&dec, o.info, memory(file), 0), EMD_OK);
  // Three literals and the first 7 bytes of the match make the 10 requested; the decoder has to
  // remember that 33 bytes of the match are still to come.
  ASSERT_EQ(emd_decode_block(&dec, o.info, 10), EMD_OK);
  EXPECT_EQ(std::string((const char*)slot.bytes, 11), "xyzxyzxyzx\xEE");
  // The count is the total from the start of the block, not the number of further bytes.
  ASSERT_EQ(emd_decode_block(&dec, o.info, 43), EMD_OK);
  std::string want;
  for (int k = 0; k < 43; k++) want += "xyz"[k % 3];
  EXPECT_EQ(std::string((const char*)slot.bytes, 43), want);
  EXPECT_EQ(slot.bytes[43], 0xEE);
}

TEST(TbDecoder, DamagedBlocksFail) {
  using namespace emd_writer;
  // In the first case one byte has been written when the match reaches further back than that; in
  // the second, 1 + 20 bytes would overrun a block of 8.
  struct Case {
    const char* what;
    std::vector<Token> tokens;
    uint32_t size;
    int pad;
    int32_t err;
  } cases[] = {
      {"match before the start", {literal(1), match(3, 4)}, 8, 1, EMD_ERR_BLOCK_BROKEN},
      {"match past the end", {literal(1), match(0, 20)}, 8, 1, EMD_ERR_BLOCK_BROKEN},
      // The block needs 64 symbols but its stream holds a few bits.
      {"stream runs out", {literal(1), literal(2), literal(3)}, 64, 0, EMD_ERR_STREAM_OVERRUN},
  };
  for (const Case& c : cases) {
    File f = one_block(c.tokens, c.size);
    // Without padding the stream ends right after its last codeword, so the third case runs out of
    // bits instead of decoding padding as symbols.
    f.blocks[0].pad_bytes = c.pad;
    const Bytes file = write(f);
    Opened o(file);
    // The damage is in the block only, so the file has to open.
    ASSERT_EQ(o.err, EMD_OK) << c.what;
    Slot slot;
    ST_EMD_DECODER dec;
    EXPECT_EQ(decode(file, o.info, 0, &slot, &dec), c.err) << c.what;
    // Starts at the block's own size: a failing decode may leave partial output inside the block,
    // but nothing behind it.
    for (size_t k = c.size; k < sizeof slot.bytes; k++) ASSERT_EQ(slot.bytes[k], 0xEE) << c.what;
    // Even one byte is refused now, although the first literal may have been decoded before the
    // fault: a failure makes the whole block unusable.
    EXPECT_EQ(emd_decode_block(&dec, o.info, 1), EMD_ERR_DECODE_COUNT)
        << "no block after a failure";
  }
}

TEST(TbDecoder, NoiseNeverLeavesTheBuffers) {
  // Random bytes in place of a coded block, many times: a failure or some
  // output, but nothing written past the block and no read past the input.
  const Bytes plain = pattern_bytes(8192, 7);
  Bytes file = emd_writer::write(emd_writer::compress(plain));
  // Opened once, before the noise goes in. The header stays as it was, so the same info describes
  // the file in each round.
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  const size_t body = (size_t)emd_block_offset(o.info, 0);
  std::mt19937 rng(11);
  int failed = 0;
  for (int round = 0; round < 300; round++) {
    for (size_t k = body; k < file.size(); k++) file[k] = (uint8_t)rng();
    Slot slot;
    ST_EMD_DECODER dec;
    failed += decode(file, o.info, 0, &slot, &dec) != EMD_OK;
    for (size_t k = 8192; k < sizeof slot.bytes; k++) ASSERT_EQ(slot.bytes[k], 0xEE);
  }
  // If every round succeeded, the noise would not be reaching the decoder's error paths.
  EXPECT_GT(failed, 0);
}

TEST(TbDecoder, BadArguments) {
  const Bytes file = emd_writer::write(emd_writer::compress(pattern_bytes(9000, 8)));
  Opened o(file);
  ASSERT_EQ(o.err, EMD_OK);
  Slot slot;
  ST_EMD_DECODER dec;
  emd_decoder_reset(&dec, slot.bytes);
  EXPECT_EQ(emd_read_block(nullptr, o.info, memory(file), 0), EMD_ERR_READ_DECODER);
  // 9000 bytes make blocks 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(emd_read_block(&dec, o.info, memory(file), 2), EMD_ERR_READ_BLOCK_NUMBER);
  EXPECT_EQ(emd_decode_block(&dec, o.info, 1), EMD_ERR_DECODE_COUNT);  // no block read
  ASSERT_EQ(emd_read_block(&dec, o.info, memory(file), 1), EMD_OK);
  EXPECT_EQ(emd_decode_block(&dec, o.info, 0), EMD_ERR_DECODE_COUNT);
  // The last block has 808 bytes; 809 is one too many, just as 0 is too few.
  EXPECT_EQ(emd_decode_block(&dec, o.info, 9000 - 8192 + 1), EMD_ERR_DECODE_COUNT);
  // The reset sets the tag, and both reading and decoding refuse a decoder without it. The reset
  // further down makes the decoder usable again.
  dec.tag = 0;
  EXPECT_EQ(emd_decode_block(&dec, o.info, 1), EMD_ERR_DECODE_DECODER);
  EXPECT_EQ(emd_read_block(&dec, o.info, memory(file), 0), EMD_ERR_READ_DECODER);
  Bytes cut(file.begin(), file.end() - 10);
  emd_decoder_reset(&dec, slot.bytes);
  EXPECT_EQ(emd_read_block(&dec, o.info, memory(cut), 1), EMD_ERR_READ_SHORT);
}

TEST(TbDecoder, ReadsFromAFile) {
  const Bytes plain = pattern_bytes(2 * 8192, 9);
  const Bytes bytes = emd_writer::write(emd_writer::compress(plain));
  // An array and not a pointer to a literal, because mkstemp writes the final name into it.
  char path[] = "/tmp/zemba-emd-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  close(fd);
  std::FILE* f = file_open_read(path);
  ASSERT_NE(f, nullptr);
  // `bytes` stays at its default, so the reads go through the open file; the size has to be filled
  // in as well.
  ST_EMD_SOURCE src;
  src.file = f;
  ASSERT_TRUE(file_size(f, &src.size));
  ST_EMD_INFO* info = nullptr;
  ASSERT_EQ(emd_open(&info, src), EMD_OK);
  Slot slot;
  ST_EMD_DECODER dec;
  emd_decoder_reset(&dec, slot.bytes);
  // Block 1 is read without block 0 before it, so the reader must find the block's offset in the
  // file by itself.
  ASSERT_EQ(emd_read_block(&dec, info, src, 1), EMD_OK);
  ASSERT_EQ(emd_decode_block(&dec, info, 8192), EMD_OK);
  EXPECT_EQ(std::memcmp(slot.bytes, plain.data() + 8192, 8192), 0);
  emd_free_info(info);
  file_close(f);
  std::remove(path);
}

}  // namespace
