// Search control globals and the entry of a search.
#pragma once
#include <atomic>

#include "position.h"

enum SEARCH_STATE : uint32_t {
  STATE_IDLE = 0,
  STATE_SEARCHING = 1,
  STATE_PONDERING = 2,
  STATE_PONDERHIT = 3,
  STATE_STOP = 4
};
extern std::atomic<uint32_t> search_state;
extern std::atomic<bool> quit_requested;
extern uint32_t start_time;
extern T_MOVE best_move;
extern T_MOVE ponder_move;

// Runs one search synchronously on the main thread; returns when it ended
// (never when "quit" was read during it). searchmoves is ended by 0.
void start_search(bool infinite, uint32_t wtime, uint32_t btime, uint32_t winc, uint32_t binc,
                  uint32_t movestogo, bool ponder, uint32_t depth, uint32_t nodes,
                  uint32_t movetime, const T_MOVE* searchmoves);
// "ponderhit" read during a search.
void on_ponderhit();
