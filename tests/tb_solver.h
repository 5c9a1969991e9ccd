// A small retrograde solver for the three-man endgames king and one piece
// against a bare king, built on the engine's move generator: the distance to
// mate of every position, independent of the tablebase code. It serves as the
// oracle for the probe and writes table files for the engine to read.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "core/position.h"
#include "tablebase/tb_desc.h"
#include "tablebase/tb_index.h"
#include "tb_emd_writer.h"
#include "tb_test_files.h"
#include "test_support.h"

namespace tb_solver {

// Result of a position in plies: WIN + d (the side to move mates in d plies),
// LOSS + d (it is mated in d plies), DRAW, or ILLEGAL.
constexpr int32_t ILLEGAL = -1, DRAW = 0, WIN = 1000, LOSS = 2000;
inline bool is_win(int32_t r) { return r >= WIN && r < LOSS; }
inline bool is_loss(int32_t r) { return r >= LOSS; }

// Squares 0..63 (a1 = 0); the strong side is white.
inline int cell(int stm, int wk, int bk, int piece) {
  return ((stm * 64 + wk) * 64 + bk) * 64 + piece;
}
constexpr int CELLS = 2 * 64 * 64 * 64;

inline std::string fen_of(char piece, int stm, int wk, int bk, int ps) {
  char board[64];
  for (char& c : board) c = 0;
  board[wk] = 'K';
  board[bk] = 'k';
  board[ps] = (char)(piece - 32);
  return fen_placement(board) + (stm ? " b - - 0 1" : " w - - 0 1");
}

struct Table {
  char piece = 0;
  std::string name() const { return std::string("k") + piece + "k"; }
  int type() const { return piece == 'q' ? QUEEN : piece == 'r' ? ROOK : PAWN; }
  std::vector<int32_t> result = std::vector<int32_t>(CELLS, ILLEGAL);
  int32_t at(int stm, int wk, int bk, int ps) const {
    return result[(size_t)cell(stm, wk, bk, ps)];
  }
};

// `queen` and `rook` give the tables of a queen and a rook for a pawn's promotions.
inline Table solve(char piece, const Table* queen = nullptr, const Table* rook = nullptr) {
  ensure_engine_init();
  Table t;
  // The FEN reader refuses (and says so) a side not to move in check: quiet it.
  std::fflush(stdout);
  std::FILE* quiet = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(quiet), 1);
  t.piece = piece;
  // Successors: a cell of this table (>= 0) or the fixed result of a position
  // in another table, encoded as -(result + 2).
  std::vector<std::vector<int32_t>> next(CELLS);
  for (int stm = 0; stm < 2; stm++)
    for (int wk = 0; wk < 64; wk++)
      for (int bk = 0; bk < 64; bk++)
        for (int ps = 0; ps < 64; ps++) {
          if (wk == bk || ps == wk || ps == bk) continue;
          if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1) continue;
          if (piece == 'p' && (ps < 8 || ps >= 56)) continue;
          if (!set_position_from_fen(fen_of(piece, stm, wk, bk, ps).c_str())) continue;
          ST_POSITION* pos = &current_position;
          // The side not to move must not be in check.
          int xk = pos->king_square(pos->xside);
          if (square_attacked(pos, xk, (int)pos->side)) continue;
          int c = cell(stm, wk, bk, ps);
          t.result[(size_t)c] = DRAW;
          ST_MOVE_ENTRY list[MAX_MOVES];
          bool in_check = pos->checkers != 0;
          ST_MOVE_ENTRY* end = in_check ? generate_evasions(pos, list) : generate_moves(pos, list);
          std::vector<int32_t>& succ = next[(size_t)c];
          for (ST_MOVE_ENTRY* e = list; e < end; e++) {
            T_MOVE m = e->move;
            if (!in_check && !is_legal(pos, m)) continue;
            if (move_captured(m)) {
              succ.push_back(-(DRAW + 2));  // two bare kings
              continue;
            }
            int to = square_64(move_to(m)), from = square_64(move_from(m));
            int nwk = wk, nbk = bk, nps = ps;
            if (from == wk) nwk = to;
            if (from == bk) nbk = to;
            if (from == ps) nps = to;
            if (move_promotion(m)) {
              int p = move_promotion(m);
              const Table* other = p == QUEEN ? queen : p == ROOK ? rook : nullptr;
              // A minor piece cannot mate a bare king.
              int32_t r = other ? other->at(1, nwk, nbk, nps) : DRAW;
              succ.push_back(-(r + 2));
              continue;
            }
            succ.push_back(cell(1 - stm, nwk, nbk, nps));
          }
          if (succ.empty()) t.result[(size_t)c] = in_check ? LOSS : DRAW;
        }

  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(quiet);

  // Ply by ply: a win in d has a move to a loss in d - 1; a loss in d has
  // only moves to wins, the longest in d - 1. Cells not decided are draws.
  std::vector<char> open(CELLS, 0);
  for (int c = 0; c < CELLS; c++)
    open[(size_t)c] = t.result[(size_t)c] == DRAW && !next[(size_t)c].empty();
  for (int d = 1, quiet = 0; quiet < 40; d++) {
    bool changed = false;
    for (int c = 0; c < CELLS; c++) {
      if (!open[(size_t)c]) continue;
      bool all_wins = true;
      int longest = -1;
      bool win = false;
      for (int32_t s : next[(size_t)c]) {
        int32_t r = s >= 0 ? t.result[(size_t)s] : -s - 2;
        if (r == LOSS + d - 1) win = true;
        if (is_win(r))
          longest = std::max(longest, r - WIN);
        else
          all_wins = false;
      }
      if (win) {
        t.result[(size_t)c] = WIN + d;
      } else if (all_wins && longest == d - 1) {
        t.result[(size_t)c] = LOSS + d;
      } else {
        continue;
      }
      open[(size_t)c] = 0;
      changed = true;
    }
    quiet = changed ? 0 : quiet + 1;
  }
  return t;
}

// The value byte of a result in the plain file: mate in n moves 127 - n,
// mated in m moves m - 126, a draw 0; 127 where no position is.
inline uint8_t table_byte(int32_t r) {
  if (r == ILLEGAL) return 127;
  if (is_win(r)) return (uint8_t)(127 - (r - WIN + 1) / 2);
  if (is_loss(r)) return (uint8_t)(int8_t)((r - LOSS) / 2 - 126);
  return 0;
}

// Index of a white-strong cell in its table side, from the engine's index function.
inline uint64_t table_index(const Table& t, int stm, int wk, int bk, int ps) {
  const int id = tb_files::table_id(t.name().c_str());
  uint32_t first[16] = {0}, second[16] = {0};
  first[tb_first_slot(t.type())] = (uint32_t)ps;
  first[TB_SLOT_KING] = (uint32_t)wk;
  second[TB_SLOT_KING] = (uint32_t)bk;
  return tb_desc[id].index_fn[stm](first, second, TB_NO_EP_SQUARE, 0);
}

// The table's two files, plain (one byte per index) or compressed with the
// test writer. False when two positions of different value share an index.
inline bool write_tables(const Table& t, const std::string& dir, bool compressed) {
  init_index_tables();
  const int id = tb_files::table_id(t.name().c_str());
  for (int stm = 0; stm < 2; stm++) {
    std::vector<uint8_t> bytes((size_t)tb_desc[id].length[stm], 127);
    std::vector<char> set(bytes.size(), 0);
    for (int wk = 0; wk < 64; wk++)
      for (int bk = 0; bk < 64; bk++)
        for (int ps = 0; ps < 64; ps++) {
          int32_t r = t.at(stm, wk, bk, ps);
          if (r == ILLEGAL) continue;
          uint64_t i = table_index(t, stm, wk, bk, ps);
          if (i >= bytes.size()) return false;
          if (set[(size_t)i] && bytes[(size_t)i] != table_byte(r)) return false;
          bytes[(size_t)i] = table_byte(r);
          set[(size_t)i] = 1;
        }
    std::string path = dir + "/" + t.name() + (stm ? ".nbb" : ".nbw");
    if (compressed)
      tb_files::write_file(path + ".emd", emd_writer::write(emd_writer::compress(bytes)));
    else
      tb_files::write_file(path, bytes);
  }
  return true;
}

}  // namespace tb_solver
