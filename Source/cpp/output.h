// Search output lines and move text.
#pragma once
#include "position.h"

// Writes the move text into buf (at least 7 bytes) and returns buf.
char* move_to_text(T_MOVE move, char* buf);
void print_pv_info(const T_MOVE* line, int depth, int score);
