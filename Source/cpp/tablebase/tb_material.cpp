/*
 * Maps piece counts to signed table ids through a ten-level tree, one level per count. Each node's
 * n is what remains of a budget of four men after the counts chosen above it, so a path exists
 * only for totals up to four. build_material_tree has to run before anything is registered;
 * registering and finding then walk the same path to a leaf.
 */
#include "tablebase/tb_material.h"

#include "tablebase/tb_desc.h"
#include "tablebase/tb_index.h"

ST_MATERIAL_NODE tb_material_root = {4, {}};

void parse_table_name(const char* name, int32_t counts[TB_MATERIAL_LEVELS]) {
  for (int i = 0; i < TB_MATERIAL_LEVELS; i++) counts[i] = 0;
  int kings = 0;
  for (const char* p = name; *p; p++) {
    int level;
    switch (*p) {
      case 'k':
        kings++;
        continue;
      case 'p':
        level = 0;
        break;
      case 'n':
        level = 1;
        break;
      case 'b':
        level = 2;
        break;
      case 'r':
        level = 3;
        break;
      case 'q':
        level = 4;
        break;
      default:
        continue;
    }
    // The second king moves the index up by 5: "krpkr" adds to counts[3], counts[0] and counts[8].
    // Letters before the first king are dropped.
    if (kings > 0) counts[level + (kings > 1 ? 5 : 0)]++;
  }
}

ST_MATERIAL_NODE* new_material_node(int n, int levels) {
  ST_MATERIAL_NODE* node = (ST_MATERIAL_NODE*)tb_malloc(sizeof(ST_MATERIAL_NODE));
  node->n = n;
  // Slots above n stay uninitialised, so a reader must compare its count with n first.
  for (int c = 0; c <= n; c++) {
    if (levels == 0)
      node->slot[c].id = 0;
    else
      node->slot[c].next = new_material_node(n - c, levels - 1);
  }
  return node;
}

void build_material_tree() {
  static bool built = false;
  if (built) return;
  built = true;
  ST_MATERIAL_NODE& root = tb_material_root;
  root.n = 4;
  for (int c = 0; c <= 4; c++) {
    ST_MATERIAL_NODE* knights = (ST_MATERIAL_NODE*)tb_malloc(sizeof(ST_MATERIAL_NODE));
    knights->n = 4 - c;
    // Levels 0 and 1 are made here; seven more below the level 2 node end at level 9, the leaves.
    for (int d = 0; d <= 4 - c; d++) knights->slot[d].next = new_material_node(4 - c - d, 7);
    root.slot[c].next = knights;
  }
}

namespace {

// The leaf slot for these counts, or null when a count exceeds its node's n.
int32_t* leaf_slot(const int32_t counts[TB_MATERIAL_LEVELS]) {
  ST_MATERIAL_NODE* node = &tb_material_root;
  for (int level = 0; level < TB_MATERIAL_LEVELS - 1; level++) {
    if (!node) return nullptr;  // the tree is not built yet
    if (counts[level] < 0 || counts[level] > node->n) return nullptr;
    node = node->slot[counts[level]].next;
  }
  const int32_t c = counts[TB_MATERIAL_LEVELS - 1];
  if (c < 0 || c > node->n) return nullptr;
  return &node->slot[c].id;
}

}  // namespace

bool register_material(const ST_TB_DESC& entry) {
  int32_t counts[TB_MATERIAL_LEVELS];
  parse_table_name(entry.name, counts);
  int32_t* slot = leaf_slot(counts);
  if (!slot) return false;
  *slot = entry.id;
  // Exchanged counts would reach the same leaf here, and -id would overwrite +id.
  if (entry.flags & TB_FLAG_SYMMETRIC) return true;
  int32_t swapped[TB_MATERIAL_LEVELS];
  for (int i = 0; i < 5; i++) {
    swapped[i] = counts[i + 5];
    swapped[i + 5] = counts[i];
  }
  slot = leaf_slot(swapped);
  if (!slot) return false;
  *slot = -entry.id;
  return true;
}

int32_t find_material(const int32_t counts[TB_MATERIAL_LEVELS]) {
  const int32_t* slot = leaf_slot(counts);
  return slot ? *slot : 0;
}
