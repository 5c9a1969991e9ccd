/*
 * Lets a running search react to commands: each call takes at most one waiting line and matches it
 * by its first letters.
 */
#include "uci/input.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "search/search_control.h"

void poll_input() {
  if (!input_available()) return;
  char line[POLL_LINE_SIZE];
  // A failed read counts as "quit", so the search stops.
  if (!platform_read_line(line, sizeof line)) std::strcpy(line, "quit\n");
  if (strnicmp_ascii(line, "quit", 4) == 0) {
    search_state = STATE_STOP;
    quit_requested = true;
  } else if (strnicmp_ascii(line, "stop", 4) == 0) {
    search_state = STATE_STOP;
  } else if (strnicmp_ascii(line, "ponderhit", 9) == 0) {
    on_ponderhit();
  } else if (strnicmp_ascii(line, "isready", 7) == 0) {
    std::fputs("readyok\n", stdout);
  }
}
