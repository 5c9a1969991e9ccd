// Drives a Windows build of the engine the way a Windows chess interface does:
// two anonymous pipes from CreatePipe, the engine started on them without a
// console window, one scripted UCI session with a time limit on every step.
// Every line is printed with its time; the exit code is 0 only when every
// step passed.
//
//   pipe_session ENGINE.exe
//
// The working directory must hold the test book as book/zembabk.ctg, .cto
// and .ctb (tests/data/lines.*), the engine's default book path, and the
// compressed tables of tests/data/tablebases/compressed in tb.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

LARGE_INTEGER clock_start, clock_rate;

double now_ms() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)(t.QuadPart - clock_start.QuadPart) * 1000.0 / (double)clock_rate.QuadPart;
}

CRITICAL_SECTION print_lock;

void print_line(const char* tag, const std::string& text) {
  EnterCriticalSection(&print_lock);
  std::printf("[%8.1f ms] %s %s\n", now_ms(), tag, text.c_str());
  std::fflush(stdout);
  LeaveCriticalSection(&print_lock);
}

[[noreturn]] void fail(const char* format, ...);

struct Line {
  std::string text;
  double time;
};

// The engine as a child process. A reader thread splits its output into
// lines and queues them with their arrival time.
class Engine {
 public:
  Engine(const char* program, const char* name) : name_(name) {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&arrived_);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &to_engine_, &inherit, 0) ||
        !CreatePipe(&from_engine_, &child_out, &inherit, 0))
      fail("CreatePipe failed (%lu)", GetLastError());
    // Only the child's ends are inherited.
    SetHandleInformation(to_engine_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_engine_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in;
    si.hStdOutput = child_out;
    si.hStdError = child_out;
    PROCESS_INFORMATION pi = {};
    std::string command = std::string("\"") + program + "\"";
    std::vector<char> command_line(command.begin(), command.end());
    command_line.push_back(0);
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi))
      fail("cannot start %s (%lu)", program, GetLastError());
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    CloseHandle(child_in);
    CloseHandle(child_out);
    reader_ = CreateThread(nullptr, 0, read_thread, this, 0, nullptr);
    print_line("--", std::string("started ") + name_);
  }

  ~Engine() {
    if (process_) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
      CloseHandle(process_);
    }
    close_input();
    if (reader_) {
      WaitForSingleObject(reader_, 5000);
      CloseHandle(reader_);
    }
    CloseHandle(from_engine_);
  }

  void send(const std::string& line) {
    print_line(">", line);
    std::string bytes = line + "\n";
    DWORD written = 0;
    if (!WriteFile(to_engine_, bytes.data(), (DWORD)bytes.size(), &written, nullptr) ||
        written != bytes.size())
      fail("cannot write to the engine (%lu)", GetLastError());
  }

  void close_input() {
    if (to_engine_) {
      print_line("--", "closing the engine's input");
      CloseHandle(to_engine_);
      to_engine_ = nullptr;
    }
  }

  // The next line, waiting until `deadline` (driver clock, ms). False when
  // none came in time or the output ended.
  bool next(double deadline, Line* out) {
    EnterCriticalSection(&lock_);
    for (;;) {
      if (!lines_.empty()) {
        *out = lines_.front();
        lines_.pop_front();
        LeaveCriticalSection(&lock_);
        return true;
      }
      double left = deadline - now_ms();
      if (ended_ || left <= 0) break;
      SleepConditionVariableCS(&arrived_, &lock_, (DWORD)left + 1);
    }
    LeaveCriticalSection(&lock_);
    return false;
  }

  // Lines up to and including the first that starts with `prefix`; fails the
  // session when it does not come within `limit_ms`.
  std::vector<Line> until(const char* prefix, double limit_ms, const char* step) {
    const double deadline = now_ms() + limit_ms;
    std::vector<Line> seen;
    Line line;
    while (next(deadline, &line)) {
      seen.push_back(line);
      if (line.text.rfind("***", 0) == 0) fail("%s: fatal message", step);
      if (line.text.rfind(prefix, 0) == 0) return seen;
    }
    fail("%s: no \"%s\" within %.0f ms", step, prefix, limit_ms);
  }

  // The lines of the next `ms`; fails when the search ends meanwhile.
  std::vector<Line> running_for(double ms, const char* step) {
    std::vector<Line> seen;
    Line line;
    const double deadline = now_ms() + ms;
    while (next(deadline, &line)) {
      if (line.text.rfind("bestmove", 0) == 0) fail("%s: the search ended early", step);
      seen.push_back(line);
    }
    return seen;
  }

  // Exit code, once the process has ended within `limit_ms`.
  DWORD wait_exit(double limit_ms, const char* step) {
    if (WaitForSingleObject(process_, (DWORD)limit_ms) != WAIT_OBJECT_0)
      fail("%s: the engine did not end within %.0f ms", step, limit_ms);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    print_line("--", "exit code " + std::to_string(code));
    return code;
  }

  const char* name() const { return name_; }

 private:
  static DWORD WINAPI read_thread(LPVOID p) {
    Engine* e = static_cast<Engine*>(p);
    std::string partial;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(e->from_engine_, buf, sizeof buf, &got, nullptr) && got > 0) {
      for (DWORD i = 0; i < got; i++) {
        if (buf[i] == '\r') continue;
        if (buf[i] != '\n') {
          partial += buf[i];
          continue;
        }
        print_line("<", partial);
        EnterCriticalSection(&e->lock_);
        e->lines_.push_back({partial, now_ms()});
        LeaveCriticalSection(&e->lock_);
        WakeAllConditionVariable(&e->arrived_);
        partial.clear();
      }
    }
    if (!partial.empty()) print_line("<", partial + " (no line end)");
    EnterCriticalSection(&e->lock_);
    e->ended_ = true;
    LeaveCriticalSection(&e->lock_);
    WakeAllConditionVariable(&e->arrived_);
    return 0;
  }

  const char* name_;
  HANDLE process_ = nullptr, reader_ = nullptr;
  HANDLE to_engine_ = nullptr, from_engine_ = nullptr;
  CRITICAL_SECTION lock_;
  CONDITION_VARIABLE arrived_;
  std::deque<Line> lines_;
  bool ended_ = false;
};

Engine* current_engine = nullptr;

void fail(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  print_line("FAIL", std::string(current_engine ? current_engine->name() : "") + ": " + text);
  delete current_engine;
  std::exit(1);
}

void check(bool ok, const char* format, ...) {
  if (ok) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fail("%s", text);
}

// The legal moves of the start position (white) and of the position after
// 1.e4 (black): every pawn one or two squares, and the knights' four moves.
bool legal_opening_move(const std::string& move, bool white) {
  if (move.size() != 4) return false;
  const char home = white ? '2' : '7', one = white ? '3' : '6', two = white ? '4' : '5';
  const char back = white ? '1' : '8', knight = white ? '3' : '6';
  if (move[0] >= 'a' && move[0] <= 'h' && move[2] == move[0] && move[1] == home &&
      (move[3] == one || move[3] == two))
    return true;
  const std::string knights[] = {"b?a?", "b?c?", "g?f?", "g?h?"};
  for (std::string k : knights) {
    k[1] = back;
    k[3] = knight;
    if (move == k) return true;
  }
  return false;
}

std::string best_move(const std::vector<Line>& lines) {
  const std::string& l = lines.back().text;
  size_t a = l.find(' ');
  if (a == std::string::npos) return "";
  size_t b = l.find(' ', a + 1);
  return l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// "hashfull" of the progress lines: the expected share of the 4 x buckets
// entries that the new stores of this search reach. A node stores at most
// once, so the node count bounds the stores (a small lead allowed for the
// threads that go on between the two readings); within one search the
// value never falls.
struct FillCheck {
  uint64_t entries;
  int last = -1;
  int lines = 0;
  int highest = 0;

  void search_starts() { last = -1; }

  void line(const std::string& text) {
    if (text.rfind("info nodes ", 0) != 0) return;
    unsigned long long nodes = 0;
    int fill = -1;
    const char* h = std::strstr(text.c_str(), " hashfull ");
    check(std::sscanf(text.c_str(), "info nodes %llu", &nodes) == 1 && h &&
              std::sscanf(h, " hashfull %d", &fill) == 1,
          "unreadable progress line \"%s\"", text.c_str());
    const double stores = (double)nodes * 1.02 + 1000.0;
    const double most = 1000.0 * (1.0 - std::exp(std::log1p(-1.0 / (double)entries) * stores));
    check(fill >= 0 && fill <= 1000 && fill <= (int)most + 1,
          "hashfull %d out of bounds for %llu nodes and %llu entries (at most %.1f)", fill, nodes,
          (unsigned long long)entries, most);
    check(fill >= last, "hashfull fell from %d to %d within a search", last, fill);
    last = fill;
    lines++;
    if (fill > highest) highest = fill;
  }

  void lines_of(const std::vector<Line>& seen) {
    for (const Line& l : seen) line(l.text);
  }
};

const char* identification(const char* program) {
  struct {
    const char* name;
    const char* line;
  } static const programs[] = {
      {"zemba-w64a.exe", "id name Zemba 13 x64 MT"},
      {"zemba-w64b.exe", "id name Zemba 13 x64 MT"},
      {"zemba-w32a.exe", "id name Zemba 13 w32 MT"},
      {"zemba-w32b.exe", "id name Zemba 13 w32 MT"},
  };
  const char* base = program;
  for (const char* p = program; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  for (const auto& p : programs)
    if (_stricmp(base, p.name) == 0) return p.line;
  return nullptr;
}

// Buckets of "Hash" MB: the largest power of two of 64-byte buckets that fits.
uint64_t entries_of(uint64_t megabytes) {
  uint64_t buckets = 1;
  while (buckets * 2 * 64 <= megabytes * 1048576) buckets *= 2;
  return buckets * 4;
}

void main_session(const char* program, const char* id_line) {
  Engine* e = current_engine = new Engine(program, program);
  FillCheck fill{entries_of(64)};

  e->send("uci");
  std::vector<Line> seen = e->until("uciok", 10000, "uci");
  check(seen.front().text == id_line, "uci: first line \"%s\", expected \"%s\"",
        seen.front().text.c_str(), id_line);
  check(seen.size() >= 3 && seen[1].text == "id author Ovin Traskel", "uci: no author line");
  for (size_t i = 2; i + 1 < seen.size(); i++)
    check(seen[i].text.rfind("option name ", 0) == 0, "uci: \"%s\" is no option line",
          seen[i].text.c_str());

  e->send("isready");
  seen = e->until("readyok", 5000, "isready");
  check(seen.size() == 1, "isready: more than \"readyok\"");

  e->send("setoption name OwnBook value false");
  e->send("isready");
  seen = e->until("readyok", 5000, "setoption");
  check(seen.size() == 2 && seen[0].text == "cfg: [OwnBook: false]",
        "setoption: no echo \"cfg: [OwnBook: false]\"");

  e->send("position startpos");
  e->send("go depth 8");
  seen = e->until("bestmove", 60000, "go depth 8");
  check(legal_opening_move(best_move(seen), true), "go depth 8: illegal \"%s\"",
        seen.back().text.c_str());
  bool depth8 = false;
  for (const Line& l : seen) depth8 |= l.text.rfind("info depth 8 ", 0) == 0;
  check(depth8, "go depth 8: no line of depth 8");

  // Tablebase directories: a drive that does not exist, a drive that does
  // but holds no tables, and tb with the compressed three-man tables. The
  // mates in 10 of the test tables, for each side to move.
  e->send("setoption name NalimovPath value q:\\tb;c:\\no-tablebases;tb");
  const struct {
    const char* fen;
    const char* score;
  } table_cases[] = {{"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", " score mate 10 "},
                     {"8/8/8/8/4k3/8/1Q6/K7 b - - 0 1", " score mate -10 "}};
  for (const auto& c : table_cases) {
    e->send(std::string("position fen ") + c.fen);
    e->send("go depth 5");
    seen = e->until("bestmove", 30000, "NalimovPath");
    bool scored = false;
    for (const Line& l : seen) scored |= l.text.find(c.score) != std::string::npos;
    check(scored, "tablebases: no \"%s\" for %s", c.score + 1, c.fen);
  }

  // An endless search answers "isready" and goes on until "stop".
  e->send("position startpos moves e2e4");
  fill.search_starts();
  e->send("go infinite");
  const double go_time = now_ms();
  fill.lines_of(e->running_for(300, "go infinite"));
  const double ready_sent = now_ms();
  e->send("isready");
  seen = e->until("readyok", 1000, "isready during a search");
  fill.lines_of(seen);
  for (const Line& l : seen)
    check(l.text.rfind("bestmove", 0) != 0, "go infinite: bestmove before readyok");
  print_line("--", "readyok after " + std::to_string((int)(seen.back().time - ready_sent)) + " ms");
  fill.lines_of(e->running_for(2200 - (now_ms() - go_time), "go infinite"));
  const double stop_sent = now_ms();
  e->send("stop");
  seen = e->until("bestmove", 1000, "stop");
  fill.lines_of(seen);
  check(legal_opening_move(best_move(seen), false), "stop: illegal \"%s\"",
        seen.back().text.c_str());
  print_line("--", "bestmove after " + std::to_string((int)(seen.back().time - stop_sent)) + " ms");
  check(fill.lines >= 1, "go infinite: no progress line with hashfull in 2 s");

  // A clock of 3 s each: the answer must come well within the clock.
  e->send("position startpos");
  const double clock_sent = now_ms();
  e->send("go wtime 3000 btime 3000");
  seen = e->until("bestmove", 3000, "go wtime 3000 btime 3000");
  check(legal_opening_move(best_move(seen), true), "go wtime: illegal \"%s\"",
        seen.back().text.c_str());
  print_line("--",
             "bestmove after " + std::to_string((int)(seen.back().time - clock_sent)) + " ms");

  // Four threads and a small table, so that "hashfull" climbs.
  e->send("setoption name Max CPUs value 4");
  e->send("setoption name Hash value 4");
  fill = FillCheck{entries_of(4)};
  e->send("position startpos moves e2e4");
  const double movetime_sent = now_ms();
  e->send("go movetime 1000");
  // A search on more threads than free cores overshoots: a margin of 1.5 s.
  seen = e->until("bestmove", 2500, "go movetime 1000");
  fill.lines_of(seen);
  const double took = seen.back().time - movetime_sent;
  check(took >= 900, "go movetime 1000: answered after %.0f ms", took);
  check(legal_opening_move(best_move(seen), false), "go movetime: illegal \"%s\"",
        seen.back().text.c_str());
  print_line("--", "bestmove after " + std::to_string((int)took) + " ms");

  fill.search_starts();
  e->send("go movetime 3000");
  seen = e->until("bestmove", 5000, "go movetime 3000");
  fill.lines_of(seen);
  check(fill.lines >= 2 && fill.highest > 0, "hashfull: no growing estimate in a 3 s search");
  print_line("--", "hashfull reached " + std::to_string(fill.highest));

  // The book in the working directory answers without a search.
  e->send("setoption name OwnBook value true");
  e->send("position startpos");
  e->send("go wtime 60000 btime 60000");
  seen = e->until("bestmove", 5000, "book");
  check(seen.size() == 2 && seen[0].text == "cfg: [OwnBook: true]" && best_move(seen) == "e2e4",
        "book: expected only \"bestmove e2e4\" from the book, got \"%s\"",
        seen.back().text.c_str());
  e->send("position startpos moves e2e4 e7e6");
  e->send("go wtime 60000 btime 60000");
  seen = e->until("bestmove", 5000, "book");
  check(seen.size() == 1 && best_move(seen) == "d2d4",
        "book: expected only \"bestmove d2d4\" from the book, got \"%s\"",
        seen.back().text.c_str());

  // The end of input during a search ends the engine, with no answer.
  e->send("setoption name OwnBook value false");
  e->send("position startpos");
  e->send("go infinite");
  e->running_for(500, "go infinite");
  e->close_input();
  check(e->wait_exit(5000, "input closed") == 0, "input closed: exit code not 0");
  Line line;
  while (e->next(now_ms() + 1000, &line))
    check(line.text.rfind("bestmove", 0) != 0, "input closed: a bestmove line");
  delete e;
  current_engine = nullptr;
}

void quit_session(const char* program) {
  Engine* e = current_engine = new Engine(program, program);
  e->send("uci");
  e->until("uciok", 10000, "uci");
  e->send("quit");
  check(e->wait_exit(5000, "quit") == 0, "quit: exit code not 0");
  delete e;
  current_engine = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QueryPerformanceFrequency(&clock_rate);
  QueryPerformanceCounter(&clock_start);
  InitializeCriticalSection(&print_lock);
  if (argc != 2) {
    std::fprintf(stderr, "usage: pipe_session ENGINE.exe\n");
    return 2;
  }
  const char* id_line = identification(argv[1]);
  check(id_line != nullptr, "%s: not one of the four Windows programs", argv[1]);
  check(GetFileAttributesA("book\\zembabk.ctg") != INVALID_FILE_ATTRIBUTES,
        "no book\\zembabk.ctg in the working directory");
  main_session(argv[1], id_line);
  quit_session(argv[1]);
  print_line("--", std::string(argv[1]) + ": all steps passed");
  return 0;
}
