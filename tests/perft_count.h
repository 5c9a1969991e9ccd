// The leaf count of the legal move tree, shared by the perft tool and its
// benchmark.
#pragma once
#include <cstdint>

#include "core/attacks.h"
#include "core/movegen.h"

// Leaves `depth` plies below pos (depth >= 1). visit(pos) runs at every node
// above the leaves, before its moves are generated; the last ply is counted
// without making its moves. The position is the same on return.
template <class VISIT>
uint64_t perft_count(ST_POSITION* pos, int depth, VISIT&& visit) {
  visit(pos);
  ST_MOVE_ENTRY list[MAX_MOVES];
  const bool in_check = pos->checkers != 0;
  // In check only evasions are generated, and every one is legal.
  ST_MOVE_ENTRY* end = in_check ? generate_evasions(pos, list) : generate_moves(pos, list);
  uint64_t nodes = 0;
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    if (!in_check && !is_legal(pos, e->move)) continue;
    if (depth == 1) {
      nodes++;
      continue;
    }
    ST_UNDO undo;
    make_move(pos, e->move, &undo);
    nodes += perft_count(pos, depth - 1, visit);
    unmake_move(pos, e->move, &undo);
  }
  return nodes;
}

inline uint64_t perft_count(ST_POSITION* pos, int depth) {
  return perft_count(pos, depth, [](ST_POSITION*) {});
}
