// Start-up tables the book tests need, built once.
#pragma once
#include "core/keys.h"
#include "core/position.h"
#include "core/pst.h"
#include "uci/engine_init.h"

namespace booktest {
inline void init_tables() { init_static_tables(); }
}  // namespace booktest
