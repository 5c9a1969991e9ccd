// Search output lines and move text.
#pragma once
#include "core/position.h"

// Writes the move text into buf (at least 7 bytes) and returns buf.
char* move_to_text(T_MOVE move, char* buf);
void print_pv_info(const T_MOVE* line, int depth, int score);
// Moves to mate of a mate score: positive when the side to move mates.
int32_t score_to_mate_distance(int32_t score);
