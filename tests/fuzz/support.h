// Shared pieces of the fuzz targets: a quiet engine start-up, position
// comparison and a checked perft.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/position.h"

// Starts the engine once per process: standard output goes nowhere (set
// ZEMBA_FUZZ_VERBOSE to see it), standard input becomes a pipe that never
// delivers a line, and the working directory a fresh scratch directory.
void fuzz_engine_init();

// Reports a broken property on standard error and aborts, so that the fuzzer
// keeps the input.
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail = "");

// The record's bytes with its self pointers blanked: two exact images are
// equal exactly when every field (padding included) is the same. An image
// that is not exact blanks what make then unmake may leave otherwise: the
// order within the piece chains (a captured piece comes back first in its
// chain) and the keys from game_ply on, which make_move uses as scratch.
std::vector<uint8_t> position_image(const ST_POSITION& pos, bool exact = true);
// The position image and the castling globals: a rejected set-up leaves them
// byte for byte; a book probe, which makes and takes back moves, leaves the
// image that is not exact.
std::vector<uint8_t> game_state_image(bool exact = true);

// Where two images first differ, for the failure report.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Leaf count of the legal move tree to `depth`, checking the invariants of
// every position reached and that every unmake restores the record exactly.
uint64_t checked_perft(ST_POSITION* pos, int depth);

// True when `move` is one of the legal moves of the position.
bool is_legal_move(ST_POSITION* pos, T_MOVE move);
bool has_legal_move(ST_POSITION* pos);

// The input cut at its first NUL and at `limit` bytes.
std::string input_text(const uint8_t* data, size_t size, size_t limit);
