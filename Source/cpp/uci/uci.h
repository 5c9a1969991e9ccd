// The command loop's dispatcher and the UCI command handlers.
#pragma once
#include <cstdint>

#include "core/types.h"

constexpr int COMMAND_LINE_SIZE = 4096;
extern char command_line[COMMAND_LINE_SIZE];

void uci_command(const char* line);
void uci_identify();
void uci_position(const char* text);
void uci_go(const char* text);
// The session of one "go": the options take effect, the book may answer,
// else the search runs. Returns when the answer is due; does not return when
// "quit" was read meanwhile. searchmoves is ended by 0.
void start_search(bool infinite, uint32_t wtime, uint32_t btime, uint32_t winc, uint32_t binc,
                  uint32_t movestogo, bool ponder, uint32_t depth, uint32_t nodes,
                  uint32_t movetime, const T_MOVE* searchmoves);
void uci_setoption(const char* text);
void run_bench();

// The "searchmoves" list: up to 511 moves and the end mark 0.
constexpr int SEARCHMOVES_SIZE = 512;

// What a "go" line asks for; absent keywords are 0.
struct ST_GO_LIMITS {
  bool infinite;
  bool ponder;
  uint32_t wtime, btime, winc, binc, movestogo, depth, nodes, movetime;
  T_MOVE searchmoves[SEARCHMOVES_SIZE];  // ended by 0; empty = every root move
};
void parse_go(const char* text, ST_GO_LIMITS* limits);
// Fills out (SEARCHMOVES_SIZE entries) with the moves named, ended by 0.
void parse_searchmoves(const char* text, T_MOVE* out);

constexpr int BENCH_POSITION_COUNT = 35;
struct ST_BENCH_POSITION {
  const char* position;  // text for uci_position
  const char* expected;  // coordinate text for 1-6, algebraic for the rest
};
extern const ST_BENCH_POSITION bench_positions[BENCH_POSITION_COUNT + 1];
