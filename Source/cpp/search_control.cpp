/*
 * Defines the globals of search control; the state starts idle.
 */
#include "search_control.h"

std::atomic<uint32_t> search_state{STATE_IDLE};
std::atomic<bool> quit_requested{false};
uint32_t start_time;
T_MOVE best_move;
T_MOVE ponder_move;
