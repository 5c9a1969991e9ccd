// King shelter, pawn storms and king attacks.
#pragma once
#include "core/position.h"

void init_king_zone_tables();

// What one colour's men attack, as king safety reads it: the attack set of
// each knight, bishop, rook and queen, and every square that some man other
// than the king attacks.
constexpr int MAX_ATTACK_PIECES = 16;
struct ST_ATTACK_MAP {
  uint64_t by_men;  // pawns, knights, bishops, rooks and queens
  int count;
  struct {
    uint64_t set;
    uint8 type;
    uint8 square;  // 0x88
  } piece[MAX_ATTACK_PIECES];

  void clear() {
    by_men = 0;
    count = 0;
  }
  void add(int type, int square, uint64_t set) {
    by_men |= set;
    if (count < MAX_ATTACK_PIECES) piece[count++] = {set, (uint8)type, (uint8)square};
  }
};
// The map of colour c's men, computed from the board.
void gather_attacks(const ST_POSITION* pos, int c, ST_ATTACK_MAP* map);

// Own pawns and minor pieces on the three squares in front of `sq` and the
// three beyond them (those at half weight), for colour c.
int32_t shelter_at(const ST_POSITION* pos, int sq, int c);

// The attack term of colour c's king, 0 or negative. `shelter` is c's shelter
// at its king's square, `half_open_o` the attacker's files without pawns.
int32_t evaluate_king_safety(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o);
// The same from the attack maps of the attacker and of c, as the evaluation
// has gathered them.
int32_t king_attack_term(const ST_POSITION* pos, int c, int32_t shelter, uint8 half_open_o,
                         const ST_ATTACK_MAP& attacker, const ST_ATTACK_MAP& defender);

// Shelter weight by the pawn centre class 1..6.
extern const int32_t shelter_weight[7];
