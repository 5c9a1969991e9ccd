/*
 * Matches material totals, and in places exact squares, against endings that are hard or
 * impossible to win, and lowers a side's draw scale for them. evaluate_uncached multiplies the
 * endgame score by the scale of the side it favours and divides by 128. S is the side with more
 * material, WHITE when equal, and D the other. The tests run from bare kings through special
 * endings to a general rule for a pawnless S, which a scale already at 0 skips, so their order
 * matters.
 */
#include "eval/endgame.h"

#include <cstdlib>

#include "core/attacks.h"
#include "core/movegen.h"

cEndGame::~cEndGame() {}

namespace {

inline int square_colour(int sq) { return ((sq & 15) + (sq >> 4)) & 1; }
inline int file_gap(int a, int b) { return std::abs((a & 15) - (b & 15)); }

// Rook's pawns of the stronger side against a king in front of them or in the
// corner. All of S's pawns stand on the a- or the h-file (`half_open`).
bool corner_holds(const ST_POSITION* pos, int S, int corner, int kD) {
  const int own_pawn = make_piece(S, PAWN), push = pawn_push[S];
  // Walks back from the promotion corner to S's foremost pawn: with pawns on 0x40 and 0x20 and the
  // corner 0x70, p stops at 0x40.
  int p = corner - push;
  while (!off_board(p) && pos->board[p] != own_pawn) p -= push;
  if (off_board(p)) return false;
  return (relative_rank[S][p] < relative_rank[S][kD] && file_gap(kD, p) <= 1) ||
         distance_entry(kD - corner) < 2;
}

int rook_file_corner(int S, uint8 half_open) {
  const int file = half_open == 0xFE ? 0 : 7;
  return make_square(file, S == WHITE ? 7 : 0);
}

}  // namespace

bool recognize_endgame(const ST_POSITION* pos, int32_t draw_scale[2], const ST_PAWN_ENTRY* pawns) {
  const int32_t* mat = pos->material;
  const int S = mat[WHITE] < mat[BLACK] ? BLACK : WHITE, D = S ^ 1;
  const uint32_t(*n)[8] = pos->count;
  const int32_t npm_S = mat[S] - 256 * (int32_t)n[S][PAWN];
  const int kS = pos->king_square(S), kD = pos->king_square(D);

  for (int c = 0; c < 2; c++)
    if (mat[c] == 0) draw_scale[c] = 0;

  if (mat[D] == 0 && npm_S >= 1280) {
    if (mat[S] == 1728 && n[S][KNIGHT] == 2) {
      draw_scale[S] = 0;
      return false;
    }
    // True keeps the bare king's scale at 0; on false the caller would raise it to 48.
    return true;
  }

  for (int c = 0; c < 2; c++)
    if (n[c][PAWN] == 0 && (mat[c] == 864 || mat[c] == 832)) draw_scale[c] = 0;

  // Rook against knight, 1280 to 864, differs by 416 and would meet the general rule below;
  // returning here leaves S's scale at 128.
  if ((mat[S] == 2560 && mat[D] == 1280) || (mat[S] == 1280 && mat[D] == 256) ||
      (mat[S] == 1280 && mat[D] == 864) || (mat[S] == 1536 && mat[D] == 1280))
    return true;

  // A set bit marks a file without a pawn of S, so 0xFE leaves the a-file only and 0x7F the h-file
  // only.
  const uint8 ho = pawns->half_open[S];
  const bool rook_file_pawns = ho == 0xFE || ho == 0x7F;
  if (rook_file_pawns && npm_S == 832 && n[S][BISHOP] >= 1) {
    const int corner = rook_file_corner(S, ho);
    const int bishop = pos->first_of(make_piece(S, BISHOP));
    if (square_colour(bishop) != square_colour(corner) && corner_holds(pos, S, corner, kD)) {
      draw_scale[S] = 0;
      return false;
    }
  }
  if (rook_file_pawns && mat[D] == 0 && n[S][PAWN] >= 2 && npm_S == 0 &&
      corner_holds(pos, S, rook_file_corner(S, ho), kD)) {
    draw_scale[S] = 0;
    return false;
  }

  if (mat[S] == 1792) {
    if (mat[D] == 1536 && pawns->passers[S][0] == 0 && n[S][PAWN] >= 2) {
      const int p1 = pos->first_of(make_piece(S, PAWN)), p2 = pos->next_of(p1);
      const int r1 = relative_rank[S][p1], r2 = relative_rank[S][p2];
      const int r = r1 > r2 ? r1 : r2;
      // D's king is within a file of both pawns and level with or ahead of the foremost. The
      // further that pawn has come, the milder the cut; from r = 5 the scale is left alone.
      if (file_gap(p1, kD) <= 1 && file_gap(p2, kD) <= 1 && relative_rank[S][kD] >= r) {
        if (r == 1 || r == 2)
          draw_scale[S] = 30;
        else if (r == 3)
          draw_scale[S] = 40;
        else if (r == 4)
          draw_scale[S] = 70;
        return false;
      }
    }
  } else if (mat[S] == 2560) {
    if (n[S][QUEEN] == 1 && n[D][ROOK] >= 1 && n[D][PAWN] >= 1 && relative_rank[D][kD] < 2 &&
        relative_rank[D][kS] >= 3) {
      const int rook = make_piece(D, ROOK), push = pawn_push[D];
      for (int p = pos->first_of(make_piece(D, PAWN)); p < 120; p = pos->next_of(p)) {
        const int f = p & 15;
        // For a white D with its pawn on 0x14, the rook must stand on 0x23 or 0x25, where the pawn
        // guards it.
        if (relative_rank[D][p] == 1 && distance_entry(p - kD) == 1 && f != 0 && f != 7 &&
            (pos->board[p + push - 1] == rook || pos->board[p + push + 1] == rook)) {
          draw_scale[S] = 0;
          break;
        }
      }
    }
  } else if (mat[S] == 1088) {
    if (mat[D] >= 832 && n[S][PAWN] >= 1) {
      const int p = pos->first_of(make_piece(S, PAWN));
      const int bishop = n[S][BISHOP] ? pos->first_of(make_piece(S, BISHOP)) : -1;
      // A king in front of the pawn holds if the bishop cannot attack its square, or if it is not
      // yet on the last two ranks.
      if (bishop >= 0 && (kD & 15) == (p & 15) && relative_rank[S][p] < relative_rank[S][kD] &&
          (square_colour(kD) != square_colour(bishop) || relative_rank[S][kD] < 6)) {
        draw_scale[S] = 0;
        return false;
      }
      if (mat[D] == 832 && bishop >= 0 && n[D][BISHOP] >= 1) {
        const int bD = pos->first_of(make_piece(D, BISHOP));
        if (square_colour(bishop) != square_colour(bD)) {
          if (relative_rank[S][p] < 5) {
            draw_scale[S] = 0;
            return false;
          }
          const int defender_king = make_piece(D, KING);
          const bool far_bishop = distance_entry(bD - p) >= 3;
          for (int t = p + pawn_push[S]; !off_board(t); t += pawn_push[S]) {
            if (pos->board[t] == defender_king ||
                (far_bishop && square_attacked_no_king(pos, t, D))) {
              draw_scale[S] = 0;
              return false;
            }
          }
        }
      }
    }
  }

  // General rule for a stronger side without pawns.
  if (n[S][PAWN] != 0 || draw_scale[S] <= 0) return false;
  // Rook and bishop against rook differ by 2112 - 1280 = 832 and just pass this limit.
  if (mat[S] - mat[D] > 832) return false;
  if (mat[S] == mat[D]) {
    draw_scale[S] = 0;
  } else if (mat[S] == 2112 && n[D][ROOK] >= 1) {
    draw_scale[S] = 32;
    draw_scale[D] = 0;
    return false;
  } else {
    draw_scale[S] = 64;
  }
  if (n[D][PAWN] == 0) draw_scale[D] = 0;
  return false;
}
