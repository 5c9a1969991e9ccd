// Helper threads and split points.
#pragma once
#include "position.h"

void init_split_locks();
void init_threads();
void stop_threads();
void destroy_thread_locks();
