// The search stack: one entry per ply of a thread's path, root at ply 0.
#pragma once
#include <cstddef>

#include "core/types.h"

struct ST_SEARCH_PLY {
  ST_MOVE_ENTRY* move_list;  // this ply's list; it ends where the next entry's list starts
  T_MOVE current_move;       // 1 on entering the node, 0 while the null move is searched
  T_MOVE killer1;            // 1 = none
  T_MOVE killer2;
  T_MOVE mate_killer;  // last move that mated at once from this ply
  T_MOVE threat_move;  // reply found to the null move, 1 = none
  int32_t static_eval;
  uint8 eval_valid;
  // evaluate() fills these four values as one array: king safety of white and
  // black, then the passed-pawn terms of white and black.
  int32_t king_safety[2];
  int32_t passed[2];
  uint32_t in_check;  // number of checking pieces
  uint32_t evasions;  // number of check evasions generated here
  int32_t extension;  // of the move being searched from here
  uint8 reduced;      // the move being searched from here is reduced
  uint8 recapture;    // ordering found a winning recapture here
  uint8 eval_flag;
  // Last: a line is written before it is read, so a split point's copies of
  // the stack leave the lines out.
  T_MOVE pv[MAX_PLY];  // line found at this ply, from index ply upward, ended by 1
};
static_assert(offsetof(ST_SEARCH_PLY, passed) ==
                  offsetof(ST_SEARCH_PLY, king_safety) + 2 * sizeof(int32_t),
              "king_safety and passed form one array of four");
