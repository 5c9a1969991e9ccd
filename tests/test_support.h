// Shared set-up for unit tests: the engine's start-up runs once per test program.
#pragma once
#include <string>

void ensure_engine_init();
// Sets up current_position from a FEN; returns what the reader printed.
std::string setup_fen(const std::string& fen, bool* ok = nullptr);
// The piece-placement field of a FEN from 64 squares (a1 = 0, then b1 ...;
// 0 is an empty square, otherwise the piece letter).
std::string fen_placement(const char* board);
