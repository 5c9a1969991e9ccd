#include "test_support.h"

#include <mutex>

#include "capture_stdout.h"
#include "core/fen.h"
#include "uci/engine_init.h"

void ensure_engine_init() {
  static std::once_flag once;
  std::call_once(once, [] { engine_init(); });
}

std::string setup_fen(const std::string& fen, bool* ok) {
  ensure_engine_init();
  bool r = false;
  std::string out = capture_stdout([&] { r = set_position_from_fen(fen.c_str()); });
  if (ok) *ok = r;
  return out;
}
