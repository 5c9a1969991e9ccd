#include "tablebase/tb_decoder.h"

#include <cstdlib>
#include <cstring>
#include <new>

const uint8 emd_banner[EMD_BANNER_SIZE] = {'Z', 'e', 'm', 'b', 'a', ' ', 't', 'a',
                                           'b', 'l', 'e', 'b', 'a', 's', 'e'};

namespace {

// The checksum table: the usual reflected CRC-32 table, but built with the
// odd/even test the other way round (every entry is the usual one XOR
// 0x2D02EF8D). Start value 0 and no final inversion.
struct CRC_TABLE {
  uint32_t entry[256];
  constexpr CRC_TABLE() : entry() {
    for (uint32_t v = 0; v < 256; v++) {
      uint32_t c = v;
      for (int k = 0; k < 8; k++) c = (c & 1) ? c >> 1 : (c >> 1) ^ 0xEDB88320u;
      entry[v] = c;
    }
  }
};
constexpr CRC_TABLE crc_table;

uint32_t read_be32(const uint8* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void bits_refill(ST_EMD_BITS* br) {
  uint32_t word = 0;
  if (br->pos + 2 <= br->limit)
    word = (uint32_t)br->in[br->pos] << 8 | br->in[br->pos + 1];
  else
    br->overrun = true;
  br->pos += 2;
  br->bits |= word << -br->count;
  br->count += 16;
}

// k <= 16.
inline uint32_t bits_take16(ST_EMD_BITS* br, int k) {
  if (k == 0) return 0;
  uint32_t v = br->bits >> (32 - k);
  br->bits <<= k;
  br->count -= k;
  if (br->count <= 0) bits_refill(br);
  return v;
}

inline int decode_symbol(ST_EMD_BITS* br, const int16_t* table, int root_bits) {
  int e = table[br->bits >> (32 - root_bits)];
  if (e >= 0) {
    bits_take16(br, e & 31);
    return e >> 5;
  }
  bits_take16(br, root_bits);
  do e = table[-e + (int)bits_take16(br, 1)];
  while (e < 0);
  return e;
}

// Length of a match symbol's copy; reads its extra bits.
inline uint32_t match_length(ST_EMD_BITS* br, int c) {
  if (c < 15) return (uint32_t)c + 1;
  int e = c - 14;
  return (1u << e) + emd_bits_take(br, e) + 14;
}

// Code lengths of at most 128 symbols: a width, then each length, a zero
// followed by the count of further zeros.
int32_t decode_short_lengths(ST_EMD_BITS* br, uint8* lengths, int n) {
  int width = (int)emd_bits_take(br, 5);
  int i = 0;
  while (i < n) {
    uint32_t v = emd_bits_take(br, width);
    lengths[i++] = (uint8)(v > 255 ? 255 : v);  // anything above 31 is refused later
    if (v == 0) {
      uint32_t z = emd_bits_take(br, 4);
      if (i + (int)z > n) return EMD_ERR_ZERO_RUN;
      for (; z > 0; z--) lengths[i++] = 0;
    }
    if (br->overrun) return EMD_ERR_STREAM_OVERRUN;
  }
  return EMD_OK;
}

}  // namespace

int64_t emd_source_read(const ST_EMD_SOURCE& src, uint64_t offset, void* buf, size_t n) {
  if (src.file) {
    bool read_error;
    return file_read_at(src.file, offset, buf, n, &read_error);
  }
  if (offset >= src.size) return 0;
  uint64_t left = src.size - offset;
  if (n > left) n = (size_t)left;
  std::memcpy(buf, src.bytes + offset, n);
  return (int64_t)n;
}

void emd_bits_start(ST_EMD_BITS* br, const uint8* in, uint32_t limit) {
  br->in = in;
  br->limit = limit;
  br->overrun = false;
  br->bits = 0;
  for (uint32_t k = 0; k < 4; k++) {
    br->bits <<= 8;
    if (k < limit) br->bits |= in[k];
  }
  if (limit < 4) br->overrun = true;
  br->pos = 4;
  br->count = 16;
}

uint32_t emd_bits_take(ST_EMD_BITS* br, int k) {
  if (k <= 16) return bits_take16(br, k);
  uint32_t high = bits_take16(br, 16);
  return high << (k - 16) | bits_take16(br, k - 16);
}

int emd_decode_symbol(ST_EMD_BITS* br, const int16_t* table, int root_bits) {
  return decode_symbol(br, table, root_bits);
}

uint32_t emd_crc32(const uint8* bytes, size_t count) {
  uint32_t c = 0;
  for (size_t i = 0; i < count; i++) c = crc_table.entry[(c ^ bytes[i]) & 255] ^ (c >> 8);
  return c;
}

int32_t build_huffman_table(int16_t* table, const uint8* lengths, int count, int root_bits) {
  int per_length[32] = {0};
  int used = 0, only = 0;
  for (int s = 0; s < count; s++) {
    if (lengths[s] > 31) return EMD_ERR_LENGTH_ABOVE_31;
    if (lengths[s]) {
      per_length[lengths[s]]++;
      used++;
      only = s;
    }
  }
  const int root_size = 1 << root_bits;
  // No symbol: every decode gives symbol 0; one symbol: every decode gives
  // it. Neither takes a bit.
  if (used <= 1) {
    if (used == 1 && lengths[only] != 1) return EMD_ERR_SINGLE_LENGTH;
    for (int i = 0; i < root_size; i++) table[i] = (int16_t)(only * 32);
    return EMD_OK;
  }
  uint64_t running = 0;
  for (int len = 31; len >= 1; len--) {
    running += (uint64_t)per_length[len];
    if (running & 1) return EMD_ERR_INCOMPLETE;
    running >>= 1;
  }
  if (running != 1) return EMD_ERR_OVERFULL;

  // First codeword of each length in canonical order: the shorter lengths
  // take the lower codewords.
  uint32_t next_code[32];
  next_code[1] = 0;
  for (int len = 2; len <= 31; len++)
    next_code[len] = (next_code[len - 1] + (uint32_t)per_length[len - 1]) << 1;

  // Codewords longer than the root continue in pairs of tree nodes behind it,
  // made when the first codeword passes through a slot.
  constexpr int16_t UNSET = INT16_MIN;
  for (int i = 0; i < root_size; i++) table[i] = UNSET;
  int next_node = root_size;
  for (int s = 0; s < count; s++) {
    int len = lengths[s];
    if (!len) continue;
    uint32_t cw = next_code[len]++;
    if (len <= root_bits) {
      int first = (int)(cw << (root_bits - len));
      for (int i = 0; i < 1 << (root_bits - len); i++) table[first + i] = (int16_t)(s * 32 + len);
      continue;
    }
    int16_t* slot = &table[cw >> (len - root_bits)];
    for (int bit = len - root_bits - 1; bit >= 0; bit--) {
      if (*slot == UNSET) {
        table[next_node] = table[next_node + 1] = UNSET;
        *slot = (int16_t)-next_node;
        next_node += 2;
      }
      slot = &table[-*slot + (int)((cw >> bit) & 1)];
    }
    *slot = (int16_t)s;
  }
  return EMD_OK;
}

int32_t decode_code_lengths(ST_EMD_BITS* br, uint8* lengths, int n) {
  if (emd_bits_take(br, 1)) {
    std::memset(lengths, 0, (size_t)n);
    return br->overrun ? EMD_ERR_STREAM_OVERRUN : EMD_OK;
  }
  if (n <= 128) return decode_short_lengths(br, lengths, n);

  // The block code's lengths come through two small codes of 64 symbols each,
  // themselves given as 128 short lengths: code A gives a length or a run of
  // one, code B the run's count.
  uint8 small[128];
  int32_t err = decode_code_lengths(br, small, 128);
  if (err) return err;
  int16_t code_a[256 + 128], code_b[256 + 128];
  if ((err = build_huffman_table(code_a, small, 64, 8))) return err;
  if ((err = build_huffman_table(code_b, small + 64, 64, 8))) return err;
  int i = 0;
  while (i < n) {
    int s = decode_symbol(br, code_a, 8);
    if (s < 32) {
      lengths[i++] = (uint8)s;
    } else {
      int c = decode_symbol(br, code_b, 8);
      uint64_t run =
          c < 32 ? (uint64_t)c + 2 : ((uint64_t)1 << (c - 32)) + emd_bits_take(br, c - 32) + 33;
      if (run > (uint64_t)(n - i)) return EMD_ERR_REPEAT_RUN;
      std::memset(lengths + i, s - 32, (size_t)run);
      i += (int)run;
    }
    if (br->overrun) return EMD_ERR_STREAM_OVERRUN;
  }
  return EMD_OK;
}

uint64_t emd_block_offset(const ST_EMD_INFO* info, uint32_t i) {
  if ((i & 8) == 0) return info->group_offsets[i >> 4] + info->block_deltas[i];
  return info->group_offsets[(i >> 4) + 1] - info->block_deltas[i];
}

void emd_free_info(ST_EMD_INFO* info) {
  if (!info) return;
  delete[] info->group_offsets;
  delete[] info->block_deltas;
  delete info;
}

int32_t emd_open(ST_EMD_INFO** out, const ST_EMD_SOURCE& src) {
  *out = nullptr;
  uint8 fixed[EMD_FIXED_HEADER];
  if (emd_source_read(src, 0, fixed, sizeof fixed) != (int64_t)sizeof fixed)
    return EMD_ERR_SHORT_HEADER;
  if (std::memcmp(fixed, emd_banner, EMD_BANNER_SIZE) != 0) return EMD_ERR_BANNER;
  const uint64_t header_size = read_be32(fixed + 64);
  const uint32_t bits = fixed[70];
  if (header_size < EMD_MIN_HEADER || bits > 16) return EMD_ERR_HEADER_SIZE;
  if (fixed[71] != EMD_DISTANCES) return EMD_ERR_DISTANCE_COUNT;
  if (read_be32(fixed + 76) != EMD_FORMAT_TAG) return EMD_ERR_FORMAT_TAG;
  // A header longer than the file cannot be read whole: refused before its
  // size, which may be absurd, is asked of the allocator.
  if (header_size > src.size) return EMD_ERR_HEADER_READ;
  // The block records, the sizes, at least one byte of code lengths and the
  // checksum must all lie in the header.
  const uint64_t blocks = read_be32(fixed + 72);
  const uint64_t sizes_at = EMD_FIXED_HEADER + 8 * blocks;
  const uint64_t sizes_bytes = ((blocks + 25) * bits + 7) / 8;
  if (blocks == 0 || sizes_at + sizes_bytes + 1 + 4 > header_size) return EMD_ERR_BLOCK_COUNT;

  uint8* header = new (std::nothrow) uint8[header_size];
  if (!header) return EMD_ERR_HEADER_MEMORY;
  std::memcpy(header, fixed, sizeof fixed);
  uint32_t* sizes = nullptr;
  ST_EMD_INFO* info = nullptr;
  int32_t err = EMD_OK;
  const uint32_t n = (uint32_t)blocks;
  const uint32_t limit = (uint32_t)header_size;  // below 2^32: it was read as 32 bits
  ST_EMD_BITS br;
  uint8 lengths[EMD_SYMBOLS];

  if (emd_source_read(src, EMD_FIXED_HEADER, header + EMD_FIXED_HEADER,
                      header_size - EMD_FIXED_HEADER) !=
      (int64_t)(header_size - EMD_FIXED_HEADER)) {
    err = EMD_ERR_HEADER_READ;
    goto done;
  }
  if (emd_crc32(header, header_size - 4) != read_be32(header + header_size - 4)) {
    err = EMD_ERR_CHECKSUM;
    goto done;
  }
  sizes = new (std::nothrow) uint32_t[(size_t)n + 1];
  if (!sizes) {
    err = EMD_ERR_SIZES_MEMORY;
    goto done;
  }
  info = new (std::nothrow) ST_EMD_INFO();
  if (info) {
    info->group_offsets = new (std::nothrow) uint64_t[(n >> 4) + 2];
    info->block_deltas = new (std::nothrow) uint32_t[(size_t)n + 1];
    if (!info->group_offsets || !info->block_deltas) {
      emd_free_info(info);
      info = nullptr;
    }
  }
  if (!info) {
    err = EMD_ERR_INFO_MEMORY;
    goto done;
  }
  info->block_bits = bits;
  info->block_size = 1u << bits;
  info->block_count = n;

  // N compressed sizes, the last block's size, the 24 distances; 0 stands for 2^B.
  emd_bits_start(&br, header + sizes_at, limit - (uint32_t)sizes_at);
  for (uint32_t i = 0; i <= n; i++) {
    uint32_t v = emd_bits_take(&br, (int)bits);
    sizes[i] = v ? v : info->block_size;
  }
  info->last_block_size = sizes[n];
  for (int d = 0; d < EMD_DISTANCES; d++) {
    uint32_t v = emd_bits_take(&br, (int)bits);
    info->distance[d] = (int32_t)(v ? v : info->block_size);
  }
  {
    const uint32_t lengths_at = (uint32_t)(sizes_at + sizes_bytes);
    emd_bits_start(&br, header + lengths_at, limit - lengths_at);
    if (decode_code_lengths(&br, lengths, EMD_SYMBOLS) != EMD_OK) {
      err = EMD_ERR_CODE_LENGTHS;
      goto done;
    }
    if (build_huffman_table(info->decode_table, lengths, EMD_SYMBOLS, EMD_ROOT_BITS) != EMD_OK) {
      err = EMD_ERR_CODE_TABLE;
      goto done;
    }
  }

  // Block offsets: every 16th in full, the others as a delta from their
  // group's first block (blocks 0-7 of a group) or back from the next group's
  // (blocks 8-15); the group after the last block starts at the end.
  {
    uint64_t at = header_size;
    for (uint32_t i = 0; i <= n; i++) {
      if ((i & 15) == 0) info->group_offsets[i >> 4] = at;
      if (i < n) at += sizes[i];
    }
    info->group_offsets[(n >> 4) + 1] = at;
    at = header_size;
    for (uint32_t i = 0; i <= n; i++) {
      info->block_deltas[i] = (uint32_t)((i & 8) == 0 ? at - info->group_offsets[i >> 4]
                                                      : info->group_offsets[(i >> 4) + 1] - at);
      if (i < n) at += sizes[i];
    }
  }

done:
  delete[] header;
  delete[] sizes;
  if (err) {
    emd_free_info(info);
    return err;
  }
  *out = info;
  return EMD_OK;
}

void emd_decoder_reset(ST_EMD_DECODER* dec, uint8* out) {
  dec->out_start = dec->out_pos = out;
  dec->block = dec->size = dec->compressed_size = -1;
  dec->available = 0;
  dec->match_distance = dec->match_left = 0;
  dec->tag = EMD_DECODER_TAG;
}

int32_t emd_read_block(ST_EMD_DECODER* dec, const ST_EMD_INFO* info, const ST_EMD_SOURCE& src,
                       uint32_t i) {
  if (!dec || dec->tag != EMD_DECODER_TAG) return EMD_ERR_READ_DECODER;
  if (i >= info->block_count) return EMD_ERR_READ_BLOCK_NUMBER;
  uint32_t size = i + 1 == info->block_count ? info->last_block_size : info->block_size;
  uint64_t at = emd_block_offset(info, i);
  uint64_t compressed = emd_block_offset(info, i + 1) - at;
  if (size > EMD_BLOCK_SIZE || compressed > EMD_BLOCK_SIZE) return EMD_ERR_BLOCK_TOO_LARGE;
  int64_t got = emd_source_read(src, at, dec->input, (size_t)compressed);
  if (got < 0) return EMD_ERR_READ_SEEK;
  if ((uint64_t)got != compressed) return EMD_ERR_READ_SHORT;
  std::memset(dec->input + compressed, 0, EMD_LOOKAHEAD);
  dec->block = (int32_t)i;
  dec->size = (int32_t)size;
  dec->compressed_size = (int32_t)compressed;
  dec->match_left = 0;
  dec->out_pos = dec->out_start;
  if (compressed == size) {
    std::memcpy(dec->out_start, dec->input, size);
    dec->available = (int32_t)size;
  } else {
    dec->available = 0;
  }
  return EMD_OK;
}

namespace {

// Copies a match one byte at a time where it overlaps itself, so that a
// distance shorter than the length repeats the bytes just written.
inline void copy_match(uint8* dst, uint32_t distance, uint32_t length) {
  const uint8* src = dst - distance;
  if (distance >= length) {
    std::memcpy(dst, src, length);
  } else {
    for (uint32_t k = 0; k < length; k++) dst[k] = src[k];
  }
}

}  // namespace

int32_t emd_decode_block(ST_EMD_DECODER* dec, const ST_EMD_INFO* info, int32_t n) {
  if (!dec || dec->tag != EMD_DECODER_TAG) return EMD_ERR_DECODE_DECODER;
  if (n <= 0 || n > dec->size) return EMD_ERR_DECODE_COUNT;
  if (dec->available >= n) return EMD_OK;

  ST_EMD_BITS* br = &dec->bits;
  if (dec->available == 0 && dec->match_left == 0)
    emd_bits_start(br, dec->input, (uint32_t)dec->compressed_size + EMD_LOOKAHEAD);
  uint8* const start = dec->out_start;
  uint8* const block_end = start + dec->size;
  uint8* const end = start + n;
  uint8* pos = dec->out_pos;
  const int16_t* table = info->decode_table;
  int32_t err = EMD_OK;

  // A match cut at the requested end resumes first.
  if (dec->match_left) {
    uint32_t take = dec->match_left;
    if (take > (uint32_t)(end - pos)) take = (uint32_t)(end - pos);
    copy_match(pos, dec->match_distance, take);
    pos += take;
    dec->match_left -= take;
  }
  while (pos < end) {
    int s = decode_symbol(br, table, EMD_ROOT_BITS);
    if (s < 256) {
      *pos++ = (uint8)s;
    } else {
      uint32_t v = (uint32_t)s - 256;
      uint32_t distance = (uint32_t)info->distance[v >> 5];
      uint32_t length = match_length(br, (int)(v & 31));
      if (distance > (uint32_t)(pos - start) || length > (uint32_t)(block_end - pos)) {
        err = EMD_ERR_BLOCK_BROKEN;
        break;
      }
      uint32_t take = length;
      if (take > (uint32_t)(end - pos)) take = (uint32_t)(end - pos);
      copy_match(pos, distance, take);
      pos += take;
      if (take < length) {
        dec->match_distance = distance;
        dec->match_left = length - take;
      }
    }
    if (br->overrun) {
      err = EMD_ERR_STREAM_OVERRUN;
      break;
    }
  }
  dec->out_pos = pos;
  dec->available = (int32_t)(pos - start);
  if (err) dec->size = -1;  // the block is gone: nothing more to decode from it
  return err;
}
