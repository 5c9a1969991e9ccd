// Runs the built engine as a child process in a scratch working directory and
// talks to it one line at a time, as a chess interface does.
#pragma once
#include <string>
#include <vector>

class EngineProcess {
 public:
  // Starts the engine in a fresh scratch directory, removed when the process
  // object goes (or in `dir` when given, which is left as it is).
  explicit EngineProcess(const std::string& dir = "");
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  const std::string& dir() const { return dir_; }
  // Writes text as it is (add the line end yourself when wanted) / one line with "\n".
  void write_raw(const std::string& text);
  void send(const std::string& line) { write_raw(line + "\n"); }
  void close_input();

  // Next line without its "\n"; false on time-out or end of output.
  bool read_line(std::string& line, int timeout_ms = 10000);
  // Reads lines until one starts with `prefix`; returns all lines read
  // (the matching one last). `ok` tells whether it was found in time.
  std::vector<std::string> read_until(const std::string& prefix, bool* ok = nullptr,
                                      int timeout_ms = 30000);
  // Waits for the process to end; returns its exit code, or -1 on time-out / signal.
  int wait_exit(int timeout_ms = 10000);

  // Raw bytes read so far that form no complete line yet.
  const std::string& pending() const { return buffer_; }

 private:
  bool fill(int timeout_ms);
  std::string dir_;
  bool owns_dir_ = false;
  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  bool eof_ = false;
  bool exited_ = false;
  int status_ = 0;
};

// A fresh empty directory under the system temporary directory.
std::string make_scratch_dir();

// A scratch directory removed with everything in it at the end of its scope.
struct ScratchDir {
  std::string path = make_scratch_dir();
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
};
// Reads all output of a short session fed at once (for scripts that need no interaction).
std::string run_engine_script(const std::string& input, int* exit_code = nullptr,
                              const std::string& dir = "");
