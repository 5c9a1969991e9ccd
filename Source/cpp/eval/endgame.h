// Endgame recognition.
#pragma once
#include "core/position.h"
#include "eval/pawns.h"

class cEndGame {
 public:
  ZEMBA_REV13_VIRTUAL ~cEndGame();
};
extern cEndGame endgame;

// Lowers the draw scales (out of 128, both 128 on entry) of material patterns
// that the stronger side can hardly win. True for the few special endings in
// which the caller's pawnless rule must not apply.
bool recognize_endgame(const ST_POSITION* pos, int32_t draw_scale[2], const ST_PAWN_ENTRY* pawns);
