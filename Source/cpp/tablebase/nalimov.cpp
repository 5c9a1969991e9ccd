/*
 * Sets up the endgame tables and turns a position into a search score. Until init has found tables
 * and memory, max_men stays 0 and probe declines at once. A probe goes from piece counts to a
 * table id, from squares to an index, and from there through the block cache to a value.
 */
#include "tablebase/nalimov.h"

#include <cstdlib>

#include "tablebase/tb_cache.h"
#include "tablebase/tb_desc.h"
#include "tablebase/tb_material.h"
#include "tablebase/tb_registry.h"

cNalimov::cNalimov() {}

cNalimov::~cNalimov() {
  tb_cache_set_memory(nullptr, 0);
  std::free(cache);
}

int cNalimov::init(const char* paths, int cache_mb) {
  if (paths) {
    path = paths;
    has_path = true;
  }
  // The cache entries live inside this block, so the cache must let go before it is freed.
  tb_cache_set_memory(nullptr, 0);
  std::free(cache);
  cache = nullptr;
  max_men = register_tablebases(has_path ? path.c_str() : nullptr);
  if (max_men == 0) return 0;
  // Widened before the shift: 2048 << 20 would overflow an int.
  const size_t bytes = (size_t)cache_mb << 20;
  cache = (uint8_t*)std::malloc(bytes);
  if (!cache) {
    max_men = 0;
    return 0;
  }
  close_tablebase_files();
  tb_cache_set_memory(cache, bytes);
  init_tablebase_cache();
  return max_men;
}

bool cNalimov::probe(const ST_POSITION* pos, int ply, int* score) {
  if (max_men < 1) return false;
  // Starts with the kings, which the loop leaves out.
  int men = 2;
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= QUEEN; t++) men += (int)pos->count[c][t];
  if (men > max_men) return false;
  probes.fetch_add(1, std::memory_order_relaxed);

  // Squares 0..63 by colour, in the slots of their type; the material counts
  // in the tree's order.
  uint32_t squares[2][16];
  int32_t counts[TB_MATERIAL_LEVELS];
  for (int c = 0; c < 2; c++) {
    for (int t = PAWN; t <= QUEEN; t++) {
      int n = 0;
      for (int sq = pos->first_of(make_piece(c, t)); sq < 120; sq = pos->next_of(sq))
        squares[c][tb_first_slot(t) + n++] = (uint32_t)square_64(sq);
      // With c = 1, pawns land in slot 5.
      counts[c * 5 + t - PAWN] = n;
    }
    squares[c][TB_SLOT_KING] = (uint32_t)square_64(pos->king_square(c));
  }
  int32_t id = find_material(counts);
  if (id == 0) return false;
  const uint32_t* first = squares[WHITE];
  const uint32_t* second = squares[BLACK];
  int invert = 0, side = (int)pos->side;
  // A negative id means the table has the colours swapped: -36 with side 0 reads table 36, side 1.
  if (id < 0) {
    id = -id;
    first = squares[BLACK];
    second = squares[WHITE];
    invert = 1;
    side = 1 - side;
  }
  if (!tablebase_side_available(id, side)) return false;
  T_TB_INDEX_FN index_fn = tb_desc[id].index_fn[side];
  if (!index_fn) return false;
  const int32_t v = tablebase_value(id, side, index_fn(first, second, TB_NO_EP_SQUARE, invert));
  // An unreadable block ends here without counting as a hit; a draw (0) passes.
  if (!tb_value_has_score(v)) return false;
  hits.fetch_add(1, std::memory_order_relaxed);
  *score = tb_score_from_value(v, ply);
  return true;
}
