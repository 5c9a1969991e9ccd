// Starts a program as a child process in a working directory, its standard
// input and output connected to two pipes. Shared by the test harness, the
// match tool and the benchmarks that drive the engine.
#pragma once
#include <unistd.h>

// Returns the child's pid (or -1); *to_child and *from_child get the parent's
// ends of the pipes.
inline int spawn_in_dir(const char* path, const char* dir, int* to_child, int* from_child) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0) return -1;
  if (pipe(out_pipe) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return -1;
  }
  int pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (chdir(dir) != 0) _exit(126);
    execl(path, path, (char*)nullptr);
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (pid < 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return -1;
  }
  *to_child = in_pipe[1];
  *from_child = out_pipe[0];
  return pid;
}
