// Start-up tables the book tests need, built once.
#pragma once
#include "keys.h"
#include "position.h"
#include "pst.h"

namespace booktest {
inline void init_tables() {
  static bool done = false;
  if (done) return;
  done = true;
  init_popcount_and_ranks();
  init_zobrist();
  init_black_pst();
  init_attack_table();
  init_distance_table();
}
}  // namespace booktest
