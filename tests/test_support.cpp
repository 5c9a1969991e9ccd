/*
 * Gets unit tests to a known position: the engine is started at most once, a FEN is then read into
 * the global position with the reader's output captured, and a bare board can be written back as
 * FEN text.
 */
#include "test_support.h"

#include <mutex>

#include "capture_stdout.h"
#include "core/fen.h"
#include "uci/engine_init.h"

void ensure_engine_init() {
  // Threads that arrive together wait here until the one start-up has finished.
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

std::string fen_placement(const char* board) {
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const char c = board[rank * 8 + file];
      if (!c) {
        empty++;
        continue;
      }
      // A run of empty squares is written as one digit before the next piece or at the rank's end:
      // four empty squares, K and three more give 4K3.
      if (empty) fen += (char)('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += (char)('0' + empty);
    if (rank) fen += '/';
  }
  return fen;
}
