// FEN set-up and move text input.
#pragma once
#include "core/position.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 0";

// Sets up current_position from a FEN text. Returns false (after printing
// "Error FEN\n") when the text is rejected; current_position and the castling
// globals are then unchanged.
bool set_position_from_fen(const char* text);
// The first generated move of current_position that the text names, or 0.
T_MOVE parse_move_text(const char* text);
