// King shelter, pawn storms and king attacks.
#pragma once
#include "core/position.h"

void init_king_zone_tables();

// Own pawns and minor pieces on the three squares in front of `sq` and the
// three beyond them (those at half weight), for colour c.
int32_t shelter_at(const ST_POSITION* pos, int sq, int c);

// The attack term of colour c's king, 0 or negative. `shelter` is c's shelter
// at its king's square, `half_open_o` the attacker's files without pawns.
int32_t evaluate_king_safety(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o);

// Shelter weight by the pawn centre class 1..6.
extern const int32_t shelter_weight[7];

// Tables built by init_king_zone_tables, exposed for tests.
extern uint8 king_zone_mark[2][256];    // by colour and square difference + 128
extern uint8 zone_directions[16][256];  // by attacker code and (piece - king) + 128
