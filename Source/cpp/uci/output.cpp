/*
 * Turns moves and search results into the text of UCI output. print_pv_info takes the time and
 * node count from the search, picks a centipawn or mate score, and adds the line's moves through
 * move_to_text. The text is built in a local buffer and reaches stdout in a single call.
 */
#include "uci/output.h"

#include <cinttypes>
#include <cstdio>

#include "search/search_control.h"

char* move_to_text(T_MOVE move, char* buf) {
  if (move == MOVE_NULL) {
    std::snprintf(buf, 7, "0000");
  } else if (move == MOVE_NONE) {
    std::snprintf(buf, 7, "(none)");
  } else {
    int from = move_from(move), to = move_to(move);
    // A square keeps its file in the low four bits and its rank above them: 0x34 gives file 4 and
    // rank 3, so "e4".
    buf[0] = (char)('a' + (from & 15));
    buf[1] = (char)('1' + (from >> 4));
    buf[2] = (char)('a' + (to & 15));
    buf[3] = (char)('1' + (to >> 4));
    int p = move_promotion(move);
    if (p) {
      buf[4] = " pnbrqk"[p];
      buf[5] = 0;
    } else {
      buf[4] = 0;
    }
  }
  return buf;
}

int32_t score_to_mate_distance(int32_t score) {
  // Both divisions drop the remainder: a score 3 below INFINITE_SCORE gives 1, and one 4 above
  // -MATE_SCORE gives -2.
  return score > 0 ? (INFINITE_SCORE - score) / 2 : -((score + MATE_SCORE) / 2);
}

void print_pv_info(const T_MOVE* line, int depth, int score) {
  if (depth >= 63) return;
  int32_t elapsed = elapsed_ms();
  uint64_t nodes = node_count();
  // The whole line goes out in one write: 62 moves of 6 characters at most.
  char text[768];
  int n;
  if (score > -MATE_PRINT_BOUND && score < MATE_PRINT_BOUND)
    n = std::snprintf(text, sizeof text, "info depth %u score cp %d time %u nodes %" PRIu64 " ",
                      (unsigned)depth, score * 100 / 256, (unsigned)elapsed, nodes);
  else
    n = std::snprintf(text, sizeof text, "info depth %u score mate %d time %u nodes %" PRIu64 " ",
                      (unsigned)depth, score_to_mate_distance(score), (unsigned)elapsed, nodes);
  // Within the first millisecond there is no rate to give, and the division would be by zero.
  if (elapsed > 0)
    n += std::snprintf(text + n, sizeof text - n, "nps %" PRIu64 " ",
                       nodes * 1000 / (uint64_t)elapsed);
  n += std::snprintf(text + n, sizeof text - n, "pv ");
  char mv[8];
  for (int k = 0; k < depth && line[k] > MOVE_NONE; k++)
    n += std::snprintf(text + n, sizeof text - n, "%s ", move_to_text(line[k], mv));
  std::snprintf(text + n, sizeof text - n, "\n");
  std::fputs(text, stdout);
}
