/*
 * Maps one input line to its UCI handler. uci_command compares the start of the line with each
 * keyword in turn and hands the handler the text behind it, cut out by argument_text. A line that
 * matches no keyword is ignored without a reply.
 */
#include "uci/uci.h"

#include <cstdio>
#include <cstring>

#include "core/fen.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "uci/engine_init.h"
#include "uci/options.h"

char command_line[COMMAND_LINE_SIZE];

namespace {
// The text that begins `offset` characters into the line, never past its end.
const char* argument_text(const char* line, size_t offset) {
  // A bare "go" has length 2, so offset 3 is held to 2 and the handler gets an empty text.
  size_t n = std::strlen(line);
  return line + (offset < n ? offset : n);
}
}  // namespace

void uci_identify() {
  if (build::platform_word)
    std::printf("id name %s %s %s MT\n", build::engine_name, build::version, build::platform_word);
  else
    std::printf("id name %s %s MT\n", build::engine_name, build::version);
  std::fputs("id author Ovin Traskel\n", stdout);
}

void uci_command(const char* line) {
  // "uci" would match it too.
  if (build::ucinewgame_in_dispatcher && strnicmp_ascii(line, "ucinewgame", 10) == 0) return;
  if (strnicmp_ascii(line, "uci", 3) == 0) {
    search_state = STATE_IDLE;
    set_position_from_fen(START_FEN);
    uci_identify();
    options.print_uci();
    std::fputs("uciok\n", stdout);
  } else if (strnicmp_ascii(line, "isready", 7) == 0) {
    // The tables are made before "readyok" goes out, so the interface's wait covers the
    // allocation.
    prepare_resources();
    std::fputs("readyok\n", stdout);
  } else if (strnicmp_ascii(line, "position", 8) == 0) {
    uci_position(argument_text(line, 9));
  } else if (strnicmp_ascii(line, "quit", 4) == 0) {
    engine_shutdown();
  } else if (strnicmp_ascii(line, "go", 2) == 0) {
    uci_go(argument_text(line, 3));
  } else if (strnicmp_ascii(line, "setoption name", 14) == 0) {
    uci_setoption(argument_text(line, 15));
  } else if (strnicmp_ascii(line, "bench", 5) == 0) {
    run_bench();
  }
}
