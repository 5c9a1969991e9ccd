// Command sessions through the dispatcher, as the command loop hands them
// over: lines of at most 4,095 characters. Every search is bounded (depth 3
// or less and 2,000 nodes or less; "infinite" and "ponder" are taken out,
// since they wait for input), "quit" and "bench" are skipped, and option
// values that would open files outside the working directory, take much
// memory or more than four threads are tamed before each "go". Each session starts from the
// defaults and the start position; every "bestmove" must be a legal move of the position.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/fen.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "support.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

constexpr size_t MAX_LINES = 64;
constexpr int MAX_SEARCHES = 8;

void reset_session() {
  for (int i = 0; i < options.count; i++)
    cOptions::set_value(&options.options[i], options.options[i].default_value);
  cOptions::set_value(options.find("Hash"), "4");
  set_position_from_fen(START_FEN);
  search_state = STATE_IDLE;
}

void cap_number(const char* name, uint32_t cap) {
  ST_OPTION* o = options.find(name);
  if (o && parse_int32(o->value) > (int32_t)cap)
    cOptions::set_value(o, std::to_string(cap).c_str());
}

// Relative names below the working directory only: no device or FIFO that
// could block the read.
void tame_path(const char* name) {
  ST_OPTION* o = options.find(name);
  if (!o) return;
  const std::string v = o->value;
  if (v.empty() || v[0] == '/' || v.find("..") != std::string::npos ||
      v.find('\\') != std::string::npos)
    cOptions::set_value(o, "none");
}

void tame_options() {
  cap_number("Hash", 16);
  cap_number("Max CPUs", 4);
  cap_number("NalimovCache", 4);
  cap_number("STATIC_EVAL_CACHE_SIZE", 4);
  tame_path("BookFile");
  tame_path("NalimovPath");
}

void blank_keyword(std::string& s, const char* keyword) {
  for (size_t at = s.find(keyword); at != std::string::npos; at = s.find(keyword, at + 1))
    s[at] = '_';
}

std::string bounded_go(const std::string& line) {
  ST_GO_LIMITS asked;
  parse_go(line.c_str() + std::min<size_t>(3, line.size()), &asked);
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  for (const char* k : {"infinite", "ponder", "depth", "nodes"}) blank_keyword(s, k);
  const uint32_t depth = asked.depth == 0 ? 3 : std::min<uint32_t>(asked.depth, 3);
  const uint32_t nodes = asked.nodes == 0 ? 2000 : std::min<uint32_t>(asked.nodes, 2000);
  if (s.size() < 2) s = "go";
  return s + " depth " + std::to_string(depth) + " nodes " + std::to_string(nodes) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_engine_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_session();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0, lines = 0;
  int searches = 0;
  while (at < input.size() && lines++ < MAX_LINES) {
    // The line reader's pieces: up to a line end, at most 4,095 characters.
    size_t end = input.find('\n', at);
    size_t n = (end == std::string::npos ? input.size() : end + 1) - at;
    if (n > COMMAND_LINE_SIZE - 1) n = COMMAND_LINE_SIZE - 1;
    std::string line = input.substr(at, n);
    at += n;
    line = line.substr(0, std::strlen(line.c_str()));  // the command sees a C string
    if (strnicmp_ascii(line.c_str(), "ucinewgame", 10) == 0) continue;
    if (strnicmp_ascii(line.c_str(), "quit", 4) == 0) continue;
    if (strnicmp_ascii(line.c_str(), "bench", 5) == 0) continue;
    if (strnicmp_ascii(line.c_str(), "go", 2) == 0) {
      if (++searches > MAX_SEARCHES) continue;
      tame_options();
      const ST_POSITION before = current_position;
      uci_command(bounded_go(line).c_str());
      ST_POSITION pos = before;
      if (best_move != 0 && !is_legal_move(&pos, best_move))
        fuzz_fail("bestmove is not a legal move", std::to_string(best_move));
      // Only a restricted list or a finished game answers no move.
      if (best_move == 0 && line.find("searchmoves") == std::string::npos && has_legal_move(&pos))
        fuzz_fail("no bestmove in a position with legal moves");
      continue;
    }
    uci_command(line.c_str());
  }
  return 0;
}
