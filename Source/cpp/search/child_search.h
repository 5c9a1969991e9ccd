// The search of one child of a node, shared by the node procedure and the
// threads working at a split point, so that both keep the same rules.
//
// NODE is the node whose moves are searched, as the child sees it:
//   alpha(), beta(), best()      its window and best score;
//   set_best(v), set_alpha(v)    raise them;
//   take_line()                  the line of the child just searched becomes the node's;
//   cutoff(m, v)                 m failed high with v.
// search() keeps them in its own locals; at a split point they are shared and
// other threads raise alpha and best meanwhile, so every use reads them afresh.
#pragma once
#include "core/movegen.h"
#include "search/search.h"

// Make, extend, reduce, search, re-search, unmake: the value of move m, the
// count-th legal move tried at the node (pruned ones included).
template <class NODE>
int32_t search_child(NODE& node, ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, T_MOVE m,
                     uint32_t count, bool pv_node, int32_t depth, uint32_t mate_threat,
                     int thread) {
  ST_SEARCH_PLY* ss = &stack[ply];
  ST_UNDO undo;
  ss->current_move = m;
  stack[ply + 1].threat_move = MOVE_NONE;
  make_move(pos, m, &undo);
  stack[ply + 1].eval_valid = 0;
  const int32_t e = extension_amount(pos, ss, mate_threat);
  const int32_t full = depth - ONE_PLY + e;
  int32_t v;
  if (count == 1) {
    v = -search(pos, stack, ply + 1, -node.beta(), -node.alpha(), full, true, thread);
  } else {
    int32_t a = node.alpha();
    // Late moves without an extension are tried two plies shallower first.
    if (e == 0 && count >= 4 && depth >= 2 * ONE_PLY && can_reduce(pos, pv_node, m)) {
      ss->reduced = 1;
      v = -search(pos, stack, ply + 1, -a - 1, -a, depth - 2 * ONE_PLY, true, thread);
      ss->reduced = 0;
    } else {
      v = a + 1;
    }
    a = node.alpha();
    if (v > a) {
      v = -search(pos, stack, ply + 1, -a - 1, -a, full, true, thread);
      a = node.alpha();
      const int32_t b = node.beta();
      if (v > a && v < b) v = -search(pos, stack, ply + 1, -b, -a, full, true, thread);
    }
  }
  unmake_move(pos, m, &undo);
  return v;
}

// The node takes the child's value v of move m: a better best, a higher
// alpha with the child's line, and at beta a cutoff.
template <class NODE>
void raise_best(NODE& node, T_MOVE m, int32_t v) {
  if (v <= node.best()) return;
  node.set_best(v);
  if (v <= node.alpha()) return;
  node.set_alpha(v);
  node.take_line();
  if (v >= node.beta()) node.cutoff(m, v);
}
