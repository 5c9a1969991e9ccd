// Block cache and value access: the most recently used 8192-byte blocks of all
// tables in one fixed pool of memory, shared by the search threads under
// spinlocks (one per bucket, one for the LRU and free lists, one per table
// side for its files), and the value of a position from its block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "platform/platform.h"
#include "tablebase/tb_desc.h"

constexpr int TB_BUCKETS = 32;  // per table side; a block goes to bucket (block & 31)
// A data slot: one block and room behind it.
constexpr int TB_SLOT_BYTES = 8228;
// "No value": no cache, a block that cannot be had, or a stored 127.
constexpr int32_t TB_NO_VALUE = 32767;

struct ST_TB_CACHE_ENTRY {
  int32_t id;
  int32_t side;
  uint32_t block;            // block number over all extents of the side
  ST_TB_CACHE_ENTRY* older;  // toward the LRU tail; in a free entry the next free one
  ST_TB_CACHE_ENTRY* newer;  // toward the LRU head
  ST_TB_CACHE_ENTRY* chain_next;
  ST_TB_CACHE_ENTRY* chain_prev;
  uint8* data;
};
static_assert(sizeof(ST_TB_CACHE_ENTRY) + TB_SLOT_BYTES == build::tb_cache_entry_bytes,
              "a cache entry and its slot");

struct ST_TB_BUCKET {
  ST_SPINLOCK lock;
  ST_TB_CACHE_ENTRY* head;
};

// Hands the cache a block of memory (null to take it away); the caller owns
// it. The number of entries is bytes / (entry + slot).
void tb_cache_set_memory(uint8* memory, size_t bytes);
size_t tb_cache_entry_count();
// Closes every open table file, puts every entry into the free list (entry 0
// first), empties the LRU list and every bucket table.
void init_tablebase_cache();
// Closes every open table file, taking each side's file lock in turn.
void close_tablebase_files();
// Sets the LRU lock free (set-up only).
void tb_cache_reset_locks();

// The value of the position with this index (a distance to mate, 0 for a
// draw), or TB_NO_VALUE.
int32_t tablebase_value(int id, int side, uint64_t index);
// The signed byte at offset (0..8191) of a block, read into the cache when it
// is missing; TB_NO_VALUE when the block cannot be had.
int32_t read_cached_value(int id, int side, uint32_t block, uint32_t offset);
// 1 when a file is registered for at least one extent of that side.
int tablebase_side_available(int id, int side);
