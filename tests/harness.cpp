/*
 * Runs the engine as a child process and talks to it through two pipes. Output is gathered by fill
 * into buffer_, from which read_line cuts whole lines and read_until builds its list; wait_exit
 * also fills the buffer, so output can still be read after the child has ended. Closing the input
 * tells the child that no more commands will come.
 */
#include "harness.h"

#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#ifndef ZEMBA_ENGINE_PATH
// execl does no PATH search and runs after chdir, so a relative name is looked up in the child's
// working directory.
#define ZEMBA_ENGINE_PATH "zemba"
#endif

std::string make_scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zemba-test-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in
  // NUL.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return std::string(buf.data());
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

EngineProcess::EngineProcess(const std::string& dir)
    : dir_(dir.empty() ? make_scratch_dir() : dir), owns_dir_(dir.empty()) {
  // Writing to a child that has exited then fails with an error instead of killing this process.
  // The setting covers the whole process and is inherited by the child.
  signal(SIGPIPE, SIG_IGN);
  pid_ = spawn_in_dir(ZEMBA_ENGINE_PATH, dir_.c_str(), &to_child_, &from_child_);
  // Failures of pipe or fork show here. A child that cannot enter the directory or start the
  // program exits with 126 or 127, seen later through wait_exit.
  if (pid_ < 0) throw std::runtime_error("cannot start the engine");
}

EngineProcess::~EngineProcess() {
  close_input();
  if (from_child_ >= 0) close(from_child_);
  if (!exited_ && pid_ > 0) {
    // A result of -1 also stands for a child ended by a signal, so exited_ tells whether there is
    // still a process to kill and reap.
    if (wait_exit(3000) == -1 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
  }
  if (owns_dir_) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

// A pipe may take part of the text, so the loop goes on from what was written. On an error the
// rest is dropped without a report.
void EngineProcess::write_raw(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(to_child_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += (size_t)n;
  }
}

void EngineProcess::close_input() {
  if (to_child_ >= 0) {
    close(to_child_);
    to_child_ = -1;
  }
}

// False means either that nothing came in time or that the output has ended; eof_ tells the two
// apart.
bool EngineProcess::fill(int timeout_ms) {
  if (eof_) return false;
  pollfd p{from_child_, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return false;
  char tmp[65536];
  ssize_t n = read(from_child_, tmp, sizeof tmp);
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  buffer_.append(tmp, (size_t)n);
  return true;
}

bool EngineProcess::read_line(std::string& line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The buffer is searched before the clock is read, so a line already received is returned even
    // with a timeout of 0 or after the end of output. A last piece without a line end stays in
    // buffer_.
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || !fill((int)left)) {
      if (eof_ || left <= 0) return false;
    }
  }
}

std::vector<std::string> EngineProcess::read_until(const std::string& prefix, bool* ok,
                                                   int timeout_ms) {
  std::vector<std::string> lines;
  // One deadline covers all the lines, so steady output cannot extend the wait. On a timeout the
  // lines read so far are still returned, with *ok false.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    std::string line;
    if (left <= 0 || !read_line(line, (int)left)) {
      if (ok) *ok = false;
      return lines;
    }
    lines.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) {
      if (ok) *ok = true;
      return lines;
    }
  }
}

int EngineProcess::wait_exit(int timeout_ms) {
  // A child can be reaped once, so later calls answer from the stored status.
  if (exited_) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    // Drain output so that the child never blocks on a full pipe.
    if (!eof_)
      fill(10);
    else
      usleep(5000);
  }
}

std::string run_engine_script(const std::string& input, int* exit_code, const std::string& dir) {
  EngineProcess e(dir);
  e.write_raw(input);
  e.close_input();
  // The child is waited for first; what it wrote meanwhile is in the buffer or the pipe, and the
  // loop below collects both.
  int code = e.wait_exit(60000);
  std::string out;
  std::string line;
  while (e.read_line(line, 2000)) out += line + "\n";
  out += e.pending();
  if (exit_code) *exit_code = code;
  return out;
}
