#include "uci/engine_init.h"

#include <cstdlib>

#include "book/bookctg.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/mersenne.h"
#include "core/position.h"
#include "core/pst.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "search/search_control.h"
#include "search/threads.h"
#include "uci/input.h"
#include "uci/options.h"
#include "uci/output.h"

void init_static_tables() {
  // The key generator's state moves on with every fill, so the tables are
  // built once per process whoever asks first.
  static bool built = false;
  if (built) return;
  built = true;
  init_popcount_and_ranks();
  static const uint32_t mt_seed[4] = {291, 564, 837, 1110};
  mt_init_by_array(mt_seed, 4);
  init_zobrist();
  init_black_pst();
  init_attack_table();
  init_distance_table();
}

void engine_init() {
  init_split_locks();
  init_threads();
  init_static_tables();
  hash_resize(32);
  init_king_zone_tables();
  register_search_parameters();
  register_engine_options();
  search_hooks = {poll_input, print_pv_info};
  // A "go" before any "position" or "uci" searches the start position.
  set_position_from_fen(START_FEN);
}

void engine_shutdown() {
  if (build::close_book_at_quit) ctg_close_files();
  stop_threads();
  destroy_thread_locks();
  hash_free();
  pawn_tables_free();
  std::exit(0);
}
