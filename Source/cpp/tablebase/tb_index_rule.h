// The rule of one index function, derived by the compiler from the table's
// name, its flags and the side to move: which men are ranked against the king
// pair and in which classes, which are free, the order of the free digits and
// the order in which free men are placed.
#pragma once
#include <cstdint>

#include "tablebase/tb_index.h"
#include "tablebase/tb_table_list.h"

// A group of like men of one colour of the table.
struct tb_men_group {
  int colour;  // 0: the first square array, 1: the second
  int type;    // 1 pawn .. 5 queen
  int count;   // 1..3
  int cls;     // ranked groups: their class
};

struct tb_index_rule {
  bool pawns;        // a pawn stands in the name: pawn frame, pawn king pairs and offsets
  bool wrapper;      // black to move, symmetric with pawns: white's function, colours exchanged
  bool flip_ranked;  // kings and ranked men in the frame flipped once more by 56
  int mover;         // the array of the side to move
  int ranked_groups;
  int ranked_men;
  tb_men_group ranked[3];  // most significant digit first
  int offset_slot;         // of kk_offset_<ranked_men>, classes largest first
  int free_groups;
  tb_men_group free[3];  // digit order, most significant first
  int place[3];          // free groups in placement order (indexes into free)
};

namespace tb_rule_detail {

struct material {
  int count[2][6];  // [colour][type 1..5]
  int men[2];
  int pawns[2];
};

constexpr material parse(const char* name) {
  material m{};
  int colour = -1;
  for (const char* p = name; *p; p++) {
    int type = 0;
    switch (*p) {
      case 'k':
        colour++;
        continue;
      case 'p':
        type = 1;
        break;
      case 'n':
        type = 2;
        break;
      case 'b':
        type = 3;
        break;
      case 'r':
        type = 4;
        break;
      case 'q':
        type = 5;
        break;
      default:
        continue;
    }
    m.count[colour][type]++;
    m.men[colour]++;
  }
  m.pawns[0] = m.count[0][1];
  m.pawns[1] = m.count[1][1];
  return m;
}

// The groups of one colour in name order (strongest first), optionally
// without its pawns.
constexpr int groups_of(const material& m, int colour, bool with_pawns, tb_men_group* out) {
  int n = 0;
  for (int type = 5; type >= (with_pawns ? 1 : 2); type--)
    if (m.count[colour][type]) out[n++] = {colour, type, m.count[colour][type], type};
  return n;
}

}  // namespace tb_rule_detail

constexpr tb_index_rule tb_make_rule(const char* name, uint32_t flags, int side) {
  using namespace tb_rule_detail;
  const material m = parse(name);
  tb_index_rule r{};
  r.mover = side;
  r.pawns = m.pawns[0] + m.pawns[1] > 0;
  r.wrapper = side == 1 && r.pawns && (flags & TB_FLAG_SYMMETRIC);
  const int other = side ^ 1;

  // Ranked: the mover's men in their classes (a pawn's class is 1, a piece's
  // its type); with a bare mover's king, the other side's pawns in class 0.
  if (m.men[side] > 0) {
    r.ranked_groups = groups_of(m, side, true, r.ranked);
    r.free_groups = groups_of(m, other, true, r.free);
  } else {
    if (m.pawns[other]) {
      r.ranked[0] = {other, 1, m.pawns[other], TB_CLASS_PAWN};
      r.ranked_groups = 1;
    }
    r.free_groups = groups_of(m, other, false, r.free);
  }
  for (int g = 0; g < r.ranked_groups; g++) {
    r.ranked_men += r.ranked[g].count;
    r.flip_ranked |= r.pawns && side == 1 && r.ranked[g].type == 1;
  }

  // Offset classes, largest first: the name order, which the groups keep.
  int cls[3] = {0, 0, 0}, n = 0;
  for (int g = 0; g < r.ranked_groups; g++)
    for (int i = 0; i < r.ranked[g].count; i++) cls[n++] = r.ranked[g].cls;
  r.offset_slot = n == 1   ? cls[0]
                  : n == 2 ? 6 * cls[0] + cls[1]
                           : 36 * cls[0] + 6 * cls[1] + cls[2];
  // A like pair beside a single man is the more significant digit.
  if (r.ranked_groups == 2 && r.ranked[1].count == 2) {
    tb_men_group t = r.ranked[0];
    r.ranked[0] = r.ranked[1];
    r.ranked[1] = t;
  }

  // Free digits: six men with pawns, two against two, take ascending class
  // order; every other table the name order.
  const bool six = m.men[0] + m.men[1] == 4;
  const bool two_each = m.men[0] == 2;
  if (six && r.pawns && two_each)
    for (int a = 0, b = r.free_groups - 1; a < b; a++, b--) {
      tb_men_group t = r.free[a];
      r.free[a] = r.free[b];
      r.free[b] = t;
    }
  // Placement: free pawns first. Then the pieces in digit order where six men
  // stand with pawns; elsewhere single pieces before a like group.
  const bool digit_order = six && r.pawns;
  int p = 0;
  for (int g = 0; g < r.free_groups; g++)
    if (r.free[g].type == 1) r.place[p++] = g;
  for (int g = 0; g < r.free_groups; g++)
    if (r.free[g].type != 1 && (digit_order || r.free[g].count == 1)) r.place[p++] = g;
  for (int g = 0; g < r.free_groups; g++)
    if (r.free[g].type != 1 && !digit_order && r.free[g].count > 1) r.place[p++] = g;
  return r;
}

constexpr tb_index_rule tb_rule_of(int full_id, int side) {
  return tb_make_rule(tb_table_list[full_id].name, tb_table_list[full_id].flags, side);
}
