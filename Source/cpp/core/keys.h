// Zobrist key tables and their JSF64 generator.
#pragma once
#include "core/position.h"

extern uint64_t zobrist_piece[14][64];  // row code - 1, 64-square number
extern uint64_t ep_keys[64];            // entry 0 = no en-passant square
extern uint64_t castle_keys[16];        // by castle_lost
extern uint64_t side_key;

inline uint64_t zkey(int code, int sq) { return zobrist_piece[code - 1][square_64(sq)]; }

// Fills the tables from the JSF64 generator, or in the revision 12 program
// from the Mersenne Twister, which must be seeded first.
void init_zobrist();
uint64_t compute_key();       // of current_position
uint64_t compute_pawn_key();  // of current_position
// The same from scratch for any record (used by the invariant checks).
uint64_t position_key(const ST_POSITION* pos);
uint64_t position_pawn_key(const ST_POSITION* pos);

// JSF64 generator state behind the key tables (left where the fill stopped).
extern uint64_t jsf_a, jsf_b, jsf_c, jsf_d;
