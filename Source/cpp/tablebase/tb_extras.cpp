/*
 * Turns piece lists or a table name into five piece counts per colour for the material lookup, and
 * handles table sides whole: registering extents, closing files, loading a plain side into memory.
 * A load works only after registration, because it takes the path from the descriptor, where it
 * also leaves the buffer and its size.
 */
#include "tablebase/tb_extras.h"
#if defined(ZEMBA_REV12_EXTRAS)
#include <cstdio>
#include <cstdlib>

#include "tablebase/nalimov.h"
#include "tablebase/tb_cache.h"
#include "tablebase/tb_index.h"
#include "tablebase/tb_material.h"
#include "tablebase/tb_registry.h"

namespace {

void count_types(const int* types, int count, int32_t* counts) {
  for (int i = 0; i < count; i++)
    if (types[i] >= 1 && types[i] <= 5) counts[types[i] - 1]++;
}

int piece_level(char c) {
  switch (c) {
    case 'n':
      return 1;
    case 'b':
      return 2;
    case 'r':
      return 3;
    case 'q':
      return 4;
    default:
      return 0;  // 'p' and anything else
  }
}

}  // namespace

int32_t find_material_from_types(const int* white_types, const int* black_types, int white_count,
                                 int black_count) {
  int32_t counts[TB_MATERIAL_LEVELS] = {};
  count_types(white_types, white_count, counts);
  count_types(black_types, black_count, counts + 5);
  return find_material(counts);
}

// The first character is skipped unread, and the next 'k' switches to the second colour. For
// "krbknp", r and b raise counts[3] and counts[2], then n and p raise counts[6] and counts[5].
int32_t find_material_by_name(const char* name) {
  int32_t counts[TB_MATERIAL_LEVELS] = {};
  if (name[0] == 0) return find_material(counts);  // nothing to skip
  const char* p = name + 1;
  for (int colour = 0; colour < 2 && *p; colour++) {
    for (; *p && *p != 'k'; p++) counts[5 * colour + piece_level(*p)]++;
    if (*p == 'k') p++;
  }
  return find_material(counts);
}

// Stops at the first extent that fails, so later ones are not tried; one registered extent is
// enough for true.
bool register_table_side(const char* directory, int id, int side) {
  const int extents = tb_extent_count(id, side);
  int e = 0;
  while (e < extents && register_tablebase_file(directory, id, side, e)) e++;
  return e > 0;
}

void close_tablebases() {
  if (tb_cache_entry_count()) close_tablebase_files();
}

bool load_table_into_memory(int id, int side, uint8_t* buffer) {
  side = tb_table_side(id, side);
  ST_TB_DESC& d = tb_desc[id];
  if (!tablebase_side_available(id, side)) return false;
  if (d.flags & TB_FLAG_SPLIT) return false;
  // Decode information marks a compressed extent, whose bytes cannot serve as plain values.
  for (int e = 0; e < tb_extent_count(id, side); e++)
    if (d.decode_info[side][e]) return false;
  // A repeated call keeps the first memory and ignores the new buffer.
  if (d.memory_table[side]) return true;
  const char* path = d.file_name[side][0].load(std::memory_order_relaxed);
  std::FILE* f = path ? file_open_read(path) : nullptr;
  if (!f) return false;

  uint64_t size = tb_side_bytes(id, side);
  if (size == 0) {
    if (!file_size(f, &size) || std::fseek(f, 0, SEEK_SET) != 0) std::_Exit(1);
  }
  // A side larger than the address space cannot be held, whoever gives the memory.
  const bool fits = size <= (uint64_t)SIZE_MAX;
  uint8_t* memory = !fits ? nullptr : buffer ? buffer : (uint8_t*)std::malloc((size_t)size);
  if (!memory) tb_out_of_memory(size);
  if (std::fread(memory, 1, (size_t)size, f) != (size_t)size)
    tb_fatal("*** Error %s lectura\n", path);
  std::fclose(f);
  // The descriptor keeps this pointer, so a caller's buffer must stay valid while the table is in
  // use.
  d.memory_table[side] = memory;
  d.memory_bytes[side] = size;
  return true;
}

void cNalimov::reset_counters() {
  probes.store(0, std::memory_order_relaxed);
  hits.store(0, std::memory_order_relaxed);
}

#endif
