#include "test_support.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "engine_init.h"
#include "fen.h"

void ensure_engine_init() {
  static std::once_flag once;
  std::call_once(once, [] { engine_init(); });
}

std::string setup_fen(const std::string& fen, bool* ok) {
  ensure_engine_init();
  std::fflush(stdout);
  char path[] = "/tmp/zemba-fen-XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  dup2(fd, 1);
  bool r = set_position_from_fen(fen.c_str());
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fd);
  unlink(path);
  if (ok) *ok = r;
  return out;
}
