// Entry point and the command loop.
#include <cstring>

#include "build_config.h"
#include "platform/platform.h"
#include "uci/engine_init.h"
#include "uci/uci.h"

// The loop has no exit of its own: a failed read is turned into a "quit" line and handed to the
// dispatcher.
int main(int, char**) {
  platform_init_streams();
  engine_init();
  for (;;) {
    if (!platform_read_line(command_line, sizeof command_line)) std::strcpy(command_line, "quit\n");
    if (!build::ucinewgame_in_dispatcher && strnicmp_ascii(command_line, "ucinewgame", 10) == 0)
      continue;
    uci_command(command_line);
  }
}
