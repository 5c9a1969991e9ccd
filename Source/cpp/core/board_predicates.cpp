/*
 * Answers questions about moves, piece counts and pawn structure by reading the move word, the
 * piece lists and the per-file pawn masks, without changing the position.
 */
#include "core/board_predicates.h"
#if defined(ZEMBA_REV12_EXTRAS)

bool move_resets_fifty(T_MOVE move) { return move_captured(move) != 0 || move_piece(move) == PAWN; }

uint32_t count_pieces(const ST_POSITION* pos, int colour, int type) {
  uint32_t n = 0;
  for (int sq = pos->first_of(make_piece(colour, type)); sq < 120; sq = pos->next_of(sq)) n++;
  return n;
}

bool pawn_is_isolated(const ST_POSITION* pos, int sq, int colour) {
  // The bytes beside files a and h are always 0.
  const uint8* files = pos->pawn_files_ptr[colour];
  const int f = file_of(sq);
  return (files[f - 1] | files[f + 1]) == 0;
}

bool pawn_has_own_pawn_behind(const ST_POSITION* pos, int sq, int colour) {
  const int r = rank_of(sq);
  // Bit r of a file mask is rank r, so from rank 3 White looks at 0x07 (ranks 0 to 2) and Black at
  // 0xf0 (ranks 4 to 7).
  const unsigned behind = colour == WHITE ? (1u << r) - 1 : 0xffu & ~((2u << r) - 1);
  return (pos->pawn_files_ptr[colour][file_of(sq)] & behind) != 0;
}

#endif
