// signature: the bench signature. Searches the 35 bench positions to a fixed
// depth on one thread, each with an emptied transposition table and the book
// off, and prints the nodes of each search and their total. The total changes
// only when the search or the evaluation changes what they do.
//
//   signature [--depth N] [--expect TOTAL]
//
// --depth N       iterations of each search (default 9)
// --expect TOTAL  exit 1 unless the total equals TOTAL
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/search_control.h"
#include "uci/engine_init.h"
#include "uci/output.h"
#include "uci/uci.h"

int main(int argc, char** argv) {
  int depth = 9;
  bool check = false;
  uint64_t expected = 0;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
      depth = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
      expected = std::strtoull(argv[++i], nullptr, 10);
      check = true;
    } else {
      std::fprintf(stderr, "usage: signature [--depth N] [--expect TOTAL]\n");
      return 2;
    }
  }
  if (depth < 1 || depth > 60) {
    std::fprintf(stderr, "signature: depth must be 1 to 60\n");
    return 2;
  }

  engine_init();
  // Nothing is read during the searches and no search line is printed.
  search_hooks = {[] {}, [](const T_MOVE*, int, int) {}};
  uci_setoption("Max CPUs value 1");
  uci_setoption("OwnBook value false");
  uci_setoption("Hash value 64");

  char go[32];
  std::snprintf(go, sizeof go, "depth %d", depth);
  uint64_t total = 0;
  int index = 0;
  for (const ST_BENCH_POSITION* b = bench_positions; b->position; b++) {
    uci_setoption("Clear Hash");
    uci_position(b->position);
    ST_GO_LIMITS limits;
    parse_go(go, &limits);
    start_search(limits.infinite, limits.wtime, limits.btime, limits.winc, limits.binc,
                 limits.movestogo, limits.ponder, limits.depth, limits.nodes, limits.movetime,
                 limits.searchmoves);
    search_state = STATE_IDLE;
    uint64_t nodes = node_count();
    total += nodes;
    char mv[8];
    std::printf("position %2d bestmove %-5s nodes %" PRIu64 "\n", ++index,
                move_to_text(best_move, mv), nodes);
  }
  std::printf("signature %" PRIu64 " (depth %d)\n", total, depth);
  if (check && total != expected) {
    std::printf("signature moved: expected %" PRIu64 ", got %" PRIu64 "\n", expected, total);
    return 1;
  }
  return 0;
}
