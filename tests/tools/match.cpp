// match: plays games between two UCI engines and referees them with the engine's
// own move generator.
//
//   match --e1 PATH --e2 PATH [options]
//
// --e1/--e2 PATH        the two engines (each started in a fresh scratch directory)
// --n1/--n2 NAME        names used in the report (default: the file names)
// --o1/--o2 NAME=VALUE  one "setoption" line for that engine (repeatable)
// --ponder1/--ponder2   that engine ponders on the move it expects ("go ponder",
//                       then "ponderhit" or "stop")
// --games N             games to play (default 2); game i plays opening i/2 with
//                       the colours swapped on every odd game
// --tc BASE+INC         time control in seconds (default 5+0.05)
// --fen FEN             an opening position (repeatable; replaces the built-in set)
// --fens FILE           opening positions, one FEN a line (text from ";" on is ignored)
// --margin MS           time a move may overrun the clock before it counts as lost
// --max-plies N         adjudicate a draw after N plies (default 400)
// --log FILE            write every line sent and received to FILE
//
// Faults (non-zero exit): an illegal or unreadable move, "bestmove 0000"/"(none)"
// with legal moves, a loss on time, no bestmove within clock + 2 s (hang), an
// engine that exits (crash), a claimed mate that the principal variation does
// not deliver, an illegal move in the final principal variation, a bestmove sent
// while pondering before "ponderhit"/"stop".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../child_process.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/pst.h"
#include "uci/output.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

FILE* g_log = nullptr;

void logf(const char* fmt, ...) {
  if (!g_log) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(g_log, fmt, ap);
  va_end(ap);
  std::fflush(g_log);
}

// ---------------------------------------------------------------------------
// Child process speaking UCI over two pipes.

struct Engine {
  std::string path, name;
  std::vector<std::pair<std::string, std::string>> options;
  bool ponder = false;

  std::string dir;  // scratch working directory, removed when empty at the end
  int pid = -1, to = -1, from = -1;
  std::string buf;
  bool eof = false;
  int exit_status = 0;
  bool reaped = false;

  bool alive() const { return pid > 0 && !eof; }

  bool start() {
    char tmpl[] = "/tmp/zemba-match-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    remove_dir();
    dir = tmpl;
    pid = spawn_in_dir(path.c_str(), dir.c_str(), &to, &from);
    if (pid < 0) return false;
    buf.clear();
    eof = false;
    reaped = false;
    return true;
  }

  void send(const std::string& line) {
    logf("%lld %s < %s\n", (long long)now_ms(), name.c_str(), line.c_str());
    std::string t = line + "\n";
    size_t done = 0;
    while (to >= 0 && done < t.size()) {
      ssize_t n = write(to, t.data() + done, t.size() - done);
      if (n <= 0) return;
      done += (size_t)n;
    }
  }

  // Reads what is waiting (at most timeout_ms); false at the end of output.
  bool fill(int timeout_ms) {
    if (eof) return false;
    pollfd p{from, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char tmp[65536];
    ssize_t n = read(from, tmp, sizeof tmp);
    if (n <= 0) {
      eof = true;
      return false;
    }
    buf.append(tmp, (size_t)n);
    return true;
  }

  bool next_line(std::string& line) {
    size_t nl = buf.find('\n');
    if (nl == std::string::npos) return false;
    line = buf.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    buf.erase(0, nl + 1);
    logf("%lld %s > %s\n", (long long)now_ms(), name.c_str(), line.c_str());
    return true;
  }

  // Waits for a line beginning with prefix; false on time-out or end of output.
  bool wait_for(const std::string& prefix, int timeout_ms) {
    int64_t deadline = now_ms() + timeout_ms;
    std::string line;
    for (;;) {
      while (next_line(line))
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
      int64_t left = deadline - now_ms();
      if (left <= 0 || !fill((int)left)) return false;
    }
  }

  // Exit code after the end of output, or -1 when it died by a signal / still runs.
  int reap(int timeout_ms) {
    if (pid <= 0) return -1;
    int64_t deadline = now_ms() + timeout_ms;
    while (!reaped) {
      int r = waitpid(pid, &exit_status, WNOHANG);
      if (r == pid) {
        reaped = true;
        break;
      }
      if (now_ms() > deadline) return -2;
      if (!eof)
        fill(10);
      else
        usleep(5000);
    }
    if (WIFEXITED(exit_status)) return WEXITSTATUS(exit_status);
    return 128 + WTERMSIG(exit_status);
  }

  void kill_hard() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, &exit_status, 0);
      reaped = true;
    }
    close_fds();
  }

  void remove_dir() {
    if (!dir.empty()) rmdir(dir.c_str());
    dir.clear();
  }

  void close_fds() {
    if (to >= 0) close(to);
    if (from >= 0) close(from);
    to = from = -1;
    eof = true;
  }

  bool handshake() {
    send("uci");
    if (!wait_for("uciok", 10000)) return false;
    for (auto& o : options) {
      send("setoption name " + o.first + " value " + o.second);
    }
    send("isready");
    return wait_for("readyok", 30000);
  }

  // "quit" and the exit code (-2 when it did not end in time and was killed).
  int quit() {
    if (pid <= 0) return 0;
    send("quit");
    int code = reap(5000);
    if (code == -2) kill_hard();
    close_fds();
    remove_dir();
    pid = -1;
    return code;
  }
};

// ---------------------------------------------------------------------------
// Referee on current_position.

struct Legal {
  std::vector<T_MOVE> moves;
  bool in_check = false;
};

Legal legal_moves() {
  Legal r;
  ST_POSITION* pos = &current_position;
  int side = (int)pos->side;
  r.in_check = square_attacked(pos, pos->king_square(side), side ^ 1);
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    ST_UNDO u;
    make_move(pos, e->move, &u);
    bool ok = !square_attacked(pos, pos->king_square(side), side ^ 1);
    unmake_move(pos, e->move, &u);
    if (ok) r.moves.push_back(e->move);
  }
  return r;
}

// The legal move that the text names on current_position, or 0.
T_MOVE legal_move_from_text(const std::string& text) {
  if (text.size() < 4 || text.size() > 5) return 0;
  T_MOVE m = parse_move_text(text.c_str());
  if (!m) return 0;
  for (T_MOVE l : legal_moves().moves)
    if (l == m) return m;
  return 0;
}

std::string text_of(T_MOVE m) {
  char b[8];
  move_to_text(m, b);
  return b;
}

bool insufficient_material() {
  const ST_POSITION* pos = &current_position;
  int minors = 0;
  for (int c = 0; c < 2; c++) {
    if (pos->count[c][PAWN] || pos->count[c][ROOK] || pos->count[c][QUEEN]) return false;
    minors += (int)(pos->count[c][KNIGHT] + pos->count[c][BISHOP]);
  }
  return minors <= 1;
}

// ---------------------------------------------------------------------------

struct Search {  // what an engine said while thinking on one move
  std::string bestmove, ponder;
  std::string score_kind;  // "cp" / "mate" of the last score seen
  int score = 0;
  std::vector<std::string> pv;
};

void read_info(const std::string& line, Search& s) {
  std::vector<std::string> tok;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') i++;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') j++;
    if (j > i) tok.push_back(line.substr(i, j - i));
    i = j;
  }
  bool has_pv = false;
  std::vector<std::string> pv;
  std::string kind;
  int score = 0;
  for (size_t k = 1; k < tok.size(); k++) {
    if (tok[k] == "score" && k + 2 < tok.size()) {
      kind = tok[k + 1];
      score = std::atoi(tok[k + 2].c_str());
      k += 2;
    } else if (tok[k] == "pv") {
      has_pv = true;
      pv.assign(tok.begin() + (long)k + 1, tok.end());
      break;
    } else if (tok[k] == "string") {
      break;
    }
  }
  if (!kind.empty() && has_pv && !pv.empty()) {
    s.score_kind = kind;
    s.score = score;
    s.pv = pv;
  }
}

struct Options {
  int games = 2;
  double base_s = 5, inc_s = 0.05;
  int margin_ms = 0;
  int max_plies = 400;
  std::vector<std::string> fens;
};

struct GameResult {
  int score_e1 = 1;  // 2 win, 1 draw, 0 loss for engine 1
  std::string result, reason;
  std::vector<std::string> faults;
  std::vector<std::string> notes;
};

std::string fmt(const char* f, ...) {
  char b[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(b, sizeof b, f, ap);
  va_end(ap);
  return b;
}

// Positions the mate proof may still look at; once spent, it gives no verdict.
long g_proof_budget = 0;

// Whether the side to move mates within n moves (n >= 1) on current_position.
bool mates_within(int n) {
  ST_POSITION* pos = &current_position;
  if (--g_proof_budget < 0) return true;
  for (T_MOVE m : legal_moves().moves) {
    ST_UNDO u;
    make_move(pos, m, &u);
    Legal reply = legal_moves();
    bool mate = reply.moves.empty() && reply.in_check;
    if (!mate && n > 1 && !reply.moves.empty()) {
      mate = true;
      for (T_MOVE r : reply.moves) {
        ST_UNDO v;
        make_move(pos, r, &v);
        bool ok = mates_within(n - 1);
        unmake_move(pos, r, &v);
        if (!ok) {
          mate = false;
          break;
        }
      }
    }
    unmake_move(pos, m, &u);
    if (mate) return true;
  }
  return false;
}

// Whether the side to move is mated within n moves whatever it plays.
bool mated_within(int n) {
  ST_POSITION* pos = &current_position;
  Legal l = legal_moves();
  if (l.moves.empty()) return l.in_check;
  for (T_MOVE m : l.moves) {
    ST_UNDO u;
    make_move(pos, m, &u);
    bool ok = mates_within(n);
    unmake_move(pos, m, &u);
    if (!ok) return false;
  }
  return true;
}

// Checks the final principal variation of a move: every move legal and a
// claimed mate delivered when the line is long enough to show it.
void check_pv(const Search& s, const std::string& who, const std::string& where, GameResult& g) {
  if (s.pv.empty()) return;
  ST_POSITION saved = current_position;
  size_t played = 0;
  bool bad = false;
  for (const std::string& t : s.pv) {
    T_MOVE m = legal_move_from_text(t);
    if (!m) {
      g.faults.push_back(
          fmt("%s: illegal move %s at ply %zu of its pv", who.c_str(), t.c_str(), played + 1) +
          " in " + where);
      bad = true;
      break;
    }
    ST_UNDO u;
    make_move(&current_position, m, &u);
    played++;
  }
  if (!bad && s.score_kind == "mate" && s.score != 0) {
    size_t need = s.score > 0 ? (size_t)(2 * s.score - 1) : (size_t)(-2 * s.score);
    if (played == need) {
      Legal l = legal_moves();
      if (!(l.moves.empty() && l.in_check))
        g.faults.push_back(fmt("%s: score mate %d but its pv of %zu moves does not mate",
                               who.c_str(), s.score, played) +
                           " in " + where);
    }
  }
  current_position = saved;
  // Short mates are proved or refuted by a full search of their own.
  if (!bad && s.score_kind == "mate" && s.score != 0 && s.score >= -2 && s.score <= 2) {
    g_proof_budget = 200000;
    bool ok = s.score > 0 ? mates_within(s.score) : mated_within(-s.score);
    if (!ok && g_proof_budget >= 0)
      g.faults.push_back(fmt("%s: score mate %d, but there is no such mate", who.c_str(), s.score) +
                         " in " + where);
  }
  if (!bad && s.score_kind == "cp" && (s.score > 5000 || s.score < -5000))
    g.notes.push_back(fmt("%s: score cp %d", who.c_str(), s.score));
  current_position = saved;
}

std::string position_command(const std::string& fen, const std::vector<std::string>& moves,
                             const std::string& extra = "") {
  std::string c = "position fen " + fen;
  if (!moves.empty() || !extra.empty()) {
    c += " moves";
    for (auto& m : moves) c += " " + m;
    if (!extra.empty()) c += " " + extra;
  }
  return c;
}

// Pondering state of one engine.
struct PonderState {
  bool active = false;
  std::string move;  // the move it ponders on
  bool early_bestmove = false;
};

// Reads lines of every engine until the one to move answers "bestmove" or the
// deadline passes. The other engine's output is drained (and a bestmove it
// sends while pondering is remembered).
enum Wait { GOT_BESTMOVE, TIMED_OUT, DIED };

Wait wait_bestmove(Engine* e[2], int mover, int64_t deadline, Search& s, PonderState ps[2]) {
  std::string line;
  for (;;) {
    for (int k = 0; k < 2; k++) {
      while (e[k]->next_line(line)) {
        if (k != mover) {
          if (ps[k].active && line.compare(0, 9, "bestmove ") == 0) ps[k].early_bestmove = true;
          continue;
        }
        if (line.compare(0, 5, "info ") == 0)
          read_info(line, s);
        else if (line.compare(0, 8, "bestmove") == 0) {
          char a[64] = "", b[64] = "", c[64] = "";
          std::sscanf(line.c_str(), "bestmove %63s %63s %63s", a, b, c);
          s.bestmove = a;
          if (!std::strcmp(b, "ponder")) s.ponder = c;
          return GOT_BESTMOVE;
        }
      }
    }
    if (!e[mover]->alive()) return DIED;
    int64_t left = deadline - now_ms();
    if (left <= 0) return TIMED_OUT;
    pollfd p[2];
    int n = 0;
    for (int k = 0; k < 2; k++)
      if (e[k]->alive()) p[n++] = pollfd{e[k]->from, POLLIN, 0};
    int r = poll(p, (nfds_t)n, (int)std::min<int64_t>(left, 1000));
    if (r > 0) {
      for (int k = 0; k < 2; k++)
        if (e[k]->alive()) {
          pollfd q{e[k]->from, POLLIN, 0};
          if (poll(&q, 1, 0) > 0) e[k]->fill(0);
        }
    }
  }
}

// Ends a ponder search that was not hit: "stop", then its bestmove within 2 s.
bool stop_ponder(Engine* e[2], int k, PonderState ps[2], GameResult& g) {
  if (!ps[k].active) return true;
  ps[k].active = false;
  if (ps[k].early_bestmove) {
    ps[k].early_bestmove = false;
    e[k]->send("stop");  // harmless once it has answered
    return true;
  }
  e[k]->send("stop");
  Search s;
  PonderState none[2];
  Wait w = wait_bestmove(e, k, now_ms() + 2000, s, none);
  if (w != GOT_BESTMOVE) {
    g.faults.push_back(
        fmt("%s: no bestmove within 2 s of stop while pondering", e[k]->name.c_str()));
    return false;
  }
  return true;
}

GameResult play_game(Engine* eng[2], int white_engine, const std::string& fen, const Options& o,
                     int game_no) {
  GameResult g;
  Engine* e[2] = {eng[white_engine], eng[white_engine ^ 1]};  // by colour
  PonderState ps[2];
  for (int c = 0; c < 2; c++) {
    if (!e[c]->alive()) {
      e[c]->kill_hard();
      if (!e[c]->start() || !e[c]->handshake()) {
        g.faults.push_back(fmt("%s: does not start", e[c]->name.c_str()));
        g.result = "*";
        g.reason = "engine start failed";
        return g;
      }
    }
    e[c]->send("ucinewgame");
    e[c]->send("isready");
    if (!e[c]->wait_for("readyok", 10000)) {
      g.faults.push_back(fmt("%s: no readyok", e[c]->name.c_str()));
      g.result = "*";
      g.reason = "no readyok";
      return g;
    }
  }
  if (!set_position_from_fen(fen.c_str())) {
    std::fprintf(stderr, "match: FEN rejected: %s\n", fen.c_str());
    std::exit(2);
  }
  const int64_t base = (int64_t)(o.base_s * 1000), inc = (int64_t)(o.inc_s * 1000);
  int64_t clock[2] = {base, base};
  std::vector<std::string> moves;
  std::vector<uint64_t> keys{current_position.key};
  int winner = -1;  // colour, or 2 for a draw

  auto finish = [&](int w, const std::string& reason) {
    winner = w;
    g.reason = reason;
  };

  while (winner < 0) {
    Legal legal = legal_moves();
    if (legal.moves.empty()) {
      if (legal.in_check)
        finish((int)current_position.side ^ 1, "checkmate");
      else
        finish(2, "stalemate");
      break;
    }
    if (current_position.fifty >= 100) {
      finish(2, "fifty-move rule");
      break;
    }
    int reps = 0;
    for (uint64_t k : keys) reps += k == current_position.key;
    if (reps >= 3) {
      finish(2, "threefold repetition");
      break;
    }
    if (insufficient_material()) {
      finish(2, "insufficient material");
      break;
    }
    if ((int)moves.size() >= o.max_plies) {
      finish(2, "move limit");
      break;
    }

    const int side = (int)current_position.side;
    Engine* me = e[side];
    const std::string go_clocks =
        fmt("wtime %lld btime %lld winc %lld binc %lld", (long long)clock[0], (long long)clock[1],
            (long long)inc, (long long)inc);
    int64_t t0;
    if (ps[side].active) {
      // The opponent's last move: did this engine ponder on it?
      if (!moves.empty() && ps[side].move == moves.back() && !ps[side].early_bestmove) {
        me->send("ponderhit");
        t0 = now_ms();
        ps[side].active = false;
      } else {
        if (!stop_ponder(e, side, ps, g)) {
          finish(side ^ 1, "hang");
          break;
        }
        me->send(position_command(fen, moves));
        me->send("go " + go_clocks);
        t0 = now_ms();
      }
    } else {
      me->send(position_command(fen, moves));
      me->send("go " + go_clocks);
      t0 = now_ms();
    }
    Search s;
    Wait w = wait_bestmove(e, side, t0 + clock[side] + 2000, s, ps);
    int64_t used = now_ms() - t0;
    if (w == DIED) {
      int code = me->reap(2000);
      g.faults.push_back(
          fmt("%s: crash (exit %d) after %zu plies", me->name.c_str(), code, moves.size()));
      me->close_fds();
      finish(side ^ 1, "crash");
      break;
    }
    if (w == TIMED_OUT) {
      g.faults.push_back(fmt("%s: hang, no bestmove within clock %lld ms + 2 s at ply %zu",
                             me->name.c_str(), (long long)clock[side], moves.size()));
      me->kill_hard();
      finish(side ^ 1, "hang");
      break;
    }
    check_pv(s, me->name, position_command(fen, moves), g);
    if (used > clock[side] + o.margin_ms) {
      g.faults.push_back(fmt("%s: lost on time at ply %zu (used %lld ms, clock %lld ms)",
                             me->name.c_str(), moves.size(), (long long)used,
                             (long long)clock[side]));
      finish(side ^ 1, "time forfeit");
      break;
    }
    clock[side] += inc - used;
    if (s.bestmove == "0000" || s.bestmove == "(none)") {
      g.faults.push_back(fmt("%s: bestmove %s with %zu legal moves at ply %zu", me->name.c_str(),
                             s.bestmove.c_str(), legal.moves.size(), moves.size()));
      finish(side ^ 1, "no move");
      break;
    }
    T_MOVE m = legal_move_from_text(s.bestmove);
    if (!m) {
      g.faults.push_back(fmt("%s: illegal move %s at ply %zu", me->name.c_str(), s.bestmove.c_str(),
                             moves.size()));
      finish(side ^ 1, "illegal move");
      break;
    }
    moves.push_back(text_of(m));
    ST_UNDO u;
    make_move(&current_position, m, &u);
    keys.push_back(current_position.key);

    if (me->ponder && !s.ponder.empty()) {
      T_MOVE pm = legal_move_from_text(s.ponder);
      if (!pm) {
        g.notes.push_back(
            fmt("%s: ponder move %s is not legal", me->name.c_str(), s.ponder.c_str()));
      } else if (!legal_moves().moves.empty()) {
        ps[side].active = true;
        ps[side].move = text_of(pm);
        ps[side].early_bestmove = false;
        me->send(position_command(fen, moves, ps[side].move));
        me->send("go ponder " + fmt("wtime %lld btime %lld winc %lld binc %lld",
                                    (long long)clock[0], (long long)clock[1], (long long)inc,
                                    (long long)inc));
      }
    }
  }
  for (int c = 0; c < 2; c++) {
    if (ps[c].early_bestmove)
      g.faults.push_back(fmt("%s: sent bestmove while pondering", e[c]->name.c_str()));
    if (e[c]->alive()) stop_ponder(e, c, ps, g);
  }

  if (winner == 2) {
    g.result = "1/2-1/2";
    g.score_e1 = 1;
  } else {
    g.result = winner == 0 ? "1-0" : "0-1";
    int e1_colour = white_engine == 0 ? 0 : 1;
    g.score_e1 = winner == e1_colour ? 2 : 0;
  }
  std::printf("game %d: %s (white) - %s (black): %s %s, %zu plies, clocks %lld/%lld ms\n", game_no,
              e[0]->name.c_str(), e[1]->name.c_str(), g.result.c_str(), g.reason.c_str(),
              moves.size(), (long long)clock[0], (long long)clock[1]);
  std::printf("  moves:");
  for (auto& m : moves) std::printf(" %s", m.c_str());
  std::printf("\n");
  for (auto& f : g.faults) std::printf("  FAULT: %s\n", f.c_str());
  for (auto& n : g.notes) std::printf("  note: %s\n", n.c_str());
  std::fflush(stdout);
  return g;
}

const char* kDefaultFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    // Sicilian, open.
    "r1bqkbnr/pp1ppppp/2n5/8/3NP3/8/PPP2PPP/RNBQKB1R b KQkq - 0 4",
    // Queen's gambit declined.
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    // Italian game.
    "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    // King's Indian.
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    // French, with an en-passant chance.
    "rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4",
};

void usage() {
  std::fprintf(
      stderr,
      "usage: match --e1 PATH --e2 PATH [--n1 NAME] [--n2 NAME] [--o1 NAME=VALUE] [--o2 "
      "NAME=VALUE]\n"
      "             [--ponder1] [--ponder2] [--games N] [--tc BASE+INC] [--fen FEN] [--fens FILE]\n"
      "             [--margin MS] [--max-plies N] [--log FILE]\n");
  std::exit(2);
}

std::string base_name(const std::string& p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  Engine e1, e2;
  Options o;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto val = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    auto opt = [&](Engine& e) {
      std::string v = val();
      size_t eq = v.find('=');
      if (eq == std::string::npos) usage();
      e.options.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    };
    if (a == "--e1")
      e1.path = val();
    else if (a == "--e2")
      e2.path = val();
    else if (a == "--n1")
      e1.name = val();
    else if (a == "--n2")
      e2.name = val();
    else if (a == "--o1")
      opt(e1);
    else if (a == "--o2")
      opt(e2);
    else if (a == "--ponder1")
      e1.ponder = true;
    else if (a == "--ponder2")
      e2.ponder = true;
    else if (a == "--games")
      o.games = std::atoi(val().c_str());
    else if (a == "--tc") {
      std::string v = val();
      size_t plus = v.find('+');
      o.base_s = std::atof(v.substr(0, plus).c_str());
      o.inc_s = plus == std::string::npos ? 0 : std::atof(v.substr(plus + 1).c_str());
    } else if (a == "--fen")
      o.fens.push_back(val());
    else if (a == "--fens") {
      std::string file = val();
      FILE* f = std::fopen(file.c_str(), "r");
      if (!f) usage();
      char line[4096];
      while (std::fgets(line, sizeof line, f)) {
        std::string t(line, std::strcspn(line, ";\r\n"));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty() && t[0] != '#') o.fens.push_back(t);
      }
      std::fclose(f);
    } else if (a == "--margin")
      o.margin_ms = std::atoi(val().c_str());
    else if (a == "--max-plies")
      o.max_plies = std::atoi(val().c_str());
    else if (a == "--log") {
      g_log = std::fopen(val().c_str(), "w");
      if (!g_log) usage();
    } else
      usage();
  }
  if (e1.path.empty() || e2.path.empty() || o.games < 1 || o.base_s <= 0) usage();
  // The engines run in scratch directories: name them absolutely.
  for (Engine* e : {&e1, &e2}) {
    char* full = realpath(e->path.c_str(), nullptr);
    if (!full) {
      std::fprintf(stderr, "match: no engine at %s\n", e->path.c_str());
      return 2;
    }
    e->path = full;
    std::free(full);
  }
  if (e1.name.empty()) e1.name = base_name(e1.path) + "#1";
  if (e2.name.empty()) e2.name = base_name(e2.path) + "#2";
  if (e1.name == e2.name) {
    e1.name += "#1";
    e2.name += "#2";
  }
  if (o.max_plies > KEY_HISTORY_SIZE - 100) o.max_plies = KEY_HISTORY_SIZE - 100;
  if (o.fens.empty())
    for (const char* f : kDefaultFens) o.fens.push_back(f);

  init_popcount_and_ranks();
  init_zobrist();
  init_black_pst();
  init_attack_table();
  init_distance_table();

  Engine* eng[2] = {&e1, &e2};
  for (Engine* e : eng)
    if (!e->start() || !e->handshake()) {
      std::printf("FAULT: %s does not start or answer uci/isready\n", e->name.c_str());
      return 1;
    }

  int faults = 0, points2 = 0, wins = 0, draws = 0, losses = 0;
  for (int g = 0; g < o.games; g++) {
    const std::string& fen = o.fens[(size_t)(g / 2) % o.fens.size()];
    GameResult r = play_game(eng, g & 1, fen, o, g + 1);
    faults += (int)r.faults.size();
    if (r.result == "*") break;
    points2 += r.score_e1;
    if (r.score_e1 == 2)
      wins++;
    else if (r.score_e1 == 1)
      draws++;
    else
      losses++;
  }
  for (Engine* e : eng) {
    if (!e->alive()) continue;
    int code = e->quit();
    if (code != 0) {
      std::printf("FAULT: %s exit code %d after quit\n", e->name.c_str(), code);
      faults++;
    }
  }
  std::printf("summary: %s vs %s: +%d =%d -%d, score %.1f/%d, faults %d\n", e1.name.c_str(),
              e2.name.c_str(), wins, draws, losses, points2 / 2.0, wins + draws + losses, faults);
  return faults ? 1 : 0;
}
