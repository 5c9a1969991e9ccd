/*
 * Plays a move on the position and takes it back, keeping the board, piece lists, bit sets,
 * counts, scores and hash keys in step. make_move saves into the undo record what unmake_move
 * restores by copying; the rest is reversed from the move word itself. Moves must therefore be
 * taken back in reverse order, each with its own undo record. Castling is the exception in both
 * directions: the board is rewritten and the piece lists are rebuilt from it.
 */
#include <cstdlib>

#include "core/attacks.h"
#include "core/bitboard.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "core/prefetch.h"
#include "core/pst.h"

cMove::~cMove() {}

namespace {

// The king's target file tells the sides apart: file 6 is the short side. For Black (home 112)
// that puts the rook on 117 and the king on 118, whatever files they started from.
inline void castle_squares(int side, T_MOVE move, int* rook_from, int* rook_to, int* king_to) {
  int home = side * 112;
  if (file_of(move_to(move)) == 6) {
    *rook_from = home + (int)castle_rook_file_kingside;
    *rook_to = home + 5;
    *king_to = home + 6;
  } else {
    *rook_from = home + (int)castle_rook_file_queenside;
    *rook_to = home + 3;
    *king_to = home + 2;
  }
}

}  // namespace

void make_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo) {
  POSITION_CHECK(pos, "make_move");
  const int side = (int)pos->side, xside = (int)pos->xside;
  const int from = move_from(move), to = move_to(move);
  const int promo = move_promotion(move), captured = move_captured(move);
  uint8* b = pos->board;

  undo->key = pos->key;
  undo->pawn_key = pos->pawn_key;
  undo->ep_square = pos->ep_square;
  undo->fifty = pos->fifty;
  undo->castle_lost = pos->castle_lost;
  undo->checkers = pos->checkers;
  undo->checker_sq[0] = pos->checker_sq[0];
  undo->checker_sq[1] = pos->checker_sq[1];
  undo->last_move = pos->last_move;
  for (int c = 0; c < 2; c++) {
    undo->colour_set[c] = pos->colour_set[c];
    undo->pawn_set[c] = pos->pawn_set[c];
  }
  // Stored before game_ply rises, so entry n holds the key of the position at ply n.
  pos->key_history[pos->game_ply] = pos->key;
  const uint64_t from_bit = square_bit(from), to_bit = square_bit(to);
  pos->colour_set[side] ^= from_bit | to_bit;
  // These sets are shared by both colours. When a pawn takes a pawn, the target bit is flipped off
  // here and on again when the victim is removed, so XOR must not be replaced by OR.
  pos->type_set[move_piece(move)] ^= from_bit;
  pos->type_set[promo ? promo : move_piece(move)] ^= to_bit;

  pos->fifty = (captured || move_piece(move) == PAWN) ? 0 : pos->fifty + 1;
  const int mover = b[from];
  const int nw = promo ? make_piece(side, promo) : mover;
  // Zero unless the move promotes, since nw is otherwise the mover itself.
  pos->material[side] += (int32_t)piece_value[nw] - (int32_t)piece_value[mover];
  pos->pst[side] += pst[nw][to] - pst[mover][from];
  // Takes out the mover's old square and the old en-passant square, and puts in the new square and
  // the change of side. The castling term follows once the new rights are known.
  uint64_t key = pos->key ^ zkey(mover, from) ^ zkey(nw, to) ^ side_key ^
                 ep_keys[square_64((int)pos->ep_square)];

  if (piece_type(mover) == PAWN) {
    pos->pawn_set[side] ^= promo ? from_bit : from_bit | to_bit;
    pos->pawn_key ^= zkey(mover, from);
    // Each file has one byte with a bit per rank: e2-e4 turns 0x02 into 0x08 on file 4. A
    // promoting pawn leaves its byte and the pawn key without entering again.
    pos->pawn_files_ptr[side][file_of(from)] &= (uint8) ~(1u << rank_of(from));
    if (!promo) {
      pos->pawn_key ^= zkey(mover, to);
      pos->pawn_files_ptr[side][file_of(to)] |= (uint8)(1u << rank_of(to));
    }
  }

  if (captured) {
    // An en-passant victim stands one step behind the target: White capturing onto d6 (0x53)
    // removes the pawn on d5 (0x43).
    const int vsq = move_is_ep(move) ? to - pawn_push[side] : to;
    const int victim = make_piece(xside, captured);
    // Links are indexed by square, so the victim must leave its list before the mover takes over
    // the same entry.
    chain_unlink(pos, vsq);
    b[vsq] = EMPTY_SQUARE;
    key ^= zkey(victim, vsq);
    const uint64_t victim_bit = square_bit(vsq);
    pos->colour_set[xside] ^= victim_bit;
    pos->type_set[captured] ^= victim_bit;
    if (captured == PAWN) {
      pos->pawn_set[xside] ^= victim_bit;
      pos->pawn_key ^= zkey(victim, vsq);
      pos->pawn_files_ptr[xside][file_of(vsq)] &= (uint8) ~(1u << rank_of(vsq));
    }
    pos->count[xside][captured]--;
    pos->material[xside] -= (int32_t)piece_value[victim];
    pos->pst[xside] -= pst[victim][vsq];
  }

  const bool castle = move_is_castle(move);
  if (promo) {
    chain_unlink(pos, from);
    chain_insert_after_head(pos, nw, to);
    pos->count[side][PAWN]--;
    pos->count[side][promo]++;
  } else if (!castle) {
    chain_move(pos, from, to);
  }

  b[to] = (uint8)nw;
  // If a castling king stays on its square, from equals to and this empties it; the castling step
  // below puts the king back.
  b[from] = EMPTY_SQUARE;

  pos->ep_square = 0;
  if (piece_type(mover) == PAWN && to - from == 2 * pawn_push[side]) {
    const int enemy_pawn = make_piece(xside, PAWN);
    // The square is recorded only when an enemy pawn stands beside the target, so a double step
    // that no pawn can answer leaves the key without an en-passant term. On files a and h one of
    // these reads falls in the off-board margin.
    if (b[to + 1] == enemy_pawn || b[to - 1] == enemy_pawn) {
      // The midpoint is the square passed over: e2 (0x14) and e4 (0x34) give e3 (0x24).
      pos->ep_square = (uint32_t)((from + to) / 2);
      key ^= ep_keys[square_64((int)pos->ep_square)];
    }
  }

  if (castle) {
    int rook_from, rook_to, king_to;
    castle_squares(side, move, &rook_from, &rook_to, &king_to);
    const int rook = make_piece(side, ROOK);
    // The rook may start on the king's target and the king may not move at all.
    b[rook_from] = EMPTY_SQUARE;
    // With the king on f1 and the rook on g1 the two swap squares, so clearing rook_from after
    // these writes would erase the king.
    b[rook_to] = (uint8)rook;
    b[king_to] = (uint8)mover;
    // The king's share of the score and key was already applied above as an ordinary move.
    pos->pst[side] += pst[rook][rook_to] - pst[rook][rook_from];
    key ^= zkey(rook, rook_from) ^ zkey(rook, rook_to);
    build_piece_lists(pos);
  }

  // The old rights leave the key here and the new ones enter below; if nothing changed the two
  // cancel.
  key ^= castle_keys[pos->castle_lost];
  {
    const int kf = (int)castle_king_file, kr = (int)castle_rook_file_kingside,
              qr = (int)castle_rook_file_queenside;
    uint32_t lost = pos->castle_lost;
    // Rights go by squares, not by pieces: leaving a home square or capturing on a rook's square
    // loses the right, and setting a lost bit again does nothing. With rooks on file h, h1 takes
    // h8 (7 to 119) sets 1 and then 4.
    if (from == kf || from == kr || to == kr) lost |= 1;
    if (from == kf || from == qr || to == qr) lost |= 2;
    if (from == kf + 112) {
      lost |= 12;
    } else {
      if (from == kr + 112 || to == kr + 112) lost |= 4;
      if (from == qr + 112 || to == qr + 112) lost |= 8;
    }
    pos->castle_lost = lost;
  }
  key ^= castle_keys[pos->castle_lost];
  pos->key = key;

  pos->game_ply++;
  pos->side = (uint32_t)xside;
  pos->xside = (uint32_t)side;
  pos->last_move = move;
  // Must come after the sides are swapped, because it looks for checks against the side to move.
  pos->checkers = find_checkers(pos, pos->checker_sq);
}

void unmake_move(ST_POSITION* pos, T_MOVE move, ST_UNDO* undo) {
  POSITION_CHECK(pos, "unmake_move");
  // The sides were swapped by make_move, so the mover is now xside.
  const int side = (int)pos->xside, xside = (int)pos->side;
  pos->side = (uint32_t)side;
  pos->xside = (uint32_t)xside;
  pos->game_ply--;
  pos->ep_square = undo->ep_square;
  pos->castle_lost = undo->castle_lost;
  pos->fifty = undo->fifty;
  pos->key = undo->key;
  pos->pawn_key = undo->pawn_key;
  pos->last_move = undo->last_move;
  pos->checkers = undo->checkers;
  pos->checker_sq[0] = undo->checker_sq[0];
  pos->checker_sq[1] = undo->checker_sq[1];
  for (int c = 0; c < 2; c++) {
    pos->colour_set[c] = undo->colour_set[c];
    pos->pawn_set[c] = undo->pawn_set[c];
  }

  const int from = move_from(move), to = move_to(move);
  const int promo = move_promotion(move), captured = move_captured(move);
  const bool castle = move_is_castle(move);
  // Built from the move word because after a promotion the board holds the new piece, not the
  // pawn.
  const int mover = make_piece(side, move_piece(move));
  uint8* b = pos->board;

  const uint64_t from_bit = square_bit(from), to_bit = square_bit(to);
  pos->type_set[move_piece(move)] ^= from_bit;
  pos->type_set[promo ? promo : move_piece(move)] ^= to_bit;
  // The type sets are not in the undo record; repeating the same flips restores them.
  if (captured) pos->type_set[captured] ^= square_bit(move_is_ep(move) ? to - pawn_push[side] : to);

  if (promo) {
    const int promoted = make_piece(side, promo);
    chain_unlink(pos, to);
    chain_insert_after_head(pos, mover, from);
    pos->count[side][PAWN]++;
    pos->count[side][promo]--;
    pos->material[side] += (int32_t)piece_value[mover] - (int32_t)piece_value[promoted];
    pos->pst[side] += pst[mover][from] - pst[promoted][to];
    pos->pawn_files_ptr[side][file_of(from)] |= (uint8)(1u << rank_of(from));
  } else if (!castle) {
    // The mover leaves the target's link entry before a victim is linked in there again.
    chain_move(pos, to, from);
    pos->pst[side] += pst[mover][from] - pst[mover][to];
    if (move_piece(move) == PAWN) {
      pos->pawn_files_ptr[side][file_of(to)] &= (uint8) ~(1u << rank_of(to));
      pos->pawn_files_ptr[side][file_of(from)] |= (uint8)(1u << rank_of(from));
    }
  }

  b[from] = (uint8)mover;
  b[to] = EMPTY_SQUARE;

  if (captured) {
    const int vsq = move_is_ep(move) ? to - pawn_push[side] : to;
    const int victim = make_piece(xside, captured);
    // Written after the target was cleared, so a normal victim reappears there, while after en
    // passant the target stays empty.
    b[vsq] = (uint8)victim;
    chain_insert_after_head(pos, victim, vsq);
    pos->count[xside][captured]++;
    pos->material[xside] += (int32_t)piece_value[victim];
    pos->pst[xside] += pst[victim][vsq];
    if (captured == PAWN) pos->pawn_files_ptr[xside][file_of(vsq)] |= (uint8)(1u << rank_of(vsq));
  }

  if (castle) {
    int rook_from, rook_to, king_to;
    castle_squares(side, move, &rook_from, &rook_to, &king_to);
    // Both target squares are cleared before the home squares are filled, since either target may
    // be a home square.
    b[king_to] = EMPTY_SQUARE;
    b[rook_to] = EMPTY_SQUARE;
    b[rook_from] = (uint8)make_piece(side, ROOK);
    b[side * 112 + (int)castle_king_file] = (uint8)mover;
    build_piece_lists(pos);
    // Neither the king's nor the rook's square score was reversed above, so the mover's sum is
    // taken afresh from the restored position.
    pos->pst[side] = pst_sum(pos, side);
  }
}
