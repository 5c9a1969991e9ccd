/*
 * Turns FEN text into the current position and move text into a generated move. The set-up parses
 * into a scratch record, rejects bad text as it goes, and then drops castling rights and
 * en-passant squares that the placement does not support. The scratch record and the castling
 * files are committed together after the last test that can fail. Material, checkers, counts and
 * keys are derived after that, because several of the helpers work on current_position itself.
 * Move text is matched against the generated moves instead of being built into a move directly.
 */
#include "core/fen.h"

#include <cstdio>

#include "core/attacks.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "core/pst.h"

namespace {

bool fen_error() {
  std::fputs("Error FEN\n", stdout);
  return false;
}

bool is_blank(char c) { return c == ' '; }

// Castling rights the placement can honour: the own king on its home square on
// castle_king_file and an own rook on the right's rook square.
uint32_t honoured_rights(const ST_POSITION* p, uint32_t kf, uint32_t kr, uint32_t qr) {
  // Bits are only added to the loss mask, never cleared. Colour c uses bit 2c for the short right
  // and 2c + 1 for the long one, so a missing black short-side rook sets 4. A file of 8 or more is
  // refused before it can index the board.
  uint32_t lost = p->castle_lost;
  for (int c = 0; c < 2; c++) {
    int home = c * 112;
    bool king_home = kf < 8 && p->board[home + kf] == make_piece(c, KING);
    if (!king_home || kr >= 8 || p->board[home + kr] != make_piece(c, ROOK)) lost |= 1u << (2 * c);
    if (!king_home || qr >= 8 || p->board[home + qr] != make_piece(c, ROOK))
      lost |= 1u << (2 * c + 1);
  }
  return lost;
}

// An en-passant square is kept only when a pawn can just have made the double
// step past it: right rank, empty, the enemy pawn in front, the origin empty.
uint32_t honoured_ep(const ST_POSITION* p, uint32_t ep) {
  // Zero doubles as "no square"; a1 can never be an en-passant target, so nothing is lost by that.
  if (ep == 0 || off_board((int)ep)) return 0;
  int sq = (int)ep;
  int s = (int)p->side;
  // With White to move the target lies on rank index 5. For e6 (0x54) the black pawn must stand on
  // e5 (0x44) and e7 (0x64) must be empty.
  int rank_needed = s == WHITE ? 5 : 2;
  if (rank_of(sq) != rank_needed) return 0;
  int enemy_pawn = make_piece(s ^ 1, PAWN);
  int in_front = sq - pawn_push[s];  // where the double-stepped pawn stands
  int behind = sq + pawn_push[s];    // its origin
  if (p->board[sq] != EMPTY_SQUARE || p->board[in_front] != enemy_pawn ||
      p->board[behind] != EMPTY_SQUARE)
    return 0;
  return ep;
}

}  // namespace

bool set_position_from_fen(const char* text) {
  // Parse into a scratch record; current_position changes only on success.
  static ST_POSITION scratch;
  ST_POSITION* p = &scratch;
  // Entry i stands for square i - 64, which gives the board off-board margins on both sides. The
  // scratch record is static, so the squares and links of an earlier call must be wiped here.
  for (int i = 0; i < 256; i++) {
    int sq = i - 64;
    p->squares[i] = (sq >= 0 && sq < 128 && !off_board(sq)) ? EMPTY_SQUARE : OFF_BOARD;
  }
  p->reaim();
  std::memset(p->link, 0, sizeof p->link);

  const char* s = text;
  // The text starts at a8 (0x70) and runs towards h1.
  int sq = 0x70;
  int men[2] = {0, 0}, pawns[2] = {0, 0};
  for (;;) {
    char ch = *s;
    if (ch == ' ') break;
    if (ch >= '0' && ch <= '9') {
      sq += ch - '0';
      s++;
      continue;
    }
    if (ch == '/') {
      // Goes to file a of the next rank down: after a full top rank sq is 0x78, and 0x78 - 8 - 16
      // gives 0x60.
      sq = sq - (sq & 15) - 16;
      s++;
      continue;
    }
    int code = 0;
    switch (ch) {
      case 'P':
        code = W_PAWN;
        break;
      case 'N':
        code = W_KNIGHT;
        break;
      case 'B':
        code = W_BISHOP;
        break;
      case 'R':
        code = W_ROOK;
        break;
      case 'Q':
        code = W_QUEEN;
        break;
      case 'K':
        code = W_KING;
        break;
      case 'p':
        code = B_PAWN;
        break;
      case 'n':
        code = B_KNIGHT;
        break;
      case 'b':
        code = B_BISHOP;
        break;
      case 'r':
        code = B_ROOK;
        break;
      case 'q':
        code = B_QUEEN;
        break;
      case 'k':
        code = B_KING;
        break;
      default:
        return fen_error();  // end of text or a foreign character
    }
    // Digits move sq without a check, so the square is tested here, before anything is written to
    // it.
    if (sq < 0 || sq > 0x77 || off_board(sq)) return fen_error();
    int c = piece_colour(code);
    if (++men[c] > 16) return fen_error();
    if (piece_type(code) == PAWN) {
      if (++pawns[c] > 8 || rank_of(sq) == 0 || rank_of(sq) == 7) return fen_error();
    }
    p->board[sq] = (uint8)code;
    sq++;
    s++;
  }
  s++;  // the one blank that ends the placement
  if (*s == 'w' || *s == 'W') {
    p->side = WHITE;
    p->xside = BLACK;
  } else if (*s == 'b' || *s == 'B') {
    p->side = BLACK;
    p->xside = WHITE;
  } else {
    return fen_error();
  }
  s++;
  while (is_blank(*s)) s++;

  int kings[2] = {0, 0};
  for (int i = 0; i < 128; i++) {
    if (off_board(i)) continue;
    if (p->board[i] == W_KING) kings[0]++;
    if (p->board[i] == B_KING) kings[1]++;
  }
  // Exactly one king a side is required before the lists are built, since the code below reads
  // both king squares.
  if (kings[0] != 1 || kings[1] != 1) return fen_error();
  build_piece_lists(p);

  // Castling field; the globals are committed only with the position.
  uint32_t kf = castle_king_file, kr = castle_rook_file_kingside, qr = castle_rook_file_queenside;
  // All four rights start as lost, and each letter flips its own bit. For "AHah" with both kings
  // on file e the mask goes 15, 13, 12, 4, 0.
  p->castle_lost = 15;
  int wk = p->king_square(WHITE), bk = p->king_square(BLACK);
  for (; *s && !is_blank(*s); s++) {
    char ch = *s;
    if (ch == 'K') {
      p->castle_lost ^= 1;
      kf = 4;
      kr = 7;
    } else if (ch == 'Q') {
      p->castle_lost ^= 2;
      kf = 4;
      qr = 0;
    } else if (ch == 'k') {
      p->castle_lost ^= 4;
      kf = 4;
      kr = 7;
    } else if (ch == 'q') {
      p->castle_lost ^= 8;
      kf = 4;
      qr = 0;
    } else if (ch >= 'A' && ch <= 'H') {
      uint32_t f = (uint32_t)(ch - 'A');
      // This stores the king's square, which equals its file only on White's back rank. Anywhere
      // else it is 8 or more, and honoured_rights then refuses every right.
      kf = (uint32_t)wk;
      if (f <= kf) {
        p->castle_lost ^= 2;
        qr = f;
      } else {
        p->castle_lost ^= 1;
        kr = f;
      }
    } else if (ch >= 'a' && ch <= 'h') {
      uint32_t f = (uint32_t)(ch - 'a');
      // One king file serves both colours, so it comes from the white king here too. The rook's
      // side is judged from the black king's own file, and honoured_rights drops Black's rights if
      // that king is not on the shared file.
      kf = (uint32_t)wk;
      if (f <= (uint32_t)file_of(bk)) {
        p->castle_lost ^= 8;
        qr = f;
      } else {
        p->castle_lost ^= 4;
        kr = f;
      }
    }
  }
  while (is_blank(*s)) s++;
  p->ep_square = 0;
  p->fifty = 0;
  if (*s) {
    // The square becomes a 0x88 number: "e3" gives 4 + 2 * 16 = 0x24. Any other text, such as "-",
    // leaves it at 0.
    if (s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' && s[1] <= '8')
      p->ep_square = (uint32_t)((s[0] - 'a') + (s[1] - '1') * 16);
    while (*s && !is_blank(*s)) s++;
    while (is_blank(*s)) s++;
    // The halfmove clock may be missing and then stays 0; whatever follows it is not read.
    if (*s >= '0' && *s <= '9') {
      uint32_t n = 0;
      for (; *s >= '0' && *s <= '9'; s++) n = n * 10 + (uint32_t)(*s - '0');
      p->fifty = n;
    }
  }
  p->castle_lost = honoured_rights(p, kf, kr, qr);
  p->ep_square = honoured_ep(p, p->ep_square);

  // The side not to move may not be in check.
  int own_king_of_xside = p->king_square((int)p->xside);
  // This is the last test that can reject the text; up to here the current position and the
  // castling globals are untouched.
  if (square_attacked(p, own_king_of_xside, (int)p->side)) return fen_error();

  // Commit, then derive the remaining fields on current_position.
  ST_POSITION* cp = &current_position;
  *cp = scratch;
  castle_king_file = kf;
  castle_rook_file_kingside = kr;
  castle_rook_file_queenside = qr;
  build_pawn_file_masks();
  cp->last_move = 1;
  for (int c = 0; c < 2; c++) {
    int32_t m = 0;
    // The walk starts at the queens' head, past the king, so the king adds no material. Numbers
    // from 120 up are the heads of further lists and carry no piece.
    for (int q = cp->link[list_head(make_piece(c, QUEEN))][1]; q != PIECE_LIST_END;
         q = cp->link[q][1])
      if (q < 120) m += (int32_t)piece_value[cp->board[q]];
    cp->material[c] = m;
    cp->pst[c] = pst_sum(cp, c);
  }
  cp->checkers = find_checkers(cp, cp->checker_sq);
  count_pieces();
  // The key covers the side, the castling losses and the en-passant square, so all three must be
  // final by now.
  cp->key = compute_key();
  cp->pawn_key = compute_pawn_key();
  cp->game_ply = 0;
  POSITION_CHECK(cp, "set_position_from_fen");
  return true;
}

T_MOVE parse_move_text(const char* text) {
  // Returns -1 for anything but a letter a to h and a digit 1 to 8. It stops at a terminator, so
  // short text is not read past its end.
  auto square_at = [](const char* t) -> int {
    if (t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8') return -1;
    return (t[0] - 'a') + (t[1] - '1') * 16;
  };
  int from = square_at(text);
  if (from < 0) return 0;
  int to = square_at(text + 2);
  if (to < 0) return 0;
  int promo = 0;
  // Without a promotion letter promo stays 0, so "e7e8" does not match a promoting move.
  switch (text[4]) {
    case 'q':
    case 'Q':
      promo = QUEEN;
      break;
    case 'r':
    case 'R':
      promo = ROOK;
      break;
    case 'b':
    case 'B':
      promo = BISHOP;
      break;
    case 'n':
    case 'N':
      promo = KNIGHT;
      break;
    default:
      break;
  }
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_POSITION* pos = &current_position;
  // The matching move is returned as generated; is_legal is not asked here.
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  int home = (int)pos->side * 112;
  int short_rook = home + (int)castle_rook_file_kingside;
  int long_rook = home + (int)castle_rook_file_queenside;
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    T_MOVE m = e->move;
    if (move_from(m) != from) continue;
    if (move_to(m) == to && move_promotion(m) == promo) return m;
    // Castling can also be written as the king moving onto its own rook. With the rook on file h,
    // "e1g1" matches by target square above and "e1h1" matches here.
    if (move_is_castle(m)) {
      bool is_short = file_of(move_to(m)) == 6;
      if (is_short && to == short_rook) return m;
      if (!is_short && to == long_rook) return m;
    }
  }
  return 0;
}
