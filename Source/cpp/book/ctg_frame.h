// The book frame: the book sees every position with the side to move playing
// up the board as white, and reflected left to right in one rare case.
#pragma once
#include "core/position.h"

inline bool ctg_flip(const ST_POSITION* pos) { return pos->side == BLACK; }

// Only while all four castling rights are held and the mover's king stands on
// files a-d (never in a standard game).
inline bool ctg_mirror(const ST_POSITION* pos) {
  return pos->castle_lost == 0 && file_of(pos->king_square((int)pos->side)) < 4;
}

// Board square of frame file f, frame rank r (0..7 each).
inline int ctg_frame_square(int f, int r, bool flip, bool mirror) {
  return (16 * r + f) ^ (flip ? 0x70 : 0) ^ (mirror ? 7 : 0);
}
