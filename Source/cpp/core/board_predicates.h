// Move and pawn predicates that the revision 12 program carries without
// calling them. (Its fourth, move_leaves_king_safe, is in core/attacks.h:
// the other programs use it too.)
#pragma once
#include "build_config.h"
#if defined(ZEMBA_REV12_EXTRAS)
#include "core/position.h"

// A capture (en passant included) or a pawn move.
bool move_resets_fifty(T_MOVE move);
// Pieces of one colour and type, counted along that type's piece list. (The
// no-argument count_pieces fills the position's counts after a set-up.)
uint32_t count_pieces(const ST_POSITION* pos, int colour, int type);
// No pawn of that colour on a file next to the square's file.
bool pawn_is_isolated(const ST_POSITION* pos, int sq, int colour);
// A pawn of that colour on the square's file behind it, seen from that
// colour's side; false on the colour's own back rank, where nothing is behind.
bool pawn_has_own_pawn_behind(const ST_POSITION* pos, int sq, int colour);
#endif
