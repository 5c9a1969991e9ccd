// Move generation, make and unmake.
#pragma once
#include "core/position.h"

// Its members carry the names of position fields. Counts, material, type sets and the chains have
// no copy here, so they cannot be restored from this record alone.
struct ST_UNDO {
  uint64_t key;
  uint64_t pawn_key;
  uint32_t ep_square;
  uint32_t fifty;
  uint32_t castle_lost;
  uint32_t checkers;
  uint32_t checker_sq[2];
  uint32_t last_move;
  uint64_t colour_set[2];
  uint64_t pawn_set[2];
};

class cMove {
 public:
  ZEMBA_REV13_VIRTUAL ~cMove();
};
extern cMove move_generator;

// The generators return the entry after the last one written, so an empty result is the list
// pointer passed in.
ST_MOVE_ENTRY* generate_moves(ST_POSITION* pos, ST_MOVE_ENTRY* list);
ST_MOVE_ENTRY* generate_captures(ST_POSITION* pos, ST_MOVE_ENTRY* list);
ST_MOVE_ENTRY* generate_evasions(ST_POSITION* pos, ST_MOVE_ENTRY* list);
ST_MOVE_ENTRY* generate_quiet_checks(ST_POSITION* pos, ST_MOVE_ENTRY* list);

void make_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo);
void unmake_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo);
