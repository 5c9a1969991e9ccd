// Compressed tablebase files (".emd"): the header reader and the block decoder.
//
// A file holds the bytes of a plain table file cut into blocks of 8192 bytes,
// each compressed alone with one canonical Huffman code over 256 literals and
// 768 match symbols (LZ77 with 24 match distances per file). The header is
// outside input: every field is checked before anything is allocated from it,
// and a damaged block fails instead of reading or writing out of its buffers.
// Reader and decoder take their bytes from a file or from memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "platform/platform.h"

constexpr int EMD_BANNER_SIZE = 64;
// The format's banner: "Zemba tablebase" and 49 zero bytes.
extern const uint8 emd_banner[EMD_BANNER_SIZE];

constexpr uint32_t EMD_FORMAT_TAG = 0x004001F5;
constexpr uint32_t EMD_DECODER_TAG = 0x79A3F29D;
constexpr int EMD_FIXED_HEADER = 80;
constexpr int EMD_MIN_HEADER = 84;
constexpr int EMD_BLOCK_BITS = 13;  // the only block size in use: 8192 bytes
constexpr int EMD_BLOCK_SIZE = 1 << EMD_BLOCK_BITS;
constexpr int EMD_DISTANCES = 24;
constexpr int EMD_SYMBOLS = 1024;
constexpr int EMD_ROOT_BITS = 13;
// Root table and the tree nodes of codewords longer than the root.
constexpr int EMD_TABLE_SIZE = (1 << EMD_ROOT_BITS) + 2048;
// The bit reader looks up to four bytes beyond the last bit it takes.
constexpr int EMD_LOOKAHEAD = 4;

// Error codes: (line << 8) | kind; the kind is the low byte.
enum : int32_t {
  EMD_OK = 0,
  EMD_KIND_READ = 2,
  EMD_KIND_MEMORY = 5,
  EMD_KIND_BROKEN = 6,
  EMD_KIND_ARGUMENT = 7,

  EMD_ERR_SHORT_HEADER = 177922,       // fewer than 80 header bytes
  EMD_ERR_BANNER = 178434,             // banner differs
  EMD_ERR_HEADER_SIZE = 180230,        // header size below 84 or B above 16
  EMD_ERR_DISTANCE_COUNT = 180998,     // distance count not 24
  EMD_ERR_FORMAT_TAG = 182278,         // format tag not 0x004001F5
  EMD_ERR_HEADER_MEMORY = 182789,      // no memory for the header
  EMD_ERR_HEADER_READ = 184066,        // fewer than H - 80 further header bytes
  EMD_ERR_CHECKSUM = 185862,           // header checksum differs
  EMD_ERR_SIZES_MEMORY = 189189,       // no memory for the size array
  EMD_ERR_INFO_MEMORY = 191493,        // no memory for the decode information
  EMD_ERR_CODE_LENGTHS = 204294,       // code lengths broken
  EMD_ERR_CODE_TABLE = 206086,         // block code table broken
  EMD_ERR_LENGTH_ABOVE_31 = 81158,     // a code length above 31
  EMD_ERR_SINGLE_LENGTH = 84230,       // a single used symbol whose length is not 1
  EMD_ERR_INCOMPLETE = 88070,          // code incomplete at some length
  EMD_ERR_OVERFULL = 89094,            // code over- or under-full
  EMD_ERR_ZERO_RUN = 109062,           // zero run passes the number of lengths
  EMD_ERR_REPEAT_RUN = 121094,         // repeat run passes the number of lengths
  EMD_ERR_READ_DECODER = 224775,       // read: decoder missing or not tagged
  EMD_ERR_READ_BLOCK_NUMBER = 225543,  // read: block number not below N
  EMD_ERR_READ_SEEK = 228354,          // read: seek failed
  EMD_ERR_READ_SHORT = 228866,         // read: short read of a block
  EMD_ERR_DECODE_DECODER = 235271,     // decode: decoder missing or not tagged
  EMD_ERR_DECODE_COUNT = 236039,       // decode: n is 0 or above the block size

  // Checks of outside input beyond the format's own.
  EMD_ERR_BLOCK_COUNT = 183558,      // N is 0 or its records and sizes do not fit in H
  EMD_ERR_BLOCK_TOO_LARGE = 225799,  // read: a block larger than the decoder's buffers
  EMD_ERR_STREAM_OVERRUN = 244486,   // a bit stream runs past its bytes
  EMD_ERR_BLOCK_BROKEN = 245766,     // a match reaches before the block or past its end
};
inline int32_t emd_error_kind(int32_t code) { return code & 255; }

// Where the reader takes its bytes: an open file, or bytes in memory.
struct ST_EMD_SOURCE {
  std::FILE* file = nullptr;
  const uint8* bytes = nullptr;
  uint64_t size = 0;  // of the file or the memory
};
// Reads up to n bytes at offset: the count read, or -1 when a file's seek fails.
int64_t emd_source_read(const ST_EMD_SOURCE& src, uint64_t offset, void* buf, size_t n);

// Decode information of one compressed file, read-only while probing.
struct ST_EMD_INFO {
  int16_t decode_table[EMD_TABLE_SIZE];
  int32_t distance[EMD_DISTANCES];
  uint64_t* group_offsets;  // (N >> 4) + 2: the offset of every 16th block, then the end
  uint32_t* block_deltas;   // N + 1: each block's distance from its group's start or end
  uint32_t block_bits;
  uint32_t block_size;
  uint32_t last_block_size;
  uint32_t block_count;
};

// Bit reader over a byte buffer, most significant bit first. It never reads
// at or beyond `limit`; past it, zeros come in and `overrun` is set.
struct ST_EMD_BITS {
  const uint8* in;
  uint32_t pos;
  uint32_t limit;
  uint32_t bits;
  int32_t count;  // bits that may still be taken before the next refill
  bool overrun;
};
void emd_bits_start(ST_EMD_BITS* br, const uint8* in, uint32_t limit);
// Takes k bits (0 <= k <= 32).
uint32_t emd_bits_take(ST_EMD_BITS* br, int k);

// One decoder of the pool: its input buffer and the state of one block decode.
struct ST_EMD_DECODER {
  uint8 input[EMD_BLOCK_SIZE + EMD_LOOKAHEAD];
  uint8* out_start;  // where the block goes (a cache slot)
  uint8* out_pos;
  int32_t block;
  int32_t size;  // uncompressed size of the block
  int32_t compressed_size;
  int32_t available;  // bytes of the block already in the output
  ST_EMD_BITS bits;
  uint32_t match_distance;  // pending match: its distance and the bytes still to copy
  uint32_t match_left;
  uint32_t tag;
};
// Prepares a decoder to write blocks to `out` (at least the block size), no block held.
void emd_decoder_reset(ST_EMD_DECODER* dec, uint8* out);

// emd_open builds the decode information of a compressed file; the caller owns
// it (emd_free_info). The source size must be the whole file's. Any block size
// up to 2^16 opens (blocks larger than the decoder's buffer fail when read),
// and blocks that lie past the end of the file fail when read, not here.
int32_t emd_open(ST_EMD_INFO** out, const ST_EMD_SOURCE& src);
void emd_free_info(ST_EMD_INFO* info);
// Offset of block i within the file (i = N: the end of the last block).
uint64_t emd_block_offset(const ST_EMD_INFO* info, uint32_t i);
// Reads block i into the decoder; a stored block goes straight to the output.
int32_t emd_read_block(ST_EMD_DECODER* dec, const ST_EMD_INFO* info, const ST_EMD_SOURCE& src,
                       uint32_t i);
// Decodes the block held by the decoder until its first n bytes are there
// (1 <= n <= the block's size); a later call with a larger n goes on.
int32_t emd_decode_block(ST_EMD_DECODER* dec, const ST_EMD_INFO* info, int32_t n);

uint32_t emd_crc32(const uint8* bytes, size_t count);
// Canonical Huffman decode table of `count` symbols with a root of `root_bits`
// bits; `table` holds 2^root_bits entries plus 2 * count tree nodes.
int32_t build_huffman_table(int16_t* table, const uint8* lengths, int count, int root_bits);
// Decodes one symbol through a table built with the same root_bits.
int emd_decode_symbol(ST_EMD_BITS* br, const int16_t* table, int root_bits);
// Reads n code lengths (the block code's 1024 or fewer).
int32_t decode_code_lengths(ST_EMD_BITS* br, uint8* lengths, int n);
