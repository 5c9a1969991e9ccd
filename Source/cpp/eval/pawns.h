// Pawn structure and the per-thread pawn hash tables.
#pragma once
#include "core/position.h"

// Everything that depends on the pawns alone, for one pawn formation.
struct alignas(8) ST_PAWN_ENTRY {
  uint64_t pawn_key;
  int16_t structure_mg[2];
  int16_t structure_eg[2];
  uint8 passers[2][8];  // 0x88 squares; a 0 byte ends a shorter list
  uint8 half_open[2];   // bit f: no own pawn on file f
  int8_t storm_kingside[2];
  int8_t storm_queenside[2];
  uint8 space[2];      // at most 24
  uint8 centre_class;  // 1..6
  // Set once the entry has been computed. A zero-filled slot carries pawn key
  // 0, the key of the formation without pawns, so the key alone cannot tell
  // an empty slot from that formation.
  uint8 valid;
};
static_assert(sizeof(ST_PAWN_ENTRY) == 48, "pawn entry layout");

constexpr int PAWN_TABLE_ENTRIES = 65536;

// Frees every pawn table, then allocates zeroed tables for threads 0..n-1.
// A thread without a table of its own (never allocated, or the allocation
// failed) uses a small static table, so evaluation always has one.
void alloc_pawn_tables(int n);
// Tables for threads 0..n-1 where a thread has none of full size; every
// other table stays, contents and all. An entry is a function of its pawn
// key alone and never goes stale, so a kept table answers as a new one
// would, and the next search does not wait for new memory.
void keep_pawn_tables(int n);
// The same, and every page of those tables mapped in (while no search runs).
void prepare_pawn_tables(int n);
// Zero-filled allocation of one table from platform_table_alloc, which also
// releases it; replaceable so that a failing allocation can be tried out.
extern void* (*pawn_table_alloc)(size_t count, size_t size);
void pawn_tables_free();
// Number of entries of thread t's table (for tests and diagnostics).
uint32_t pawn_table_entries(uint32_t thread);

// The entry of the position's pawn formation in the thread's table, computed
// when the slot holds another formation. Valid until the thread's next call.
const ST_PAWN_ENTRY* evaluate_pawns(const ST_POSITION* pos, uint32_t thread);
bool is_candidate_passer(const ST_POSITION* pos, int sq, int colour);

// Rank masks over the pawn_files bits, by colour and real rank.
extern const uint8 ahead_mask[2][8];
extern const uint8 behind_mask[2][8];
