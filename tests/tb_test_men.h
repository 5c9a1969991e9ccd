// Square arrays of index functions from readable men ("Kd3 Pe4").
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "tablebase/tb_desc.h"

struct TbMen {
  uint32_t sq[2][16] = {};
  int count[2][6] = {};
  void put(int colour, int type, int square) {
    // type 1 pawn .. 5 queen, 6 king
    if (type == 6)
      sq[colour][TB_SLOT_KING] = (uint32_t)square;
    else
      sq[colour][tb_first_slot(type) + count[colour][type]++] = (uint32_t)square;
  }
  // "Kd3 Pe4": letters K Q R B N P, squares a1..h8.
  static TbMen parse(const char* white, const char* black) {
    TbMen m;
    for (int c = 0; c < 2; c++)
      for (const char* p = c ? black : white; *p; p++) {
        if (*p == ' ') continue;
        int type = (int)(std::strchr(" PNBRQK", *p) - " PNBRQK");
        int square = (p[1] - 'a') + 8 * (p[2] - '1');
        m.put(c, type, square);
        p += 2;
      }
    return m;
  }
};

// The build's table id of a name, 0 when this build does not know it.
inline int tb_id_of(const std::string& name) {
  for (int id = 1; id <= TB_TABLE_COUNT; id++)
    if (name == tb_desc[id].name) return id;
  return 0;
}
