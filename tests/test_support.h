// Shared set-up for unit tests: the engine's start-up runs once per test program.
#pragma once
#include <memory>
#include <string>
#include <vector>

class cOptions;

void ensure_engine_init();
// Sets up current_position from a FEN; returns what the reader printed.
std::string setup_fen(const std::string& fen, bool* ok = nullptr);
// The piece-placement field of a FEN from 64 squares (a1 = 0, then b1 ...;
// 0 is an empty square, otherwise the piece letter).
std::string fen_placement(const char* board);
// Plays the move texts from the FEN with the engine's own generator;
// false at the first text that names no legal move.
bool replays_legally(const std::string& fen, const std::vector<std::string>& moves);
// An option table made as at start-up, in a working directory whose zemba.cfg
// holds `cfg`; the search parameters that its constructor clears are put back.
std::unique_ptr<cOptions> option_table_reading(const std::string& cfg);
