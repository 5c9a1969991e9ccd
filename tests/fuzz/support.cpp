/*
 * Prepares the engine for fuzzing, turns game states into comparable byte images, and checks the
 * move generator against a slower test that plays each move and looks at the board. The checks
 * work on the caller's position in place, so every make_move is paired with an unmake_move. A
 * broken property goes to fuzz_fail, which does not return.
 */
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/attacks.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "uci/engine_init.h"
#include "uci/options.h"

void fuzz_engine_init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Reports still appear when output is silenced, because fuzz_fail writes to standard error.
  if (!std::getenv("ZEMBA_FUZZ_VERBOSE")) {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      close(null_fd);
    }
  }
  // A search polls standard input: it must find nothing there, ever. The
  // write end stays open so that the pipe never reports its end either.
  int idle[2];
  if (pipe(idle) == 0) dup2(idle[0], 0);
  engine_init();
  apply_options(WHITE);
}

void fuzz_fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FUZZ FAILURE: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

std::vector<uint8_t> position_image(const ST_POSITION& pos, bool exact) {
  std::vector<uint8_t> bytes(sizeof pos);
  std::memcpy(bytes.data(), &pos, sizeof pos);
  // These pointers hold addresses tied to one record, so equal positions stored in different
  // places would otherwise compare as different.
  std::memset(bytes.data() + offsetof(ST_POSITION, board), 0, sizeof(void*));
  std::memset(bytes.data() + offsetof(ST_POSITION, pawn_files_ptr), 0, sizeof pos.pawn_files_ptr);
  if (!exact) {
    std::memset(bytes.data() + offsetof(ST_POSITION, link), 0, sizeof pos.link);
    // With game_ply 3, keys 0 to 2 are kept and the rest blanked. Once game_ply reaches the array
    // size there is no tail to blank, and the subtraction below must not be made.
    if (pos.game_ply < KEY_HISTORY_SIZE) {
      const size_t used = offsetof(ST_POSITION, key_history) + sizeof(uint64_t) * pos.game_ply;
      std::memset(bytes.data() + used, 0, sizeof(uint64_t) * (KEY_HISTORY_SIZE - pos.game_ply));
    }
  }
  return bytes;
}

std::vector<uint8_t> game_state_image(bool exact) {
  std::vector<uint8_t> bytes = position_image(current_position, exact);
  for (uint32_t g : {castle_king_file, castle_rook_file_kingside, castle_rook_file_queenside})
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&g), reinterpret_cast<uint8_t*>(&g) + 4);
  return bytes;
}

// An index at or past the record size points into the castling globals that game_state_image
// appends, four bytes each: record size plus 5 lies in castle_rook_file_kingside. Equal images
// give their full length.
std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  return "byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " (record of " +
         std::to_string(sizeof(ST_POSITION)) + ")";
}

namespace {

// Whether a pseudo-legal move is legal, found by playing it and looking at
// the board rather than by the engine's own test.
bool legal_by_board(ST_POSITION* pos, T_MOVE move) {
  const int mover = (int)pos->side, enemy = mover ^ 1;
  if (move_is_castle(move)) {
    // Out of check, and over squares the enemy does not attack.
    if (pos->checkers) return false;
    const int from = move_from(move), to = move_to(move), step = to > from ? 1 : -1;
    // Both ends are included: from e1 to g1 the step is 1 and e1, f1 and g1 are tested. If the
    // king stays where it is, the step is -1 and its square is tested once.
    for (int sq = from; sq != to + step; sq += step)
      if (square_attacked(pos, sq, enemy)) return false;
  }
  ST_UNDO undo;
  make_move(pos, move, &undo);
  // The king's square is looked up after the move, so a king move is tested on its new square.
  const bool safe = !square_attacked(pos, pos->king_square(mover), enemy);
  unmake_move(pos, move, &undo);
  return safe;
}

// Everything make then unmake must give back; position_check covers the
// chains, whose order may change.
bool same_record(const ST_POSITION& a, const ST_POSITION& b) {
  return position_image(a, false) == position_image(b, false);
}

}  // namespace

// Leaves are checked too, since the invariants are tested before the depth. From the start
// position depth 2 gives 20 * 20 = 400; a position without legal moves above depth 0 adds nothing.
uint64_t checked_perft(ST_POSITION* pos, int depth) {
  const char* err = position_check(pos);
  if (*err) fuzz_fail("position invariant", err);
  if (depth == 0) return 1;
  // The first list is the one the engine would use, evasions when in check; the second holds the
  // full generator's moves and supplies the independent count.
  ST_MOVE_ENTRY list[MAX_MOVES], all[MAX_MOVES];
  ST_MOVE_ENTRY* end = pos->checkers ? generate_evasions(pos, list) : generate_moves(pos, list);
  ST_MOVE_ENTRY* all_end = generate_moves(pos, all);
  uint32_t by_board = 0;
  for (ST_MOVE_ENTRY* e = all; e < all_end; e++) by_board += legal_by_board(pos, e->move);

  const ST_POSITION before = *pos;
  uint64_t leaves = 0;
  uint32_t legal = 0;
  for (ST_MOVE_ENTRY* e = list; e < end; e++) {
    if (!is_legal(pos, e->move)) continue;
    if (!legal_by_board(pos, e->move)) fuzz_fail("an illegal move passed the legality test");
    legal++;
    ST_UNDO undo;
    make_move(pos, e->move, &undo);
    leaves += checked_perft(pos, depth - 1);
    unmake_move(pos, e->move, &undo);
    const char* after = position_check(pos);
    if (*after) fuzz_fail("position invariant after unmake", after);
    if (!same_record(*pos, before)) fuzz_fail("unmake did not restore the position");
  }
  // An illegal move that is_legal accepts has already failed above. This count also catches a
  // legal move that is_legal rejects or the evasion generator leaves out.
  if (legal != by_board)
    fuzz_fail("legal move count", std::to_string(legal) + " against " + std::to_string(by_board));
  return leaves;
}

// The move is looked up among the generated ones before it is played, so an arbitrary value gives
// false without ever reaching make_move.
bool is_legal_move(ST_POSITION* pos, T_MOVE move) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  for (ST_MOVE_ENTRY* e = list; e < end; e++)
    if (e->move == move) return legal_by_board(pos, move);
  return false;
}

bool has_legal_move(ST_POSITION* pos) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  for (ST_MOVE_ENTRY* e = list; e < end; e++)
    if (legal_by_board(pos, e->move)) return true;
  return false;
}

// The bytes 'a', 'b', 0, 'c' give "ab"; a leading NUL or a limit of 0 gives an empty string.
std::string input_text(const uint8_t* data, size_t size, size_t limit) {
  size_t n = 0;
  while (n < size && n < limit && data[n] != 0) n++;
  return std::string(reinterpret_cast<const char*>(data), n);
}
