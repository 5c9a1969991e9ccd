// Position corpora for the evaluation tests: positions of random games, and
// random placements heavy with promoted pieces.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "core/position.h"
#include "test_support.h"

namespace evaltest {

// FEN of a position record; with `mirror` the colours are swapped and the
// board turned over, so that the result is the same position seen from the
// other side.
inline std::string to_fen(const ST_POSITION& p, bool mirror = false) {
  static const char letters[] = " PNBRQK  pnbrqk ";
  std::string f;
  for (int r = 7; r >= 0; r--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int sq = make_square(file, mirror ? 7 - r : r);
      int code = p.board[sq];
      if (code == EMPTY_SQUARE) {
        empty++;
        continue;
      }
      if (empty) {
        f += (char)('0' + empty);
        empty = 0;
      }
      f += letters[mirror ? code ^ 8 : code];
    }
    if (empty) f += (char)('0' + empty);
    if (r) f += '/';
  }
  const int side = (int)p.side ^ (mirror ? 1 : 0);
  f += side == WHITE ? " w " : " b ";
  std::string c;
  uint32_t lost = p.castle_lost;
  if (mirror) lost = (lost >> 2 | lost << 2) & 15;
  if (!(lost & 1)) c += 'K';
  if (!(lost & 2)) c += 'Q';
  if (!(lost & 4)) c += 'k';
  if (!(lost & 8)) c += 'q';
  f += c.empty() ? "-" : c;
  f += " - 0 1";
  return f;
}

inline bool legal_moves(ST_POSITION* pos, std::vector<T_MOVE>* out) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  out->clear();
  const int side = (int)pos->side;
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    ST_UNDO undo;
    make_move(pos, e->move, &undo);
    if (!square_attacked(pos, pos->king_square(side), side ^ 1)) out->push_back(e->move);
    unmake_move(pos, e->move, &undo);
  }
  return !out->empty();
}

// FENs of the positions met along random games from `start`.
inline std::vector<std::string> random_game_fens(const char* start, int games, int plies,
                                                 uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> fens;
  std::vector<T_MOVE> moves;
  for (int g = 0; g < games; g++) {
    if (!set_position_from_fen(start)) break;
    ST_POSITION pos = current_position;
    for (int ply = 0; ply < plies && pos.game_ply < 900; ply++) {
      if (!legal_moves(&pos, &moves)) break;
      ST_UNDO undo;
      make_move(&pos, moves[rng() % moves.size()], &undo);
      fens.push_back(to_fen(pos));
    }
  }
  return fens;
}

// Whether white (or black) attacks rank r, file f of a board of FEN letters.
inline bool attacked(const char (&b)[8][8], int r, int f, bool by_white) {
  auto at = [&](int rr, int ff) -> char {
    return rr < 0 || rr > 7 || ff < 0 || ff > 7 ? '#' : b[rr][ff];
  };
  auto own = [&](char c, char piece) { return c == (by_white ? piece : (char)(piece + 32)); };
  const int pawn_rank = by_white ? r - 1 : r + 1;
  if (own(at(pawn_rank, f - 1), 'P') || own(at(pawn_rank, f + 1), 'P')) return true;
  static const int knight[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                   {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (auto& d : knight)
    if (own(at(r + d[0], f + d[1]), 'N')) return true;
  for (int dr = -1; dr <= 1; dr++)
    for (int df = -1; df <= 1; df++) {
      if (!dr && !df) continue;
      if (own(at(r + dr, f + df), 'K')) return true;
      const char slider = dr && df ? 'B' : 'R';
      for (int k = 1;; k++) {
        char c = at(r + k * dr, f + k * df);
        if (c == 0) continue;
        if (own(c, slider) || own(c, 'Q')) return true;
        break;
      }
    }
  return false;
}

// Random placements: two kings apart, up to 15 more men a side of any kind
// (pawns off the first and last ranks, at most eight), the side not to move
// not in check. Many queens, rooks and minor pieces, as promotions give.
inline std::vector<std::string> random_placement_fens(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> fens;
  while ((int)fens.size() < count) {
    char board[8][8];
    for (auto& row : board)
      for (char& c : row) c = 0;
    auto free_square = [&](bool pawn, int* r, int* f) {
      for (;;) {
        *r = (int)(rng() % 8);
        *f = (int)(rng() % 8);
        if (board[*r][*f] || (pawn && (*r == 0 || *r == 7))) continue;
        return;
      }
    };
    int r, f, kr, kf;
    free_square(false, &kr, &kf);
    board[kr][kf] = 'K';
    do free_square(false, &r, &f);
    while (std::abs(r - kr) <= 1 && std::abs(f - kf) <= 1);
    board[r][f] = 'k';
    for (int colour = 0; colour < 2; colour++) {
      // Some of the original pieces, the pawns, and as many promoted pieces
      // (mostly queens) as the missing pawns allow.
      std::string men;
      for (char c : std::string("QRRBBNN"))
        if (rng() % 4) men += c;
      const int pawns = (int)(rng() % 9);
      men.append((size_t)pawns, 'P');
      const int promoted = (int)(rng() % (9 - pawns));
      static const char promotions[] = "QQQQRBN";
      for (int i = 0; i < promoted; i++) men += promotions[rng() % 7];
      for (char c : men) {
        free_square(c == 'P', &r, &f);
        board[r][f] = colour ? (char)(c + 32) : c;
      }
    }
    std::string fen = fen_placement(&board[0][0]);
    const bool white_to_move = rng() % 2;
    // The king of the side not to move must not stand in check.
    const char enemy_king = white_to_move ? 'k' : 'K';
    bool in_check = false;
    for (int rr = 0; rr < 8; rr++)
      for (int ff = 0; ff < 8; ff++)
        if (board[rr][ff] == enemy_king) in_check = attacked(board, rr, ff, white_to_move);
    if (in_check) continue;
    fen += white_to_move ? " w - - 0 1" : " b - - 0 1";
    fens.push_back(fen);
  }
  return fens;
}

}  // namespace evaltest
