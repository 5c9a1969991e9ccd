/*
 * Carries out the "position", "go", "setoption" and bench commands. uci_position leaves its result
 * in current_position, which start_search then reads. uci_go parses the limits, lets start_search
 * answer from the book or by a search, and prints what was left in best_move and ponder_move.
 * Option texts stored by uci_setoption take effect at the next "go", when start_search calls
 * apply_options. run_bench drives the same handlers over a fixed table.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "book/bookctg.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "uci/engine_init.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/uci.h"

namespace {

// isspace is defined only for unsigned char values and EOF, so a plain negative char must be
// converted first.
bool is_space(char c) { return std::isspace((unsigned char)c) != 0; }
const char* skip_spaces(const char* s) {
  while (*s && is_space(*s)) s++;
  return s;
}

// Room left for the search stack above the moves of a "position" command.
constexpr uint32_t GAME_PLY_LIMIT = KEY_HISTORY_SIZE - MAX_PLY - 2;

// Plays the tokens on current_position one after another. A token that cannot be played is
// reported and skipped, and the following ones are still tried on the position as it stands.
void play_move_tokens(const char* s) {
  constexpr size_t TOKEN_SIZE = 15;
  char token[TOKEN_SIZE + 1];
  s = skip_spaces(s);
  while (*s) {
    size_t n = 0;
    while (s[n] && !is_space(s[n])) n++;
    // Only the copy is cut to 15 characters; s moves on by the full length, so the tail of an
    // overlong token is not read as another move.
    size_t k = n < TOKEN_SIZE ? n : TOKEN_SIZE;
    std::memcpy(token, s, k);
    token[k] = 0;
    s += n;
    ST_POSITION* pos = &current_position;
    // Fewer than four characters cannot name two squares. At the ply limit the token counts as
    // unplayable, which keeps the key history from running out during the search.
    T_MOVE m = (k >= 4 && pos->game_ply < GAME_PLY_LIMIT) ? parse_move_text(token) : 0;
    bool played = false;
    if (m) {
      ST_UNDO undo;
      make_move(pos, m, &undo);
      // After make_move, xside is the player who has just moved. If the other side now attacks
      // that king, the move was illegal and is taken back.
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
  // With neither "startpos" nor "fen", the board stays as it is, so "position moves e2e4" plays on
  // from the current position.
  if (strnicmp_ascii(s, "startpos", 8) == 0) {
    s = skip_spaces(s + 8);
    set_position_from_fen(START_FEN);
  } else if (strnicmp_ascii(s, "fen", 3) == 0) {
    s = skip_spaces(s + 3);
    // The parser gets the whole rest of the line, moves included; the loop below then finds where
    // the move list begins.
    ok = set_position_from_fen(s);
    while (*s && strnicmp_ascii(s, "moves", 5) != 0) s++;
  }
  if (!ok) return;  // a bad FEN plays none of its moves
  s = skip_spaces(s);
  if (strnicmp_ascii(s, "moves", 5) != 0) return;
  play_move_tokens(s + 5);
}

namespace {

// Copies the text after a keyword found anywhere in `text`: one separator
// behind it, never past the end of the line.
const char* after_keyword(const char* text, const char* keyword) {
  const char* k = std::strstr(text, keyword);
  if (!k) return nullptr;
  // For "wtime 1000" the skip is 6 and the result starts at "1000". A keyword that ends the line
  // yields the empty text at its end.
  size_t skip = std::strlen(keyword) + 1;
  size_t n = std::strlen(k);
  return k + (skip < n ? skip : n);
}

uint32_t keyword_number(const char* text, const char* keyword) {
  const char* s = after_keyword(text, keyword);
  // A missing keyword and an explicit 0 give the same result, so later code cannot tell them
  // apart.
  return s ? parse_uint32(s) : 0;
}

bool is_square_text(const char* t) {
  return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8';
}

}  // namespace

// Reads moves until the text ends, the array is full or a token is no move. Whatever ends the
// loop, the list gets its end mark.
void parse_searchmoves(const char* s, T_MOVE* out) {
  constexpr size_t TOKEN_SIZE = 9;
  char token[TOKEN_SIZE + 1];
  int count = 0;
  s = skip_spaces(s);
  // One entry stays free for the end mark, hence at most 511 moves.
  while (*s && count < SEARCHMOVES_SIZE - 1) {
    size_t n = 0;
    while (n < TOKEN_SIZE && s[n] && !is_space(s[n])) n++;
    std::memcpy(token, s, n);  // a longer token goes on as the next one
    token[n] = 0;
    s += n;
    // This is how the list ends when other keywords follow: in "e2e4 d2d4 depth 8" the token
    // "depth" has no rank digit in second place, so two moves are kept.
    if (n < 4 || !is_square_text(token) || !is_square_text(token + 2)) break;
    T_MOVE m = parse_move_text(token);
    if (!m) break;
    out[count++] = m;
    s = skip_spaces(s);
  }
  out[count] = 0;
}

void parse_go(const char* text, ST_GO_LIMITS* g) {
  g->infinite = std::strstr(text, "infinite") != nullptr;
  g->ponder = std::strstr(text, "ponder") != nullptr;
  g->wtime = keyword_number(text, "wtime");
  g->btime = keyword_number(text, "btime");
  g->winc = keyword_number(text, "winc");
  g->binc = keyword_number(text, "binc");
  g->movestogo = keyword_number(text, "movestogo");
  g->depth = keyword_number(text, "depth");
  g->nodes = keyword_number(text, "nodes");
  g->movetime = keyword_number(text, "movetime");
  // The list is emptied first because g is reused between commands; without "searchmoves" the old
  // moves would otherwise remain.
  g->searchmoves[0] = 0;
  if (const char* s = after_keyword(text, "searchmoves")) parse_searchmoves(s, g->searchmoves);
}

void start_search(bool infinite, uint32_t wtime, uint32_t btime, uint32_t winc, uint32_t binc,
                  uint32_t movestogo, bool ponder, uint32_t depth, uint32_t nodes,
                  uint32_t movetime, const T_MOVE* searchmoves) {
  begin_search();
  ST_POSITION* pos = &current_position;
  apply_options((int)pos->side);

  // OwnBook must be read after apply_options, which has just converted its text. The book is asked
  // only below 60 plies and not in infinite mode.
  if (!infinite && pos->game_ply < 60 && search_params.OwnBook) {
    T_MOVE m = ctg_book_move(pos);
    if (m) {
      // Zero keeps uci_go from printing a "ponder" part left over from an earlier search.
      ponder_move = 0;
      best_move = m;
      // A pondering "go" answers only after "ponderhit" or "stop".
      if (ponder) {
        search_state = STATE_PONDERING;
        wait_for_release(false);
      }
      if (quit_requested) engine_shutdown();
      return;
    }
  }

  run_search(infinite, wtime, btime, winc, binc, movestogo, ponder, depth, nodes, movetime,
             searchmoves);
  if (quit_requested) engine_shutdown();
}

void uci_go(const char* text) {
  static ST_GO_LIMITS g;  // the main thread's only "go"
  parse_go(text, &g);
  start_search(g.infinite, g.wtime, g.btime, g.winc, g.binc, g.movestogo, g.ponder, g.depth,
               g.nodes, g.movetime, g.searchmoves);
  char buf[8];
  std::printf("bestmove ");
  std::printf("%s ", move_to_text(best_move, buf));
  if (ponder_move > 1) {
    std::printf("ponder ");
    std::printf("%s ", move_to_text(ponder_move, buf));
  }
  std::printf("\n");
  // The state returns to idle only once the complete answer has been printed.
  search_state = STATE_IDLE;
}

// Splits "name value text" at the first "value" and stores the text in the option. Without that
// word the whole line is the name and the option gets "true", which is how a button is pressed.
// Unknown names are ignored.
void uci_setoption(const char* text) {
  constexpr size_t TEXT_SIZE = 127;
  char line[TEXT_SIZE + 1];
  size_t n = std::strlen(text);
  if (n > TEXT_SIZE) n = TEXT_SIZE;  // a longer text is cut
  std::memcpy(line, text, n);
  line[n] = 0;

  const char* value_word = std::strstr(line, "value");
  if (!value_word) {
    line[std::strcspn(line, "\n")] = 0;
    if (ST_OPTION* o = options.find(line)) cOptions::set_value(o, "true");
    return;
  }
  // With no name in front, the length below would be 0 - 1, which wraps to a huge size_t for
  // memcpy.
  if (value_word == line) return;
  char name[TEXT_SIZE + 1];
  // The 1 removes the space before "value": in "Hash value 64" the word starts at 5, so the name
  // has 4 characters.
  size_t name_len = (size_t)(value_word - line) - 1;
  std::memcpy(name, line, name_len);
  name[name_len] = 0;
  char value[TEXT_SIZE + 1];
  size_t rest = std::strlen(value_word);
  // Skips "value" and one separator, or just the word when nothing follows, which gives an empty
  // text.
  std::strcpy(value, value_word + (rest > 5 ? 6 : 5));
  value[std::strcspn(value, "\n")] = 0;
  ST_OPTION* o = options.find(name);
  if (!o) return;
  cOptions::set_value(o, value);
  // Echoes the stored text, so a value cut to the field shows as it was kept.
  if (build::setoption_echo) std::printf("cfg: [%s: %s]\n", name, o->value);
}

// The extra null entry at the end stops the loop in run_bench.
const ST_BENCH_POSITION bench_positions[BENCH_POSITION_COUNT + 1] = {
    {"fen r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq", "d5d6"},
    {"fen 1k1r3r/pp2qpp1/3b1n1p/3pNQ2/2pP1P2/2N1P3/PP4PP/1K1RR3 b", "d6b4"},
    {"fen r6k/pp4p1/2p1b3/3pP3/7q/P2B3r/1PP2Q1P/2K1R1R1 w", "f2c5"},
    {"fen 1nr5/2rbkppp/p3p3/Np6/2PRPP2/8/PKP1B1PP/3R4 b", "e6e5"},
    {"fen 2r2rk1/1p1bq3/p3p2p/3pPpp1/1P1Q4/P7/2P2PPP/2R1RBK1 b", "d7b5"},
    {"fen 3r1bk1/p4ppp/Qp2p3/8/1P1B4/Pq2P1P1/2r2P1P/R3R1K1 b", "e6e5"},
    {"fen r1b2r1k/pp2q1pp/2p2p2/2p1n2N/4P3/1PNP2QP/1PP2RP1/5RK1 w", "Nd1"},
    {"fen r2qrnk1/pp3ppb/3b1n1p/1Pp1p3/2P1P2N/P5P1/1B1NQPBP/R4RK1 w", "Bh3"},
    {"fen 5nk1/Q4bpp/5p2/8/P1n1PN2/q4P2/6PP/1R4K1 w", "Qd4"},
    {"fen r3k2r/3bbp1p/p1nppp2/5P2/1p1NP3/5NP1/PPPK3P/3R1B1R b kq", "Bf8"},
    {"fen bn6/1q4n1/1p1p1kp1/2pPp1pp/1PP1P1P1/3N1P1P/4B1K1/2Q2N2 w", "h4"},
    {"fen 3r2k1/pp2npp1/2rqp2p/8/3PQ3/1BR3P1/PP3P1P/3R2K1 b", "Rb6"},
    {"fen 1r2r1k1/4ppbp/B5p1/3P4/pp1qPB2/2n2Q1P/P4PP1/4RRK1 b", "Nxa2"},
    {"fen r2qkb1r/1b3ppp/p3pn2/1p6/1n1P4/1BN2N2/PP2QPPP/R1BR2K1 w kq", "d5"},
    {"fen 1r4k1/1q2bp2/3p2p1/2pP4/p1N4R/2P2QP1/1P3PK1/8 w", "Nxd6"},
    {"fen rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ", "Qxh7+"},
    {"fen 4r1k1/3b1p2/5qp1/1BPpn2p/7n/r3P1N1/2Q1RPPP/1R3NK1 b", "Qf3"},
    {"fen 2k2b1r/1pq3p1/2p1pp2/p1n1PnNp/2P2B2/2N4P/PP2QPP1/3R2K1 w", "exf6"},
    {"fen 2r2r2/3qbpkp/p3n1p1/2ppP3/6Q1/1P1B3R/PBP3PP/5R1K w", "Rxh7+"},
    {"fen 2r1k2r/2pn1pp1/1p3n1p/p3PP2/4q2B/P1P5/2Q1N1PP/R4RK1 w q", "exf6"},
    {"fen 2rr2k1/1b3ppp/pb2p3/1p2P3/1P2BPnq/P1N3P1/1B2Q2P/R4R1K b", "Rxc3"},
    {"fen 2b1r1k1/r4ppp/p7/2pNP3/4Q3/q6P/2P2PP1/3RR1K1 w", "Nf6+"},
    {"fen 6k1/5p2/3P2p1/7n/3QPP2/7q/r2N3P/6RK b", "Rxd2"},
    {"fen rq2rbk1/6p1/p2p2Pp/1p1Rn3/4PB2/6Q1/PPP1B3/2K3R1 w", "Bxh6"},
    {"fen rnbq2k1/p1r2p1p/1p1p1Pp1/1BpPn1N1/P7/2P5/6PP/R1B1QRK1 w", "Nxh7"},
    {"fen r2qrb1k/1p1b2p1/p2ppn1p/8/3NP3/1BN5/PPP3QP/1K3RR1 w", "e5"},
    {"fen 8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w", "f6"},
    {"fen 8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w", "f5"},
    {"fen 8/3p4/p1bk3p/Pp6/1Kp1PpPp/2P2P1P/2P5/5B2 b", "Bxe4"},
    {"fen 5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b", "h3"},
    {"fen 6k1/6p1/7p/P1N5/1r3p2/7P/1b3PP1/3bR1K1 w", "a6"},
    {"fen 8/3b4/5k2/2pPnp2/1pP4N/pP1B2P1/P3K3/8 b", "f4"},
    {"fen 6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w", "Bb4"},
    {"fen 2k5/p7/Pp1p1b2/1P1P1p2/2P2P1p/3K3P/5B2/8 w", "c5"},
    {"fen 8/5Bp1/4P3/6pP/1b1k1P2/5K2/8/8 w", "Kg4"},
    {nullptr, nullptr},
};

void run_bench() {
  search_state = STATE_IDLE;
  for (const ST_BENCH_POSITION* b = bench_positions; b->position; b++) {
    uci_position(b->position);
    // The leading "go" does no harm here, since parse_go searches for its keywords anywhere in the
    // text.
    uci_go("go wtime 100000 btime 100000");
    char buf[8];
    if (strnicmp_ascii(move_to_text(best_move, buf), b->expected, 4) == 0)
      std::fputs("ok\n", stdout);
  }
}
