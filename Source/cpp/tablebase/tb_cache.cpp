#include "tablebase/tb_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tablebase/tb_decoder.h"
#include "tablebase/tb_registry.h"

namespace {

constexpr int KPPKP = 36;
// kppkp with black to move: positions whose stored byte is wrong, with their value.
constexpr uint64_t kppkp_patched[] = {0x362BC7C, 0x362DE44, 0x3637648, 0x3639810,
                                      0x38D4F29, 0x40A2CAB, 0x43C778C};
constexpr int32_t KPPKP_PATCH_VALUE = -32639;

bool kppkp_patch(int id, int side, uint64_t index) {
  if (id != KPPKP || side != 1) return false;
  for (uint64_t patched : kppkp_patched)
    if (index == patched) return true;
  return false;
}

// The value of a stored signed byte (or TB_NO_VALUE when there is none).
int32_t value_of_byte(int32_t b) {
  if (b == TB_NO_VALUE || b == 127) return TB_NO_VALUE;
  if (b == 0) return 0;
  if (b > 0) return b + 32640;  // mate in 127 - b
  if (b >= -126) return b - 32640;
  return b == -127 ? -32640 : 32640;
}

// Blocks per extent of a split table: 2^31 bytes.
constexpr int EXTENT_BLOCK_BITS = 31 - EMD_BLOCK_BITS;

ST_TB_CACHE_ENTRY* entries = nullptr;
size_t entry_count = 0;
ST_TB_CACHE_ENTRY* free_list = nullptr;
ST_TB_CACHE_ENTRY* lru_head = nullptr;  // most recently used
ST_TB_CACHE_ENTRY* lru_tail = nullptr;
ST_SPINLOCK lru_lock;  // the LRU list and the free list

ST_TB_BUCKET* bucket_of(int id, int side, uint32_t block) {
  return &tb_desc[id].buckets[side][block & (TB_BUCKETS - 1)];
}

// Both with the LRU lock held.
void lru_unlink(ST_TB_CACHE_ENTRY* e) {
  if (e->newer)
    e->newer->older = e->older;
  else
    lru_head = e->older;
  if (e->older)
    e->older->newer = e->newer;
  else
    lru_tail = e->newer;
}
void lru_push_head(ST_TB_CACHE_ENTRY* e) {
  e->newer = nullptr;
  e->older = lru_head;
  if (lru_head)
    lru_head->newer = e;
  else
    lru_tail = e;
  lru_head = e;
}

// Both with the bucket's lock held.
void chain_unlink(ST_TB_BUCKET* b, ST_TB_CACHE_ENTRY* e) {
  if (e->chain_prev)
    e->chain_prev->chain_next = e->chain_next;
  else
    b->head = e->chain_next;
  if (e->chain_next) e->chain_next->chain_prev = e->chain_prev;
}
void chain_push_head(ST_TB_BUCKET* b, ST_TB_CACHE_ENTRY* e) {
  e->chain_prev = nullptr;
  e->chain_next = b->head;
  if (b->head) b->head->chain_prev = e;
  b->head = e;
}

// An entry to fill: a free one, or the least recently used one taken off
// both its lists. The victim's bucket is locked before the LRU lock, so the
// tail is noted, the LRU lock dropped, and the tail checked again.
ST_TB_CACHE_ENTRY* take_entry() {
  for (;;) {
    spin_lock(&lru_lock);
    if (ST_TB_CACHE_ENTRY* e = free_list) {
      free_list = e->older;
      spin_unlock(&lru_lock);
      return e;
    }
    ST_TB_CACHE_ENTRY* victim = lru_tail;
    if (!victim) {  // every entry is being filled by another thread
      spin_unlock(&lru_lock);
      cpu_pause();
      continue;
    }
    const int id = victim->id, side = victim->side;
    const uint32_t block = victim->block;
    spin_unlock(&lru_lock);
    ST_TB_BUCKET* b = bucket_of(id, side, block);
    spin_lock(&b->lock);
    spin_lock(&lru_lock);
    // Its fields may be read only while it is in the list.
    if (lru_tail == victim && victim->id == id && victim->side == side &&
        ((victim->block ^ block) & (TB_BUCKETS - 1)) == 0) {
      lru_unlink(victim);
      spin_unlock(&lru_lock);
      chain_unlink(b, victim);
      spin_unlock(&b->lock);
      return victim;
    }
    spin_unlock(&lru_lock);
    spin_unlock(&b->lock);
  }
}

// After a failed read: the extent counts as absent until the next set-up.
// With the side's file lock held.
void drop_extent(ST_TB_DESC& d, int side, int extent) {
  std::free(d.file_name[side][extent].exchange(nullptr, std::memory_order_relaxed));
  file_close(d.file[side][extent]);
  d.file[side][extent] = nullptr;
}

// Opens the extent's file if it is not open yet, with the file lock held; a
// failed open closes every table file and tries once more.
std::FILE* extent_file(ST_TB_DESC& d, int side, int extent) {
  std::atomic<uint32_t>* lock = &d.file_lock[side];
  if (std::FILE* f = d.file[side][extent]) return f;
  const char* name = d.file_name[side][extent].load(std::memory_order_relaxed);
  if (!name) return nullptr;
  std::FILE* f = file_open_read(name);
  if (!f) {
    spin_unlock(lock);
    close_tablebase_files();
    spin_lock(lock);
    if ((f = d.file[side][extent])) return f;  // another thread opened it meanwhile
    name = d.file_name[side][extent].load(std::memory_order_relaxed);
    if (!name || !(f = file_open_read(name))) {
      drop_extent(d, side, extent);
      return nullptr;
    }
  }
  d.file[side][extent] = f;
  return f;
}

// Reads or decodes one block of a table side into a slot.
bool load_block(int id, int side, uint32_t block, uint8* out) {
  ST_TB_DESC& d = tb_desc[id];
  int extent = 0;
  uint32_t local = block;
  if (d.flags & TB_FLAG_SPLIT) {
    extent = (int)(block >> EXTENT_BLOCK_BITS);
    local = block - ((uint32_t)extent << EXTENT_BLOCK_BITS);
  }
  if (extent >= tb_extent_count(id, side)) return false;
  std::atomic<uint32_t>* lock = &d.file_lock[side];
  spin_lock(lock);
  std::FILE* f = extent_file(d, side, extent);
  if (!f) {
    spin_unlock(lock);
    return false;
  }
  bool ok;
  if (ST_EMD_INFO* info = d.decode_info[side][extent]) {
    ST_EMD_DECODER* dec = tb_decoder_take();
    emd_decoder_reset(dec, out);
    ST_EMD_SOURCE src;
    src.file = f;
    int32_t err = emd_read_block(dec, info, src, local);
    spin_unlock(lock);
    if (!err) err = emd_decode_block(dec, info, dec->size);
    tb_decoder_return(dec);
    ok = err == EMD_OK;
    if (ok) return true;
    spin_lock(lock);
  } else {
    // The bytes this block must have: a full block, or what is left of the
    // extent. A shorter read is a failure, not a block of stale bytes.
    uint64_t extent_bytes = tb_side_bytes(id, side);
    if (d.flags & TB_FLAG_SPLIT) {
      extent_bytes -= (uint64_t)extent << 31;
      if (extent_bytes > (uint64_t)1 << 31) extent_bytes = (uint64_t)1 << 31;
    }
    const uint64_t at = (uint64_t)local * EMD_BLOCK_SIZE;
    uint64_t want = at < extent_bytes ? extent_bytes - at : 0;
    if (want > EMD_BLOCK_SIZE) want = EMD_BLOCK_SIZE;
    bool read_error;
    int64_t got = file_read_at(f, at, out, EMD_BLOCK_SIZE, &read_error);
    ok = want > 0 && got >= (int64_t)want;
  }
  if (!ok) drop_extent(d, side, extent);
  spin_unlock(lock);
  return ok;
}

}  // namespace

void tb_cache_set_memory(uint8* memory, size_t bytes) {
  entries = reinterpret_cast<ST_TB_CACHE_ENTRY*>(memory);
  entry_count = memory ? bytes / build::tb_cache_entry_bytes : 0;
  uint8* slots = memory + entry_count * sizeof(ST_TB_CACHE_ENTRY);
  for (size_t i = 0; i < entry_count; i++) {
    new (&entries[i]) ST_TB_CACHE_ENTRY();
    entries[i].data = slots + i * TB_SLOT_BYTES;
  }
  free_list = lru_head = lru_tail = nullptr;
}

size_t tb_cache_entry_count() { return entry_count; }

void tb_cache_reset_locks() { spin_unlock(&lru_lock); }

void init_tablebase_cache() {
  close_tablebase_files();
  if (!entry_count) return;
  for (size_t i = 0; i < entry_count; i++)
    entries[i].older = i + 1 < entry_count ? &entries[i + 1] : nullptr;
  free_list = &entries[0];
  lru_head = lru_tail = nullptr;
  for (int id = 1; id <= TB_TABLE_COUNT; id++)
    for (int side = 0; side < 2; side++)
      if (ST_TB_BUCKET* b = tb_desc[id].buckets[side])
        for (int k = 0; k < TB_BUCKETS; k++) {
          spin_unlock(&b[k].lock);
          b[k].head = nullptr;
        }
}

void close_tablebase_files() {
  // Also without a cache: a set-up must never leave a file of the previous
  // registry open, since its path may have changed.
  for (int id = 1; id <= TB_TABLE_COUNT; id++)
    for (int side = 0; side < 2; side++) {
      ST_TB_DESC& d = tb_desc[id];
      spin_lock(&d.file_lock[side]);
      for (int e = 0; e < TB_MAX_EXTENTS; e++)
        if (d.file[side][e]) {
          file_close(d.file[side][e]);
          d.file[side][e] = nullptr;
        }
      spin_unlock(&d.file_lock[side]);
    }
}

int32_t read_cached_value(int id, int side, uint32_t block, uint32_t offset) {
  ST_TB_BUCKET* b = bucket_of(id, side, block);
  spin_lock(&b->lock);
  ST_TB_CACHE_ENTRY* e = b->head;
  while (e && e->block != block) e = e->chain_next;
  if (e) {
    spin_lock(&lru_lock);
    if (e != lru_head) {
      lru_unlink(e);
      lru_push_head(e);
    }
    spin_unlock(&lru_lock);
    if (e != b->head) {
      chain_unlink(b, e);
      chain_push_head(b, e);
    }
    int32_t v = (int8_t)e->data[offset];
    spin_unlock(&b->lock);
    return v;
  }
  spin_unlock(&b->lock);

  e = take_entry();
  e->id = id;
  e->side = side;
  e->block = block;
  if (!load_block(id, side, block, e->data)) {
    spin_lock(&lru_lock);
    e->older = free_list;
    free_list = e;
    spin_unlock(&lru_lock);
    return TB_NO_VALUE;
  }
  spin_lock(&b->lock);
  spin_lock(&lru_lock);
  lru_push_head(e);
  chain_push_head(b, e);
  int32_t v = (int8_t)e->data[offset];
  spin_unlock(&b->lock);
  spin_unlock(&lru_lock);
  return v;
}

int32_t tablebase_value(int id, int side, uint64_t index) {
  side = tb_table_side(id, side);
  const ST_TB_DESC& d = tb_desc[id];
#if defined(ZEMBA_REV12_EXTRAS)
  if (const uint8_t* m = d.memory_table[side]) {
    if (d.flags & TB_FLAG_16BIT) {
      if (index >= d.memory_bytes[side] / 2) return TB_NO_VALUE;
      return (int8_t)m[2 * index + 1] * 256 + m[2 * index];
    }
    if (index >= d.memory_bytes[side]) return TB_NO_VALUE;
    if (kppkp_patch(id, side, index)) return KPPKP_PATCH_VALUE;
    return value_of_byte((int8_t)m[index]);
  }
#endif
  if (!entry_count || !d.buckets[side]) return TB_NO_VALUE;
  // An index fault must never read past the table.
  if (index >= (uint64_t)d.length[side]) return TB_NO_VALUE;
  if (d.flags & TB_FLAG_16BIT) {
    const uint32_t block = (uint32_t)(index >> (EMD_BLOCK_BITS - 1));
    const uint32_t offset = 2 * (uint32_t)(index & (EMD_BLOCK_SIZE / 2 - 1));
    int32_t lo = read_cached_value(id, side, block, offset);
    if (lo == TB_NO_VALUE) return TB_NO_VALUE;
    int32_t hi = read_cached_value(id, side, block, offset + 1);
    if (hi == TB_NO_VALUE) return TB_NO_VALUE;
    return hi * 256 + (lo & 255);
  }
  if (kppkp_patch(id, side, index)) return KPPKP_PATCH_VALUE;
  return value_of_byte(read_cached_value(id, side, (uint32_t)(index >> EMD_BLOCK_BITS),
                                         (uint32_t)(index & (EMD_BLOCK_SIZE - 1))));
}

int tablebase_side_available(int id, int side) {
  const int slot = tb_table_side(id, side);
  const ST_TB_DESC& d = tb_desc[id];
  const int extents = tb_extent_count(id, side);
  for (int e = 0; e < extents; e++)
    if (d.file_name[slot][e].load(std::memory_order_relaxed)) return 1;
  return 0;
}
