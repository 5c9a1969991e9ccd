/*
 * Turns off buffering on the standard streams, reads input lines with their endings normalised,
 * and compares ASCII text without regard to case.
 */
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform.h"

void platform_init_streams() {
  std::setbuf(stdout, nullptr);
  std::setbuf(stdin, nullptr);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  // A closed output must end the engine through the end-of-input path, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

// The newline stays in buf, so "go\r\n" comes back as "go\n". A line longer than size - 1
// characters arrives in pieces over successive calls.
bool platform_read_line(char* buf, size_t size) {
  if (!std::fgets(buf, (int)size, stdin)) return false;
  size_t n = std::strlen(buf);
  if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
    buf[n - 2] = '\n';
    buf[n - 1] = 0;
  }
  return true;
}

int strnicmp_ascii(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}
