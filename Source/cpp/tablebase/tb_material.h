// Material tree: for the piece counts of a position, the signed id of the table
// that holds it (negative: look it up with the colours exchanged), 0 for none.
#pragma once
#include <cstdint>

struct ST_TB_DESC;

// Piece counts in tree order: white pawns, knights, bishops, rooks, queens,
// then black's likewise. Kings are not counted.
constexpr int TB_MATERIAL_LEVELS = 10;

// n: the pieces still allowed below this node. On the last level (black
// queens) a slot holds a signed table id, elsewhere the next node.
struct ST_MATERIAL_NODE {
  int32_t n;
  union {
    ST_MATERIAL_NODE* next;
    int32_t id;
  } slot[5];
};

extern ST_MATERIAL_NODE tb_material_root;

void parse_table_name(const char* name, int32_t counts[TB_MATERIAL_LEVELS]);
ST_MATERIAL_NODE* new_material_node(int n, int levels);
// Builds the tree, every id 0, the first time; later calls return at once.
void build_material_tree();
// Stores +id under the entry's material and, unless it is symmetric, -id under
// the colour-exchanged material. False when a count does not fit the tree.
bool register_material(const ST_TB_DESC& entry);
// The signed id stored for these counts; 0 when there is none or a count
// exceeds what its node allows.
int32_t find_material(const int32_t counts[TB_MATERIAL_LEVELS]);
