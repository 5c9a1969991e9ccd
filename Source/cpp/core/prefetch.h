// The tables that the node after a move reads by the new position's key,
// fetched while the move is being made. The table owners above this layer
// fill the record whenever they reallocate; an empty slot aims at a line of
// its own with mask 0.
#pragma once
#include <cstdint>

#include "core/keys.h"
#include "platform/platform.h"

struct ST_KEY_TABLE {
  const unsigned char* base;
  uint64_t mask;   // index = key & mask
  unsigned shift;  // log2 of the entry size
};

struct ST_KEY_PREFETCH {
  ST_KEY_TABLE slot[2];  // the transposition table, the evaluation cache
};
enum { PREFETCH_TRANSPOSITION = 0, PREFETCH_EVAL_CACHE = 1 };

extern ST_KEY_PREFETCH key_prefetch;

// Points a slot at a table of mask + 1 entries of 2^shift bytes, or at
// nothing when base is null.
void key_prefetch_set(int slot, const void* base, uint64_t mask, unsigned shift);

inline void key_prefetch_lines(uint64_t key) {
  for (const ST_KEY_TABLE& t : key_prefetch.slot)
    prefetch_line(t.base + ((key & t.mask) << t.shift));
}

// The same for the position after move m, before the move is tried: the key
// is the new position's but where the move changes a castling right or sets
// an en-passant square, which only costs the fetch its use.
inline void key_prefetch_move(const ST_POSITION* pos, T_MOVE m) {
  const int from = move_from(m), to = move_to(m);
  const int mover = pos->board[from];
  const int promo = move_promotion(m);
  const int placed = promo ? make_piece((int)pos->side, promo) : mover;
  uint64_t key = pos->key ^ zkey(mover, from) ^ zkey(placed, to) ^ side_key ^
                 ep_keys[square_64((int)pos->ep_square)];
  if (move_captured(m) && !move_is_ep(m)) key ^= zkey(pos->board[to], to);
  key_prefetch_lines(key);
}
