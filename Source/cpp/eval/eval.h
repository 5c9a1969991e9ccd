// Static evaluation and the evaluation cache.
#pragma once
#include <atomic>

#include "core/position.h"

// One cached evaluation. Both words are read and written whole, without a
// lock: the tag and the score share one word, so a probe never pairs one
// position's tag with another's score; the info word may, rarely, come from
// another position whose entry is being written at the same moment.
struct ST_EVAL_CACHE_ENTRY {
  std::atomic<uint64_t> tag_score;  // bits 0-47 low key bits, 48-63 the score (signed)
  std::atomic<uint64_t> info;       // the four info values, 16 bits each, [0] lowest
};
static_assert(sizeof(ST_EVAL_CACHE_ENTRY) == 16, "cache entry layout");

extern ST_EVAL_CACHE_ENTRY* eval_cache;
extern uint32_t eval_cache_count;  // a power of two, 0 when the cache is off

// Every evaluation lies strictly between -EVAL_LIMIT and EVAL_LIMIT (100
// pawns): far below the scores of mates and tablebase results, so that the
// search output and the table's mate-distance correction never take an
// evaluation for one.
constexpr int32_t EVAL_LIMIT = 25600;

// Static score of the position for the side to move, a multiple of 4.
// info receives, unweighted, the king safety of white and black and the
// passed-pawn values of white and black; flag is written 0 (may be null).
// The thread index selects the thread's pawn table. The position is not changed.
int32_t evaluate(const ST_POSITION* pos, int32_t* info, uint32_t thread, uint8* flag);

// Zero-filled allocation of the cache from platform_table_alloc, which also
// releases it; replaceable so that a failing allocation can be tried out.
extern void* (*eval_cache_alloc)(size_t count, size_t size);

// Sizes, allocates or frees the cache from search_params; contents survive
// when the size does not change. When memory is short a smaller cache is
// taken, down to 1,024 entries, else the cache stays off.
void eval_cache_resize();
void eval_cache_free();
// Makes the cache that eval_cache_resize will ask for with these parameters,
// while no search runs, and keeps it for that call.
void eval_cache_prepare(bool on, int32_t megabytes);
