// Attacks, checks and legality.
#pragma once
#include "core/position.h"

// Whether a pseudo-legal move leaves the mover's king safe. In check every
// generated move is an evasion and counts as legal.
bool is_legal(ST_POSITION* pos, T_MOVE move);
// Plays the move, asks whether the mover's king is attacked, takes it back.
bool move_leaves_king_safe(ST_POSITION* pos, T_MOVE move);
// Whether the move, not yet made, gives check.
bool gives_check(const ST_POSITION* pos, T_MOVE move);
bool square_attacked(const ST_POSITION* pos, int sq, int colour);
// The same with the man on `lifted` taken off the board (sq on the board).
bool square_attacked_past(const ST_POSITION* pos, int sq, int colour, int lifted);
bool square_attacked_no_king(const ST_POSITION* pos, int sq, int colour);
// Whether the move just made (the position's last move) gives check.
bool last_move_gives_check(const ST_POSITION* pos, T_MOVE last);
// The pieces that give check to the side to move, at most two, with their squares.
uint32_t find_checkers(const ST_POSITION* pos, uint32_t* squares);
// The step of the line along which the piece on sq is pinned to its own king, else 0.
int32_t pin_direction(const ST_POSITION* pos, int sq);
// The step of the line along which moving the piece on sq uncovers a check, else 0.
int32_t discovery_direction(const ST_POSITION* pos, int sq);
