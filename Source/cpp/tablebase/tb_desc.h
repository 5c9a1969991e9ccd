// The descriptor table: one entry per table this build knows, indexed by table
// id. Id, flags, index functions, name and lengths are constant; the file and
// cache fields start empty and belong to the registry and the block cache.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "tablebase/tb_index.h"
#include "tablebase/tb_table_list.h"

constexpr int TB_MAX_EXTENTS = 18;  // krbknp, white to move, has 17

struct ST_EMD_INFO;   // decode information of a compressed file
struct ST_TB_BUCKET;  // block-cache bucket

struct ST_TB_DESC {
  int32_t id;
  uint32_t flags;
  T_TB_INDEX_FN index_fn[2];  // white to move, black to move
  char name[8];
  tb_index_t length[2];
  // Taken and cleared under the side's file lock; tested for presence without it.
  std::atomic<char*> file_name[2][TB_MAX_EXTENTS];
  std::atomic<uint32_t> file_lock[2];
  FILE* file[2][TB_MAX_EXTENTS];
  ST_EMD_INFO* decode_info[2][TB_MAX_EXTENTS];
  ST_TB_BUCKET* buckets[2];  // 32 each, made with the side's first file
#if defined(ZEMBA_REV12_EXTRAS)
  // A whole plain table side loaded by load_table_into_memory (values of an
  // 8-bit table, or two bytes a position, low byte first), read before the
  // cache; none at start.
  const uint8_t* memory_table[2];
  uint64_t memory_bytes[2];
#endif
};

extern ST_TB_DESC tb_desc[TB_TABLE_COUNT + 1];

#if defined(ZEMBA_REV12_EXTRAS)
// The index function stored for a table side (0 white, 1 black to move); for
// a symmetric table side 1 is the black-to-move function into side 0's table.
inline T_TB_INDEX_FN tb_index_function(int id, int side) { return tb_desc[id].index_fn[side]; }
#endif
