/*
 * Keeps base, mask and shift for each key table; a null base puts the slot back on 64 zero bytes
 * with mask 0.
 */
#include "core/prefetch.h"

namespace {
alignas(64) const unsigned char no_table[64] = {};
}  // namespace

ST_KEY_PREFETCH key_prefetch = {{{no_table, 0, 0}, {no_table, 0, 0}}};

void key_prefetch_set(int slot, const void* base, uint64_t mask, unsigned shift) {
  ST_KEY_TABLE& t = key_prefetch.slot[slot];
  if (base) {
    t = {static_cast<const unsigned char*>(base), mask, shift};
  } else {
    t = {no_table, 0, 0};
  }
}
