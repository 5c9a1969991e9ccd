/*
 * Sets up the board for a "position" command. uci_position loads the start position or a FEN into
 * current_position, then play_move_tokens plays the moves after "moves" on top of it. Each move is
 * made first and tested for legality afterwards.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "fen.h"
#include "movegen.h"
#include "platform.h"
#include "uci.h"

namespace {

bool is_space(char c) { return std::isspace((unsigned char)c) != 0; }
const char* skip_spaces(const char* s) {
  while (*s && is_space(*s)) s++;
  return s;
}

// Room left for the search stack above the moves of a "position" command.
constexpr uint32_t GAME_PLY_LIMIT = KEY_HISTORY_SIZE - MAX_PLY - 2;

void play_move_tokens(const char* s) {
  constexpr size_t TOKEN_SIZE = 15;
  char token[TOKEN_SIZE + 1];
  s = skip_spaces(s);
  while (*s) {
    size_t n = 0;
    while (s[n] && !is_space(s[n])) n++;
    // The copy holds at most 15 characters: a 20-character token is cut for parsing and printing,
    // yet s still passes all 20.
    size_t k = n < TOKEN_SIZE ? n : TOKEN_SIZE;
    std::memcpy(token, s, k);
    token[k] = 0;
    s += n;
    ST_POSITION* pos = &current_position;
    T_MOVE m = (k >= 4 && pos->game_ply < GAME_PLY_LIMIT) ? parse_move_text(token) : 0;
    bool played = false;
    if (m) {
      ST_UNDO undo;
      make_move(pos, m, &undo);
      // The mover's king can only be tested on the new board, so an illegal move has to be undone
      // with the same undo record.
      if (square_attacked(pos, pos->king_square((int)pos->xside), (int)pos->side))
        unmake_move(pos, m, &undo);
      else
        played = true;
    }
    if (!played) std::printf("Movimiento ilegal: %s\n", token);
    s = skip_spaces(s);
  }
}

}  // namespace

void uci_position(const char* text) {
  const char* s = skip_spaces(text);
  bool ok = true;
  if (strnicmp_ascii(s, "startpos", 8) == 0) {
    s = skip_spaces(s + 8);
    set_position_from_fen(START_FEN);
  } else if (strnicmp_ascii(s, "fen", 3) == 0) {
    s = skip_spaces(s + 3);
    ok = set_position_from_fen(s);
    while (*s && strnicmp_ascii(s, "moves", 5) != 0) s++;
  }
  // Leaving here keeps the moves from being played on a board they were not meant for.
  if (!ok) return;  // a bad FEN plays none of its moves
  s = skip_spaces(s);
  if (strnicmp_ascii(s, "moves", 5) != 0) return;
  play_move_tokens(s + 5);
}
