// A small writer of compressed tablebase files for the tests, written from the
// file layout alone (it shares no code with the engine's reader): the header
// with its sizes, distances and code lengths, stored blocks and blocks coded
// with a canonical Huffman code over literals and matches.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <queue>
#include <vector>

namespace emd_writer {

using Bytes = std::vector<uint8_t>;

// Most significant bit first.
struct BitWriter {
  Bytes out;
  int used = 8;  // bits used in the last byte
  void put(uint64_t value, int bits) {
    for (int k = bits - 1; k >= 0; k--) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if ((value >> k) & 1) out.back() |= (uint8_t)(0x80 >> used);
      used++;
    }
  }
};

// The format's checksum, bit by bit: reflected polynomial 0xEDB88320, start
// value 0, no final inversion, the table built with the odd/even test reversed.
inline uint32_t checksum(const uint8_t* p, size_t n) {
  uint32_t table[256];
  for (uint32_t v = 0; v < 256; v++) {
    uint32_t c = v;
    for (int k = 0; k < 8; k++) c = (c & 1) ? c >> 1 : (c >> 1) ^ 0xEDB88320u;
    table[v] = c;
  }
  uint32_t c = 0;
  for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 255] ^ (c >> 8);
  return c;
}

// Canonical codewords for the given lengths (0 = unused).
inline std::vector<uint32_t> canonical_codes(const std::vector<int>& lengths) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int len = 1; len <= 31; len++) {
    for (size_t s = 0; s < lengths.size(); s++)
      if (lengths[s] == len) codes[s] = code++;
    code <<= 1;
  }
  return codes;
}

// Huffman code lengths from symbol counts; a single used symbol gets length 1.
inline std::vector<int> huffman_lengths(const std::vector<uint64_t>& freq) {
  std::vector<int> lengths(freq.size(), 0);
  struct Node {
    uint64_t weight;
    int index;
  };
  std::vector<int> parent;
  auto cmp = [](const Node& a, const Node& b) { return a.weight > b.weight; };
  std::priority_queue<Node, std::vector<Node>, decltype(cmp)> heap(cmp);
  std::vector<int> leaf_node(freq.size(), -1);
  for (size_t s = 0; s < freq.size(); s++)
    if (freq[s]) {
      leaf_node[s] = (int)parent.size();
      heap.push({freq[s], (int)parent.size()});
      parent.push_back(-1);
    }
  if (heap.size() == 1) {
    for (size_t s = 0; s < freq.size(); s++)
      if (freq[s]) lengths[s] = 1;
    return lengths;
  }
  while (heap.size() > 1) {
    Node a = heap.top();
    heap.pop();
    Node b = heap.top();
    heap.pop();
    int id = (int)parent.size();
    parent.push_back(-1);
    parent[a.index] = parent[b.index] = id;
    heap.push({a.weight + b.weight, id});
  }
  for (size_t s = 0; s < freq.size(); s++) {
    if (leaf_node[s] < 0) continue;
    int depth = 0;
    for (int n = leaf_node[s]; parent[n] >= 0; n = parent[n]) depth++;
    lengths[s] = depth;
  }
  return lengths;
}

// One symbol of a block: a literal byte or a match of `length` at distance
// number `distance_index`.
struct Token {
  bool match = false;
  uint8_t literal = 0;
  int distance_index = 0;
  uint32_t length = 0;
};
inline Token literal(uint8_t b) { return Token{false, b, 0, 0}; }
inline Token match(int distance_index, uint32_t length) {
  return Token{true, 0, distance_index, length};
}

// Symbol, extra-bit count and extra bits of a token.
inline void token_symbol(const Token& t, int* symbol, int* extra_bits, uint32_t* extra) {
  *extra_bits = 0;
  *extra = 0;
  if (!t.match) {
    *symbol = t.literal;
    return;
  }
  int c;
  if (t.length <= 15) {
    c = (int)t.length - 1;
  } else {
    int e = 1;
    while ((1u << (e + 1)) <= t.length - 14) e++;
    c = 14 + e;
    *extra_bits = e;
    *extra = t.length - 14 - (1u << e);
  }
  *symbol = 256 + t.distance_index * 32 + c;
}

struct Block {
  uint32_t size = 0;          // uncompressed size
  bool stored = false;        // written as is
  Bytes bytes;                // the plain bytes (needed when stored)
  std::vector<Token> tokens;  // a coded block
  int pad_bytes = 0;          // extra zero bytes after the coded stream
};

struct File {
  int block_bits = 13;
  uint32_t distances[24];
  std::vector<Block> blocks;
  bool lengths_all_zero = false;    // the one-bit "every length 0" code
  std::vector<int> forced_lengths;  // block code lengths to write instead of Huffman's
  File() {
    for (int d = 0; d < 24; d++) distances[d] = (uint32_t)d + 1;
  }
};

// Writes `count` lengths below 32 in the short form: a 5-bit width, the
// lengths, every 0 followed by a 4-bit count of further zeros.
inline void put_short_lengths(BitWriter& w, const std::vector<int>& lengths) {
  w.put(0, 1);
  int width = 5;
  w.put((uint64_t)width, 5);
  for (size_t i = 0; i < lengths.size();) {
    w.put((uint64_t)lengths[i], width);
    if (lengths[i] == 0) {
      size_t z = 0;
      while (z < 15 && i + 1 + z < lengths.size() && lengths[i + 1 + z] == 0) z++;
      w.put(z, 4);
      i += 1 + z;
    } else {
      i++;
    }
  }
}

// The block code's 1024 lengths through the two small codes: code A (64
// symbols of length 6) gives a length (below 32) or a run of one (32 + the
// length), code B (64 symbols of length 6) the run's count.
inline void put_block_lengths(BitWriter& w, const std::vector<int>& lengths) {
  w.put(0, 1);
  put_short_lengths(w, std::vector<int>(128, 6));
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) run++;
    if (run < 2) {
      w.put((uint64_t)lengths[i], 6);
      i++;
      continue;
    }
    w.put(32 + (uint64_t)lengths[i], 6);
    if (run <= 33) {
      w.put(run - 2, 6);
    } else {
      int e = 0;
      while (e < 31 && ((uint64_t)1 << (e + 1)) <= run - 33) e++;
      w.put(32 + (uint64_t)e, 6);
      w.put(run - 33 - ((uint64_t)1 << e), e);
    }
    i += run;
  }
}

inline void put_be32(Bytes& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)(v >> 24);
  b[at + 1] = (uint8_t)(v >> 16);
  b[at + 2] = (uint8_t)(v >> 8);
  b[at + 3] = (uint8_t)v;
}

// Rewrites the checksum of a header of size H (after an edit to it).
inline void fix_checksum(Bytes& file) {
  uint32_t h =
      (uint32_t)file[64] << 24 | (uint32_t)file[65] << 16 | (uint32_t)file[66] << 8 | file[67];
  put_be32(file, h - 4, checksum(file.data(), h - 4));
}

inline Bytes write(const File& f) {
  // The block code: Huffman over every coded block's symbols.
  std::vector<int> lengths(1024, 0);
  if (!f.forced_lengths.empty()) {
    lengths = f.forced_lengths;
  } else if (!f.lengths_all_zero) {
    std::vector<uint64_t> freq(1024, 0);
    for (const Block& b : f.blocks)
      for (const Token& t : b.tokens) {
        int s, e;
        uint32_t x;
        token_symbol(t, &s, &e, &x);
        freq[(size_t)s]++;
      }
    lengths = huffman_lengths(freq);
  }
  std::vector<uint32_t> codes = canonical_codes(lengths);

  // A code of one symbol (or none) takes no bits.
  const bool no_bits = std::count_if(lengths.begin(), lengths.end(), [](int l) { return l; }) <= 1;
  std::vector<Bytes> bodies;
  for (const Block& b : f.blocks) {
    if (b.stored) {
      bodies.push_back(b.bytes);
      continue;
    }
    BitWriter w;
    for (const Token& t : b.tokens) {
      int s, e;
      uint32_t x;
      token_symbol(t, &s, &e, &x);
      if (!no_bits) w.put(codes[(size_t)s], lengths[(size_t)s]);
      if (e) w.put(x, e);
    }
    for (int k = 0; k < b.pad_bytes; k++) w.out.push_back(0);
    // A coded block must come out shorter than the block (the same size reads
    // as stored, and a size field holds at most 2^B): else it is stored.
    if (!b.bytes.empty() && (w.out.size() == b.size || w.out.size() > (1u << f.block_bits)))
      w.out = b.bytes;
    bodies.push_back(w.out);
  }

  const uint32_t n = (uint32_t)f.blocks.size();
  const int bits = f.block_bits;
  BitWriter sizes;
  for (uint32_t i = 0; i < n; i++) sizes.put(bodies[i].size() & ((1u << bits) - 1), bits);
  sizes.put(n ? f.blocks[n - 1].size & ((1u << bits) - 1) : 0, bits);
  for (int d = 0; d < 24; d++) sizes.put(f.distances[d] & ((1u << bits) - 1), bits);
  BitWriter code;
  if (f.lengths_all_zero)
    code.put(1, 1);
  else
    put_block_lengths(code, lengths);

  Bytes out(80, 0);
  static const char banner[] = "Zemba tablebase";
  std::memcpy(out.data(), banner, 15);
  out[70] = (uint8_t)bits;
  out[71] = 24;
  put_be32(out, 72, n);
  put_be32(out, 76, 0x004001F5);
  out.resize(80 + 8 * (size_t)n, 0);
  out.insert(out.end(), sizes.out.begin(), sizes.out.end());
  out.insert(out.end(), code.out.begin(), code.out.end());
  out.resize(out.size() + 4, 0);
  put_be32(out, 64, (uint32_t)out.size());
  fix_checksum(out);
  for (const Bytes& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Greedy LZ over the file's 24 distances, matches of 3 bytes or more.
inline std::vector<Token> tokenize(const uint8_t* p, uint32_t size, const uint32_t* distances) {
  std::vector<Token> tokens;
  for (uint32_t pos = 0; pos < size;) {
    uint32_t best = 0;
    int best_d = 0;
    for (int d = 0; d < 24; d++) {
      uint32_t dist = distances[d];
      if (dist > pos) continue;
      uint32_t len = 0;
      while (pos + len < size && p[pos + len] == p[pos + len - dist]) len++;
      if (len > best) {
        best = len;
        best_d = d;
      }
    }
    if (best >= 3) {
      tokens.push_back(match(best_d, best));
      pos += best;
    } else {
      tokens.push_back(literal(p[pos]));
      pos++;
    }
  }
  return tokens;
}

// Each block of a plain table coded alone.
inline File compress(const Bytes& plain, int block_bits = 13) {
  File f;
  f.block_bits = block_bits;
  const uint32_t block = 1u << f.block_bits;
  for (size_t at = 0; at < plain.size(); at += block) {
    Block b;
    b.size = (uint32_t)std::min<size_t>(block, plain.size() - at);
    b.bytes.assign(plain.begin() + (long)at, plain.begin() + (long)(at + b.size));
    b.tokens = tokenize(b.bytes.data(), b.size, f.distances);
    b.pad_bytes = 1;  // a code of a single symbol takes no bits, yet a block has a byte
    f.blocks.push_back(b);
  }
  return f;
}

// Every block stored.
inline File store(const Bytes& plain) {
  File f;
  f.lengths_all_zero = true;
  const uint32_t block = 1u << f.block_bits;
  for (size_t at = 0; at < plain.size(); at += block) {
    Block b;
    b.size = (uint32_t)std::min<size_t>(block, plain.size() - at);
    b.stored = true;
    b.bytes.assign(plain.begin() + (long)at, plain.begin() + (long)(at + b.size));
    f.blocks.push_back(b);
  }
  return f;
}

}  // namespace emd_writer
