// Runs a function with standard output sent to a temporary file and returns
// what it printed.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

template <class F>
std::string capture_stdout(F&& fn) {
  std::fflush(stdout);
  char path[] = "/tmp/zemba-out-XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  dup2(fd, 1);
  fn();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fd);
  unlink(path);
  return out;
}
