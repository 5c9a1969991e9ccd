/*
 * Puts the engine into a chosen state for tests, mostly through the globals current_position and
 * search_params. setup_fen runs the one-time start-up before it reads a FEN, while replays_legally
 * prepares only the static tables and leaves current_position where its replay stopped.
 * option_table_reading switches the working directory of the whole process for a moment, so no
 * other thread should use relative paths meanwhile.
 */
#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <mutex>

#include "capture_stdout.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "core/position.h"
#include "eval/search_params.h"
#include "harness.h"
#include "uci/engine_init.h"
#include "uci/options.h"
#include "uci/output.h"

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
      if (empty) fen += (char)('0' + empty);
      empty = 0;
      fen += c;
    }
    // Writes the empties that reach the h-file: a lone king on e1 gives 4K in the loop, then 3
    // here.
    if (empty) fen += (char)('0' + empty);
    if (rank) fen += '/';
  }
  return fen;
}

// Plays the move texts from the FEN with the engine's own generator;
// false at the first text that names no legal move.
bool replays_legally(const std::string& fen, const std::vector<std::string>& moves) {
  init_static_tables();
  if (!set_position_from_fen(fen.c_str())) return false;
  for (const std::string& text : moves) {
    T_MOVE m = parse_move_text(text.c_str());
    if (!m) return false;
    char buf[8];
    // The move must print back as the same text, so another spelling of it fails.
    if (text != move_to_text(m, buf)) return false;
    ST_UNDO undo;
    ST_POSITION* pos = &current_position;
    make_move(pos, m, &undo);
    // make_move has swapped the sides: xside is the mover, whose king may not stay attacked.
    if (square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side)) return false;
  }
  return true;
}

std::unique_ptr<cOptions> option_table_reading(const std::string& cfg) {
  ScratchDir scratch;
  std::ofstream(scratch.path + "/zemba.cfg") << cfg;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return nullptr;
  const ST_SEARCH_PARAMS saved = search_params;
  std::unique_ptr<cOptions> table;
  if (chdir(scratch.path.c_str()) == 0) {
    table.reset(new cOptions);
    // Without the old directory back, the caller gets null.
    if (chdir(cwd) != 0) table.reset();
  }
  search_params = saved;
  return table;
}
