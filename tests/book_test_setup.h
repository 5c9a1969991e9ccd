// Start-up tables the book tests need, built once.
#pragma once
#include "engine_init.h"
#include "keys.h"
#include "position.h"
#include "pst.h"

namespace booktest {
inline void init_tables() {
  init_static_tables();
}
}  // namespace booktest
