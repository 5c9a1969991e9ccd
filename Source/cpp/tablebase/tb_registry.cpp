#include "tablebase/tb_registry.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tablebase/tb_cache.h"
#include "tablebase/tb_index.h"
#include "tablebase/tb_material.h"

ST_TB_DECODER_POOL tb_decoder_pool;

namespace {

// Set by the first compressed file ever registered; the pool is made from then on.
bool compressed_seen = false;

int table_men(int id) { return (int)std::strlen(tb_desc[id].name); }

TB_DIRECTORY_LISTER directory_lister = directory_names;

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The entry names of the directory being scanned, lower-cased and sorted,
// when it could be listed. A name that matches no entry even with letter case
// ignored cannot open, so it is not tried; any other name is opened, and the
// open decides (a file system may or may not tell case apart). The names
// tried are lower case already (table names, extents and extensions). Null
// while no listing is known: every name is tried.
const std::vector<std::string>* listed_names = nullptr;

bool may_exist(const char* name) {
  return !listed_names || std::binary_search(listed_names->begin(), listed_names->end(), name);
}

// The message of emd_open's error kinds.
const char* error_kind_text(int32_t err, char* buf, size_t size) {
  switch (emd_error_kind(err)) {
    case EMD_KIND_READ:
      return "read error\n";
    case EMD_KIND_MEMORY:
      return "out of memory\n";
    case EMD_KIND_BROKEN:
      return "file broken\n";
    default:
      std::snprintf(buf, size, "error %d\n", (int)err);
      return buf;
  }
}

// Appends text to a path of `len` characters; false when the path would reach
// the length limit.
bool append(char* path, size_t* len, const char* text) {
  size_t n = std::strlen(text);
  if (*len + n >= (size_t)TB_PATH_LIMIT) return false;
  std::memcpy(path + *len, text, n + 1);
  *len += n;
  return true;
}

void release_registry() {
  for (int id = 1; id <= TB_TABLE_COUNT; id++) {
    ST_TB_DESC& d = tb_desc[id];
    for (int side = 0; side < 2; side++) {
      std::free(d.buckets[side]);
      d.buckets[side] = nullptr;
      for (int e = 0; e < TB_MAX_EXTENTS; e++) {
        std::free(d.file_name[side][e].exchange(nullptr, std::memory_order_relaxed));
        emd_free_info(d.decode_info[side][e]);
        d.decode_info[side][e] = nullptr;
      }
      spin_unlock(&d.file_lock[side]);
    }
  }
  for (ST_EMD_DECODER*& dec : tb_decoder_pool.slot) {
    delete dec;
    dec = nullptr;
  }
  spin_unlock(&tb_decoder_pool.lock);
}

// A plain 8-bit file's size is checked when the table side is short enough
// to sit in one file; compressed files say how many positions they hold.
void check_plain_file(int id, int side, std::FILE* f, const char* path) {
  const ST_TB_DESC& d = tb_desc[id];
  if ((d.flags & TB_FLAG_16BIT) || (uint64_t)d.length[side] >= (uint64_t)1 << 31) return;
  uint64_t size;
  if (!file_size(f, &size)) tb_fatal("*** Seek in %s failed\n", path);
  check_tablebase_size(id, side, size, path);
}

ST_EMD_INFO* open_compressed_file(int id, int side, std::FILE* f, const char* path) {
  compressed_seen = true;
  ST_EMD_SOURCE src;
  src.file = f;
  if (!file_size(f, &src.size)) tb_fatal("*** Seek in %s failed\n", path);
  ST_EMD_INFO* info = nullptr;
  if (int32_t err = emd_open(&info, src)) {
    char buf[32];
    tb_fatal("*** Unable to read %s - %s", path, error_kind_text(err, buf, sizeof buf));
  }
  if (info->block_bits != EMD_BLOCK_BITS)
    tb_fatal("*** %s: Unsupported block size %d\n", path, (int)info->block_size);
  uint64_t n = info->block_count;
  uint64_t positions = (tb_desc[id].flags & TB_FLAG_16BIT)
                           ? (n - 1) * (EMD_BLOCK_SIZE / 2) + info->last_block_size / 2
                           : (n - 1) * EMD_BLOCK_SIZE + info->last_block_size;
  check_tablebase_size(id, side, positions, path);
  return info;
}

}  // namespace

void tb_set_directory_lister(TB_DIRECTORY_LISTER lister) {
  directory_lister = lister ? lister : directory_names;
}

void tb_fatal(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  std::_Exit(1);
}

ST_EMD_DECODER* tb_decoder_take() {
  for (;;) {
    spin_lock(&tb_decoder_pool.lock);
    for (ST_EMD_DECODER*& slot : tb_decoder_pool.slot)
      if (slot) {
        ST_EMD_DECODER* dec = slot;
        slot = nullptr;
        spin_unlock(&tb_decoder_pool.lock);
        return dec;
      }
    // Only while more threads decode than there are decoders, which no
    // configuration allows; a holder gives its decoder back without a lock.
    spin_unlock(&tb_decoder_pool.lock);
    cpu_pause();
  }
}

void tb_decoder_return(ST_EMD_DECODER* dec) {
  spin_lock(&tb_decoder_pool.lock);
  for (ST_EMD_DECODER*& slot : tb_decoder_pool.slot)
    if (!slot) {
      slot = dec;
      break;
    }
  spin_unlock(&tb_decoder_pool.lock);
}

int tb_extent_count(int id, int side) {
  if (!(tb_desc[id].flags & TB_FLAG_SPLIT)) return 1;
  return (int)(tb_side_bytes(id, side) >> 31) + 1;
}

void check_tablebase_size(int id, int side, uint64_t size, const char* path) {
  const ST_TB_DESC& d = tb_desc[id];
  const uint64_t length = d.length[side];
  uint64_t full = length, last = length;
  if (d.flags & TB_FLAG_SPLIT) {
    full = (uint64_t)1 << ((d.flags & TB_FLAG_16BIT) ? 30 : 31);
    last = length % full;
  }
  if (size != full && size != last)
    tb_fatal("*** %s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", path, full, last, size);
}

int register_tablebase_file(const char* directory, int id, int side, int extent) {
  side = tb_table_side(id, side);
  ST_TB_DESC& d = tb_desc[id];
  if (d.file_name[side][extent].load(std::memory_order_relaxed)) return 1;
  if (!drive_usable(directory)) return 0;

  // base = directory, separator (unless it ends with one), name, and for a
  // split table a dot and the extent's character.
  char path[TB_PATH_LIMIT];
  size_t base = 0;
  path[0] = 0;
  const size_t dir_len = std::strlen(directory);
  if (!append(path, &base, directory)) return 0;
  if (dir_len && directory[dir_len - 1] != PATH_SEPARATOR) {
    const char sep[2] = {PATH_SEPARATOR, 0};
    if (!append(path, &base, sep)) return 0;
  }
  const char* const file_name = path + base;
  if (!append(path, &base, d.name)) return 0;
  const bool split = (d.flags & TB_FLAG_SPLIT) != 0;
  if (split) {
    const char part[3] = {'.', (char)(extent < 10 ? '0' + extent : 'a' + extent - 10), 0};
    if (!append(path, &base, part)) return 0;
  }
  const char* ext = side ? "nbb" : "nbw";
  char forms[5][16];
  std::snprintf(forms[0], sizeof forms[0], ".%s", ext);
  std::snprintf(forms[1], sizeof forms[1], ".%s.emd", ext);
  std::snprintf(forms[2], sizeof forms[2], "_%s.emd", ext);
  std::snprintf(forms[3], sizeof forms[3], "_%s_emd", ext);
  std::snprintf(forms[4], sizeof forms[4], "%s.emd", ext);
  const int form_count = split ? 2 : table_men(id) <= 5 ? 5 : 4;

  std::FILE* f = nullptr;
  int form = 0;
  for (; form < form_count; form++) {
    size_t len = base;
    if (append(path, &len, forms[form]) && may_exist(file_name) && (f = file_open_read(path)))
      break;
  }
  if (!f) return 0;

  ST_EMD_INFO* info = nullptr;
  if (form == 0)
    check_plain_file(id, side, f, path);
  else
    info = open_compressed_file(id, side, f, path);
  file_close(f);

  if (!register_material(d)) tb_fatal("*** Unable to register %s\n", path);
  size_t len = std::strlen(path);
  char* copy = (char*)tb_malloc(len + 1);
  std::memcpy(copy, path, len + 1);
  d.file_name[side][extent].store(copy, std::memory_order_relaxed);
  if (!d.buckets[side]) {
    d.buckets[side] = (ST_TB_BUCKET*)tb_malloc(sizeof(ST_TB_BUCKET) * TB_BUCKETS);
    for (int b = 0; b < TB_BUCKETS; b++) new (&d.buckets[side][b]) ST_TB_BUCKET();
  }
  d.decode_info[side][extent] = info;
  return 1;
}

int register_tablebases(const char* paths) {
  drive_scan_begin();
  close_tablebase_files();
  tb_cache_reset_locks();
  init_index_tables();
  build_material_tree();
  release_registry();
  if (!paths) return 0;

  int best = 0;
  char element[TB_PATH_LIMIT];
  for (const char* p = paths;;) {
    size_t n = std::strcspn(p, ",;");
    if (n < (size_t)TB_PATH_LIMIT) {
      std::memcpy(element, p, n);
      element[n] = 0;
    }
    // A directory that is not there would cost thousands of failed opens at
    // every "go"; its drive is checked first, as for each of its files.
    const bool usable =
        n < (size_t)TB_PATH_LIMIT && drive_usable(element) && !directory_missing(element);
    if (usable) {
      // One listing of the directory spares the opens of the names it lacks.
      std::vector<std::string> names;
      if (directory_lister(element, &names)) {
        for (std::string& name : names)
          for (char& c : name) c = lower_ascii(c);
        std::sort(names.begin(), names.end());
        listed_names = &names;
      }
      for (int id = 1; id <= TB_TABLE_COUNT; id++) {
        const int sides = (tb_desc[id].flags & TB_FLAG_SYMMETRIC) ? 1 : 2;
        for (int side = 0; side < sides; side++) {
          const int extents = tb_extent_count(id, side);
          int e = 0;
          while (e < extents && register_tablebase_file(element, id, side, e)) e++;
          if (e > 0 && table_men(id) > best) best = table_men(id);
        }
      }
      listed_names = nullptr;
    }
    if (!p[n]) break;
    p += n + 1;
  }

  if (compressed_seen)
    for (ST_EMD_DECODER*& dec : tb_decoder_pool.slot) {
      if (dec) continue;
      dec = new (std::nothrow) ST_EMD_DECODER;
      if (!dec) tb_fatal("*** Reserva: error %d\n", 220421);
      emd_decoder_reset(dec, nullptr);
    }
  return best;
}
