// The tables that the node after a move reads by the new position's key,
// fetched while the move is being made. The table owners above this layer
// fill the record whenever they reallocate; an empty slot aims at a line of
// its own with mask 0.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct ST_KEY_TABLE {
  const unsigned char* base;
  uint64_t mask;   // index = key & mask
  unsigned shift;  // log2 of the entry size
};

struct ST_KEY_PREFETCH {
  ST_KEY_TABLE slot[2];  // the transposition table, the evaluation cache
};
enum { PREFETCH_TRANSPOSITION = 0, PREFETCH_EVAL_CACHE = 1 };

extern ST_KEY_PREFETCH key_prefetch;

// Points a slot at a table of mask + 1 entries of 2^shift bytes, or at
// nothing when base is null.
void key_prefetch_set(int slot, const void* base, uint64_t mask, unsigned shift);

inline void key_prefetch_lines(uint64_t key) {
  for (const ST_KEY_TABLE& t : key_prefetch.slot)
    prefetch_line(t.base + ((key & t.mask) << t.shift));
}
