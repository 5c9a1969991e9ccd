// Book files and page lookup. A book file is outside input: every read and
// seek is checked, offsets are 64-bit, and every scan is bounded by the bytes
// actually read, so no file can make the reader leave its buffers or loop.
#include "book/bookctg.h"

#include <cstring>
#include <fstream>

namespace {

// std::filebuf gives raw-byte reads and 64-bit positions on every platform.
std::filebuf ctg_file;
std::filebuf cto_file;
uint32_t page_low;
uint32_t page_high;

constexpr size_t NAME_ROOM = 1024;

const uint32_t ctg_hash_table[64] = {
    0x3100D2BF, 0x3118E3DE, 0x34AB1372, 0x2807A847, 0x1633F566, 0x2143B359, 0x26D56488, 0x3B9E6F59,
    0x37755656, 0x3089CA7B, 0x18E92D85, 0x0CD0E9D8, 0x1A9E3B54, 0x3EAA902F, 0x0D9BFAAE, 0x2F32B45B,
    0x31ED6102, 0x3D3C8398, 0x146660E3, 0x0F8D4B76, 0x02C77A5F, 0x146C8799, 0x1C47F51F, 0x249F8F36,
    0x24772043, 0x1FBC1E4D, 0x1E86B3FA, 0x37DF36A6, 0x16ED30E4, 0x02C3148E, 0x216E5929, 0x0636B34E,
    0x317F9F56, 0x15F09D70, 0x131026FB, 0x38C784B1, 0x29AC3305, 0x2B485DC5, 0x3C049DDC, 0x35A9FBCD,
    0x31D5373B, 0x2B246799, 0x0A2923D3, 0x08A96E9D, 0x30031A9F, 0x08F525B5, 0x33611C06, 0x2409DB98,
    0x0CA4FEB2, 0x1000B71E, 0x30566E32, 0x39447D31, 0x194E3752, 0x08233A95, 0x0F38FE36, 0x29C7CD57,
    0x0F7B3A39, 0x328E8A16, 0x1E7D1388, 0x0FBA78F5, 0x274C7E7C, 0x1E8BE65C, 0x2FA0B0BB, 0x1EB6C371,
};

uint32_t be16(const uint8* p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t be24(const uint8* p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }
uint32_t be32(const uint8* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Reads up to n bytes at offset; returns the number read, 0 when the seek or
// the read fails (a read error, a directory in place of a file, throws inside
// the library).
size_t read_at(std::filebuf& f, uint64_t offset, uint8* buf, size_t n) {
  try {
    std::streampos target = std::streampos(std::streamoff(offset));
    if (f.pubseekpos(target, std::ios::in) != target) return 0;
    std::streamsize got = f.sgetn(reinterpret_cast<char*>(buf), (std::streamsize)n);
    return got > 0 ? (size_t)got : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

cBook::~cBook() {}

bool ctg_book_open() { return ctg_file.is_open(); }

void ctg_close_files() {
  if (ctg_file.is_open()) ctg_file.close();
  if (cto_file.is_open()) cto_file.close();
}

bool init_ctg_book(const char* filename) {
  ctg_close_files();
  if (filename == nullptr || filename[0] == 0) return false;
  size_t len = std::strlen(filename);
  if (len >= NAME_ROOM) return false;
  char name[NAME_ROOM];
  std::memcpy(name, filename, len + 1);

  const auto mode = std::ios::in | std::ios::binary;
  ctg_file.open(name, mode);
  name[len - 1] = 'o';
  cto_file.open(name, mode);
  name[len - 1] = 'b';
  std::filebuf ctb_file;
  ctb_file.open(name, mode);

  uint8 bounds[12];
  bool ok = ctg_file.is_open() && cto_file.is_open() && ctb_file.is_open() &&
            read_at(ctb_file, 0, bounds, sizeof bounds) == sizeof bounds;
  if (ctb_file.is_open()) ctb_file.close();
  if (!ok) {
    ctg_close_files();
    return false;
  }
  page_low = be32(bounds + 4);
  page_high = be32(bounds + 8);
  return true;
}

uint32_t ctg_signature_hash(const ctg_signature_t* sig) {
  uint32_t h = 0;
  unsigned k = 0;
  int n = sig->length < 0 ? 0 : sig->length > 64 ? 64 : sig->length;
  for (int i = 0; i < n; i++) {
    unsigned b = sig->data[i];
    k = (k + 61 - 4 * (b & 15)) & 63;
    h += ctg_hash_table[k];
    k = (k + 61 - 4 * (b >> 4)) & 63;
    h += ctg_hash_table[k];
  }
  return h;
}

bool ctg_get_page_index(uint32_t hash, int32_t* page) {
  if (!cto_file.is_open()) return false;
  // Slots grow strictly from one round to the next. Kept in 64 bits, the
  // slot passes any 32-bit `high` by the 33rd round, so the walk always ends.
  for (uint64_t mask = 1; mask < (1ull << 34); mask = 2 * mask + 1) {
    uint64_t slot = (hash & mask) + mask;
    if (slot >= page_low) {
      uint8 raw[4];
      // A slot past the end of the file: every later slot is further still.
      if (read_at(cto_file, 16 + 4 * slot, raw, 4) != 4) return false;
      int32_t p = (int32_t)be32(raw);
      if (p >= 0) {
        *page = p;
        return true;
      }
    }
    if (slot > page_high) return false;
  }
  return false;
}

bool ctg_lookup_entry(int32_t page, const ctg_signature_t* sig, ctg_entry_t* entry) {
  if (page < 0 || !ctg_file.is_open()) return false;
  if (sig->length < 1 || sig->length > 31) return false;
  uint8 buf[CTG_PAGE_SIZE];
  size_t got = read_at(ctg_file, ((uint64_t)page + 1) * CTG_PAGE_SIZE, buf, sizeof buf);
  if (got < 4) return false;
  uint32_t count = be16(buf);
  size_t e = 4;
  for (uint32_t i = 0; i < count; i++) {
    // Each entry must lie inside the bytes read; a count or a length that
    // runs past them ends the search.
    if (e >= got) return false;
    size_t n = buf[e] & 31;
    if (e + n >= got) return false;
    size_t moves_len = buf[e + n];
    if ((int)n == sig->length && std::memcmp(buf + e, sig->data, n) == 0) {
      size_t s = e + n + moves_len;
      if (s + 33 > got) return false;
      std::memset(entry, 0, sizeof *entry);
      if (moves_len > 1) {
        // More than 50 moves do not fit the record: the rest are dropped.
        size_t bytes = moves_len - 1;
        if (bytes > sizeof entry->move_pairs) bytes = sizeof entry->move_pairs;
        std::memcpy(entry->move_pairs, buf + e + n + 1, bytes);
        entry->move_count = (int32_t)(bytes / 2);
      }
      const uint8* st = buf + s;
      entry->games = (int32_t)be24(st);
      entry->losses = (int32_t)be24(st + 3);
      entry->wins = (int32_t)be24(st + 6);
      entry->draws = (int32_t)be24(st + 9);
      entry->unused_stats[0] = (int32_t)be32(st + 12);
      entry->unused_stats[1] = (int32_t)be24(st + 16);
      entry->unused_stats[2] = (int32_t)be32(st + 19);
      entry->unused_stats[3] = (int32_t)be24(st + 23);
      entry->unused_stats[4] = (int32_t)be32(st + 26);
      entry->recommendation = st[30];
      entry->unused_tail[0] = st[31];
      entry->unused_tail[1] = st[32];
      return true;
    }
    e += n + moves_len + 33;
  }
  return false;
}

bool ctg_get_entry(const ST_POSITION* pos, ctg_entry_t* entry) {
  if (!ctg_file.is_open()) return false;
  ctg_signature_t sig;
  position_to_ctg_signature(pos, &sig);
  int32_t page;
  if (!ctg_get_page_index(ctg_signature_hash(&sig), &page)) return false;
  return ctg_lookup_entry(page, &sig, entry);
}
