// Search control globals and the entry of a search.
#pragma once
#include <atomic>

#include "position.h"

enum SEARCH_STATE : int {
  STATE_IDLE,
  STATE_SEARCHING,
  STATE_PONDERING,
  STATE_PONDERHIT,
  STATE_STOP
};
extern std::atomic<int> search_state;
