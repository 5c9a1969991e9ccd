#include "search_control.h"

std::atomic<int> search_state{STATE_IDLE};
