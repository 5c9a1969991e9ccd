/*
 * Checks a position by working out its derived fields again from the board and comparing them with
 * the stored ones, stopping at the first difference. The order matters: the self pointers and the
 * guard squares are checked before the board is read through them, and the board codes before the
 * chains and sums that use them. In a build with ZEMBA_CHECKS, a fault is printed and ends the
 * program.
 */
#include "core/position_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bitboard.h"
#include "core/keys.h"
#include "core/pst.h"

const char* position_check(const ST_POSITION* pos) {
  // Only the pst message is written here; the other results are string literals. The next such
  // message on the same thread overwrites it.
  static thread_local char msg[160];
  if (pos->board != &pos->squares[64] || pos->pawn_files_ptr[0] != &pos->pawn_files[0][4] ||
      pos->pawn_files_ptr[1] != &pos->pawn_files[1][4])
    return "self pointers not aimed at own record";
  for (int i = 0; i < 256; i++) {
    int sq = i - 64;
    bool on = sq >= 0 && sq < 128 && !off_board(sq);
    uint8 v = pos->squares[i];
    if (!on && v != OFF_BOARD) return "guard element not OFF_BOARD";
    // The masks reject 7 and 8, which lie inside the range 1 to 14 but are no piece: 7 & 7 is 7
    // and 8 & 7 is 0.
    if (on && !(v == EMPTY_SQUARE || (v >= 1 && v <= 14 && (v & 7) != 0 && (v & 7) != 7)))
      return "bad piece code on board";
  }
  // Chains: every piece exactly once, in its own list.
  int seen[128] = {0};
  for (int c = 0; c < 2; c++) {
    int expect_head = list_head(make_piece(c, KING));
    // One walk per colour runs from the king head through all the lower heads to the end mark, so
    // it covers every list of that colour.
    int node = pos->link[expect_head][1];
    int prev = expect_head;
    int cur_code = make_piece(c, KING);
    int guard = 0;
    while (node != PIECE_LIST_END) {
      // A sound chain has at most 64 squares and five further heads after the first, so more than
      // 200 steps means it never ends.
      if (++guard > 200) return "chain loops";
      if (pos->link[node][0] != prev) return "chain previous link wrong";
      if (node >= 120) {
        // A node of 120 or more must be the head of the next lower type: after white's king head
        // 134 comes 133.
        if (node != list_head(cur_code - 1)) return "chain heads out of order";
        cur_code--;
      } else {
        if (pos->board[node] != cur_code) return "chain node under wrong head";
        seen[node]++;
      }
      prev = node;
      node = pos->link[node][1];
    }
    if (cur_code != make_piece(c, PAWN)) return "chain ends before pawn head";
  }
  int kings[2] = {0, 0};
  uint32_t count[2][8] = {};
  int32_t material[2] = {0, 0};
  uint8 files[2][8] = {};
  for (int sq = 0; sq < 128; sq++) {
    if (off_board(sq)) continue;
    int code = pos->board[sq];
    if (code == EMPTY_SQUARE) continue;
    if (seen[sq] != 1) return "piece not in its chain exactly once";
    int c = piece_colour(code), t = piece_type(code);
    // Kings are kept out of the counts and the material, as count_pieces also stops at the queen.
    if (t == KING)
      kings[c]++;
    else {
      count[c][t]++;
      material[c] += (int32_t)piece_value[code];
    }
    if (t == PAWN) files[c][sq & 15] |= (uint8)(1 << (sq >> 4));
  }
  if (kings[0] != 1 || kings[1] != 1) return "not one king per colour";
  for (int c = 0; c < 2; c++) {
    uint64_t men = 0, pawns = 0;
    for (int sq = 0; sq < 128; sq++) {
      if (off_board(sq) || pos->board[sq] == EMPTY_SQUARE || piece_colour(pos->board[sq]) != c)
        continue;
      men |= square_bit(sq);
      if (piece_type(pos->board[sq]) == PAWN) pawns |= square_bit(sq);
    }
    if (men != pos->colour_set[c] || pawns != pos->pawn_set[c]) return "square sets disagree";
  }
  // Types 0 and 7 are compared too, so their sets must stay empty.
  for (int t = 0; t < 8; t++) {
    uint64_t men = 0;
    for (int sq = 0; sq < 128; sq++)
      if (!off_board(sq) && pos->board[sq] != EMPTY_SQUARE && piece_type(pos->board[sq]) == t)
        men |= square_bit(sq);
    if (men != pos->type_set[t]) return "type sets disagree";
  }
  // Compares the whole arrays, so the columns that stand for no counted type must be zero as well.
  if (std::memcmp(count, pos->count, sizeof count) != 0) return "count disagrees";
  if (material[0] != pos->material[0] || material[1] != pos->material[1])
    return "material disagrees";
  for (int c = 0; c < 2; c++) {
    for (int f = 0; f < 16; f++) {
      // The margins around the eight files have to be zero, not just unused.
      uint8 want = (f >= 4 && f < 12) ? files[c][f - 4] : 0;
      if (pos->pawn_files[c][f] != want) return "pawn_files disagree";
    }
    if (pst_sum(pos, c) != pos->pst[c]) {
      std::snprintf(msg, sizeof msg, "pst[%d] %d, from scratch %d", c, pos->pst[c],
                    pst_sum(pos, c));
      return msg;
    }
  }
  if (pos->side > 1 || pos->xside != (pos->side ^ 1)) return "side fields inconsistent";
  if (pos->key != position_key(pos)) return "key disagrees";
  if (pos->pawn_key != position_pawn_key(pos)) return "pawn_key disagrees";
  // game_ply must stay a valid index into key_history.
  if (pos->game_ply >= KEY_HISTORY_SIZE) return "game_ply past key history";
  return "";
}

#if defined(ZEMBA_CHECKS)
// The where text is printed with the fault, to show which call found it.
void position_assert(const ST_POSITION* pos, const char* where) {
  const char* err = position_check(pos);
  if (*err) {
    std::fprintf(stderr, "position invariant broken at %s: %s\n", where, err);
    std::abort();
  }
}
#endif
