// perft: counts the leaf nodes of the legal move tree and compares them with the
// counts of an EPD file ("FEN ;D1 n ;D2 n ..."), read from a file or stdin.
//
//   perft [--depth N] [--check] [--split D] [FILE]
//
// --depth N  check only the depths up to N
// --check    at every node verify make/unmake, the evasion list, the capture
//            and quiet-check lists and the check tests against making the move
//            and looking at the board
// --split D  print the per-move counts of depth D for every position read
//
// Prints one line per mismatch and a summary; exits 1 on any mismatch.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../perft_count.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/keys.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/position_check.h"
#include "core/pst.h"
#include "uci/engine_init.h"

namespace {

// Every position read by main goes as a private copy through split and perft. With this flag set,
// perft also runs check_node, whose failures go through fault into g_faults and are reported
// against g_fen. Main folds that counter into the exit code at the end, so a run with right counts
// but a failed check still exits 1.
bool g_check = false;
uint64_t g_faults = 0;
std::string g_fen;

// Writes six bytes even for a four-character move, so buf needs room for at least six. The
// promotion code indexes the letter string: 0 means no promotion and ends the text early, while 5
// would give q.
void move_text(T_MOVE m, char* buf) {
  int from = move_from(m), to = move_to(m);
  buf[0] = (char)('a' + file_of(from));
  buf[1] = (char)('1' + rank_of(from));
  buf[2] = (char)('a' + file_of(to));
  buf[3] = (char)('1' + rank_of(to));
  buf[4] = move_promotion(m) ? " pnbrqk"[move_promotion(m)] : 0;
  buf[5] = 0;
}

// Every failure is counted but only the first 20 are printed, so one broken routine cannot flood
// the output. A zero move prints as "-". The ply is read from pos as it stands, which inside
// check_node may be after the move was made.
void fault(const ST_POSITION* pos, T_MOVE m, const char* what) {
  if (++g_faults > 20) return;
  char mt[8] = "-";
  if (m) move_text(m, mt);
  std::printf("CHECK FAILED: %s (move %s, ply %u) in %s\n", what, mt, pos->game_ply, g_fen.c_str());
}

// Everything make then unmake must give back (the order inside one piece type
// may change; position_check covers the chains).
bool same_record(const ST_POSITION& a, const ST_POSITION& b) {
  if (std::memcmp(a.squares, b.squares, sizeof a.squares) != 0) return false;
  if (a.last_move != b.last_move || a.ep_square != b.ep_square || a.castle_lost != b.castle_lost ||
      a.fifty != b.fifty || a.game_ply != b.game_ply || a.side != b.side || a.xside != b.xside)
    return false;
  if (std::memcmp(a.count, b.count, sizeof a.count) != 0) return false;
  if (a.material[0] != b.material[0] || a.material[1] != b.material[1] || a.pst[0] != b.pst[0] ||
      a.pst[1] != b.pst[1])
    return false;
  if (a.checkers != b.checkers) return false;
  // Only the first checkers entries mean anything; leftovers beyond them are not a difference. The
  // counts were found equal just above, so one bound serves both records.
  for (uint32_t i = 0; i < a.checkers; i++)
    if (a.checker_sq[i] != b.checker_sq[i]) return false;
  if (a.key != b.key || a.pawn_key != b.pawn_key) return false;
  // Compares only the history below game_ply, already known to be equal in both. Slots from there
  // on may hold keys of moves since taken back.
  if (std::memcmp(a.key_history, b.key_history, sizeof(uint64_t) * a.game_ply) != 0) return false;
  if (std::memcmp(a.pawn_files, b.pawn_files, sizeof a.pawn_files) != 0) return false;
  return true;
}

// Attackers of sq by colour, found by scanning every piece (at most 2 kept).
int scan_attackers(const ST_POSITION* pos, int sq, int colour, int* out) {
  // n keeps counting after out is full, so the result can exceed 2 and callers must clamp it
  // before indexing out. With no attacker, out is left unwritten.
  int n = 0;
  for (int s = 0; s < 120; s++) {
    int code = pos->board[s];
    if (off_board(s) || code == EMPTY_SQUARE || piece_colour(code) != colour) continue;
    // The offset between the squares tells which kinds of piece could attack across it; a slider
    // must also reach sq without being blocked, which the walk on the next line tests.
    if (!(attack_kind_bit[code] & attack_entry(s - sq).kind)) continue;
    if (slider_kind[code] && walk_toward(pos, s, sq) != sq) continue;
    if (n < 2) out[n] = s;
    n++;
  }
  return n;
}

std::vector<T_MOVE> sorted(const ST_MOVE_ENTRY* a, const ST_MOVE_ENTRY* e) {
  std::vector<T_MOVE> v;
  for (; a < e; a++) v.push_back(a->move);
  std::sort(v.begin(), v.end());
  return v;
}

// Needs sorted input, because only neighbours are compared.
bool has_duplicates(const std::vector<T_MOVE>& v) {
  return std::adjacent_find(v.begin(), v.end()) != v.end();
}

// Tests the fast routines against slow answers: each generated move is made, the board is scanned
// for attacks, and the move is taken back. The reference lists built this way are then compared
// with the specialised generators. It must leave pos as it found it, since the count continues
// from there.
void check_node(ST_POSITION* pos) {
  const char* err = position_check(pos);
  if (*err) {
    // A record that is already inconsistent would make the later comparisons meaningless, so the
    // node is left here.
    fault(pos, 0, err);
    return;
  }
  ST_MOVE_ENTRY all[MAX_MOVES], list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, all);
  const int side = (int)pos->side;
  const bool in_check = square_attacked(pos, pos->king_square(side), side ^ 1);
  if (in_check != (pos->checkers != 0))
    fault(pos, pos->last_move, "checkers disagree with the board");

  std::vector<T_MOVE> legal, captures, quiet_checks;
  for (ST_MOVE_ENTRY* e = all; e < end; e++) {
    const T_MOVE m = e->move;
    const ST_POSITION before = *pos;
    // Has to be asked before make_move, as it predicts the check; the scan afterwards supplies the
    // true answer.
    const bool claims_check = gives_check(pos, m);
    ST_UNDO undo;
    make_move(pos, m, &undo);
    err = position_check(pos);
    if (*err) fault(pos, m, err);
    // generate_moves may list moves that leave the mover's own king attacked; only those passing
    // this test enter legal.
    const bool ok = !square_attacked(pos, pos->king_square(side), side ^ 1);
    int att[2];
    const int n = scan_attackers(pos, pos->king_square(side ^ 1), side, att);
    const bool checks = n > 0;
    if (ok) {
      legal.push_back(m);
      // find_checkers: every checker, up to two, the moved piece first when it checks.
      uint32_t want = (uint32_t)(n > 2 ? 2 : n);
      // The scan finds checkers in square order, which need not be the order of checker_sq, so
      // each entry may match either one. With n = 1 both comparisons use att[0]; with n = 0 the
      // loop does not run and att is never read.
      if (pos->checkers != want)
        fault(pos, m, "find_checkers count");
      else
        for (uint32_t i = 0; i < want; i++)
          if (pos->checker_sq[i] != (uint32_t)att[0] &&
              pos->checker_sq[i] != (uint32_t)att[n > 1 ? 1 : 0])
            fault(pos, m, "find_checkers square");
    }
    if (last_move_gives_check(pos, m) != checks) fault(pos, m, "last_move_gives_check");
    unmake_move(pos, m, &undo);
    if (!same_record(before, *pos)) fault(pos, m, "unmake did not restore the record");
    err = position_check(pos);
    if (*err) fault(pos, m, err);

    // For promotions, castling and en passant, gives_check may miss a check but must not claim a
    // false one: claimed no and found yes passes, claimed yes and found no fails. Other moves must
    // agree both ways.
    const bool blind = move_promotion(m) || move_is_castle(m) || move_is_ep(m);
    if (blind ? (claims_check && !checks) : (claims_check != checks)) fault(pos, m, "gives_check");
    // is_legal is held to account only when the side to move is not in check; in check, the
    // evasion list is compared with legal instead.
    if (!in_check && is_legal(pos, m) != ok) fault(pos, m, "is_legal");
    // A promotion counts here only when it makes a queen, with or without a capture; an
    // underpromotion is left out even if it captures. Neither this list nor quiet_checks is
    // filtered by ok, so both generators are expected to include moves that expose their own king.
    if (move_promotion(m) ? move_promotion(m) == QUEEN : move_captured(m) != 0)
      captures.push_back(m);
    if (!move_captured(m) && !move_promotion(m) && !move_is_castle(m) && checks)
      quiet_checks.push_back(m);
  }
  std::sort(legal.begin(), legal.end());
  std::sort(captures.begin(), captures.end());
  std::sort(quiet_checks.begin(), quiet_checks.end());

  const ST_POSITION before = *pos;
  if (in_check) {
    // Evasions must equal the strictly legal moves. Both sides are sorted, so the generator's own
    // order does not matter.
    std::vector<T_MOVE> ev = sorted(list, generate_evasions(pos, list));
    if (!same_record(before, *pos)) fault(pos, 0, "generate_evasions changed the record");
    if (has_duplicates(ev)) fault(pos, 0, "evasion listed twice");
    if (ev != legal) fault(pos, 0, "evasions differ from the legal moves");
  }
  std::vector<T_MOVE> caps = sorted(list, generate_captures(pos, list));
  // The duplicate test is not redundant: had generate_moves listed a move twice, the reference
  // would hold it twice too and the lists could still be equal.
  if (has_duplicates(caps) || caps != captures) fault(pos, 0, "generate_captures");
  std::vector<T_MOVE> qc = sorted(list, generate_quiet_checks(pos, list));
  if (has_duplicates(qc) || qc != quiet_checks) fault(pos, 0, "generate_quiet_checks");
}

uint64_t perft(ST_POSITION* pos, int depth) {
  if (!g_check) return perft_count(pos, depth);
  return perft_count(pos, depth, check_node);
}

// Prints the leaves below each legal root move, so depth 3 shows a depth 2 count per move; at
// depth 1 each move counts as 1 without being made. Evasions are taken as legal already, so
// is_legal is asked only when not in check.
void split(ST_POSITION* pos, int depth) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  const bool in_check = pos->checkers != 0;
  ST_MOVE_ENTRY* end = in_check ? generate_evasions(pos, list) : generate_moves(pos, list);
  uint64_t total = 0;
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    if (!in_check && !is_legal(pos, e->move)) continue;
    uint64_t n = 1;
    if (depth > 1) {
      ST_UNDO undo;
      make_move(pos, e->move, &undo);
      n = perft(pos, depth - 1);
      unmake_move(pos, e->move, &undo);
    }
    char mt[8];
    move_text(e->move, mt);
    std::printf("%s: %" PRIu64 "\n", mt, n);
    total += n;
  }
  std::printf("total: %" PRIu64 "\n", total);
}

void usage() {
  std::fprintf(stderr, "usage: perft [--depth N] [--check] [--split D] [FILE]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int max_depth = 99, split_depth = 0;
  const char* file = nullptr;
  for (int i = 1; i < argc; i++) {
    // An option that lacks its value fails the i + 1 test and ends in usage. A lone "-" is taken
    // as a file name and later means stdin.
    if (!std::strcmp(argv[i], "--check"))
      g_check = true;
    else if (!std::strcmp(argv[i], "--depth") && i + 1 < argc)
      max_depth = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--split") && i + 1 < argc)
      split_depth = std::atoi(argv[++i]);
    else if (argv[i][0] == '-' && argv[i][1])
      usage();
    else
      file = argv[i];
  }
  FILE* in = stdin;
  if (file && std::strcmp(file, "-") != 0) {
    in = std::fopen(file, "r");
    if (!in) {
      std::fprintf(stderr, "perft: cannot open %s\n", file);
      return 2;
    }
  }

  // Must run before the first FEN is set up, since position set-up and move generation rely on
  // these tables.
  init_static_tables();

  char line[4096];
  int lineno = 0, positions = 0, depths = 0, mismatches = 0;
  uint64_t nodes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (std::fgets(line, sizeof line, in)) {
    lineno++;
    char* semi = std::strchr(line, ';');
    // Without a semicolon the whole line is the FEN; it has no counts to compare but can still be
    // split.
    std::string fen(line, semi ? (size_t)(semi - line) : std::strlen(line));
    while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\n' || fen.back() == '\r'))
      fen.pop_back();
    if (fen.empty() || fen[0] == '#') continue;
    if (!set_position_from_fen(fen.c_str())) {
      std::printf("line %d: FEN rejected: %s\n", lineno, fen.c_str());
      // A rejected FEN counts as a mismatch, so a bad line makes the run fail instead of being
      // silently skipped.
      mismatches++;
      continue;
    }
    g_fen = fen;
    positions++;
    // The same copy serves the split and all depths of the line, which relies on each make_move
    // being undone exactly.
    ST_POSITION pos = current_position;
    if (split_depth > 0) {
      std::printf("%s\n", fen.c_str());
      split(&pos, split_depth);
    }
    // Starts each search one past the current semicolon to find the next field. A field like ";D3
    // 8902" gives d = 3 and want = 8902; fields that do not parse or lie beyond max_depth are
    // passed over.
    for (char* s = semi; s; s = std::strchr(s + 1, ';')) {
      int d = 0;
      unsigned long long want = 0;
      if (std::sscanf(s, ";D%d %llu", &d, &want) != 2 || d < 1 || d > max_depth) continue;
      const uint64_t got = perft(&pos, d);
      depths++;
      nodes += got;
      if (got != want) {
        mismatches++;
        std::printf("MISMATCH line %d depth %d: expected %llu, got %" PRIu64 ": %s\n", lineno, d,
                    want, got, fen.c_str());
      }
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // All check failures together add one mismatch: 3 wrong counts and 50 failures print as 4
  // mismatches and 50 check failures.
  if (g_faults) mismatches++;
  std::printf("perft: %d positions, %d depths, %d mismatches, %" PRIu64 " check failures, %" PRIu64
              " nodes, %.2f s\n",
              positions, depths, mismatches, g_faults, nodes, secs);
  return mismatches ? 1 : 0;
}
