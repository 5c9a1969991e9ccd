// Book move bytes, weights and the choice of the move to play.
#include "book/bookctg.h"
#include "book/ctg_frame.h"
#include "core/attacks.h"
#include "core/mersenne.h"
#include "core/movegen.h"

namespace {

// Steps are added modulo 8 in byte_to_move, so they wrap round the board edge. A step of +5 files
// from file index 6 gives (6 + 5 + 8) & 7 = 3, which is three files back.
struct MoveByte {
  uint8 byte;
  int8_t file_step;  // towards the frame's h-file
  int8_t rank_step;  // up the frame
};
// The ordinal starts at 1, because byte_to_move counts a piece before it compares.
struct PieceBytes {
  uint8 piece;
  uint8 ordinal;  // n-th piece of that type in frame scan order
  const MoveByte* bytes;
  int count;
};

// Promotion has no byte of its own: a pawn byte gives only the step, and ctg_squares_to_move
// settles the piece.
constexpr MoveByte pawn1[] = {{0x0C, -1, 1}, {0xEC, 0, 1}, {0xDB, 0, 2}, {0x8B, 1, 1}};
constexpr MoveByte pawn2[] = {{0xD1, -1, 1}, {0x04, 0, 1}, {0x62, 0, 2}, {0x96, 1, 1}};
constexpr MoveByte pawn3[] = {{0x27, -1, 1}, {0x55, 0, 1}, {0x9B, 0, 2}, {0x7C, 1, 1}};
constexpr MoveByte pawn4[] = {{0x06, -1, 1}, {0xCF, 0, 1}, {0xE6, 0, 2}, {0xEB, 1, 1}};
constexpr MoveByte pawn5[] = {{0xDE, -1, 1}, {0xBB, 0, 1}, {0x5F, 0, 2}, {0x00, 1, 1}};
constexpr MoveByte pawn6[] = {{0x82, -1, 1}, {0xCB, 0, 1}, {0xB1, 0, 2}, {0x2D, 1, 1}};
constexpr MoveByte pawn7[] = {{0xC7, -1, 1}, {0x18, 0, 1}, {0xC8, 0, 2}, {0x5C, 1, 1}};
constexpr MoveByte pawn8[] = {{0x24, -1, 1}, {0xA3, 0, 1}, {0x4A, 0, 2}, {0x14, 1, 1}};
constexpr MoveByte knight1[] = {{0x0F, -2, -1}, {0xF7, -2, 1}, {0xDA, -1, -2}, {0x85, -1, 2},
                                {0x8A, 1, -2},  {0x34, 1, 2},  {0xE9, 2, -1},  {0x36, 2, 1}};
constexpr MoveByte knight2[] = {{0x01, -2, -1}, {0xD3, -2, 1}, {0x30, -1, -2}, {0xF3, -1, 2},
                                {0x2A, 1, -2},  {0x4C, 1, 2},  {0xE0, 2, -1},  {0xD2, 2, 1}};
// Thirteen entries cover both diagonals in both directions. Going down and right by 3 is the same
// as -5, 5 after wrapping, and -4, 4 equals 4, 4, so only one of that pair is listed.
constexpr MoveByte bishop1[] = {{0x26, -7, 7}, {0xB2, -6, 6}, {0x3C, -5, 5}, {0x66, -3, 3},
                                {0xC3, -2, 2}, {0x1B, -1, 1}, {0x2E, 1, 1},  {0xC1, 2, 2},
                                {0x0D, 3, 3},  {0x6A, 4, 4},  {0x15, 5, 5},  {0x3A, 6, 6},
                                {0x12, 7, 7}};
constexpr MoveByte bishop2[] = {{0x72, -7, 7}, {0x79, -6, 6}, {0xCC, -5, 5}, {0x9F, -4, 4},
                                {0xCA, -3, 3}, {0x22, -2, 2}, {0x54, -1, 1}, {0xF5, 1, 1},
                                {0xC2, 2, 2},  {0xB9, 3, 3},  {0x32, 5, 5},  {0x09, 6, 6},
                                {0x1D, 7, 7}};
// Only upward and h-ward steps are listed. Moving down 3 ranks is the entry for up 5, since both
// reach the same rank modulo 8.
constexpr MoveByte rook1[] = {{0x81, 0, 1}, {0xE8, 0, 2}, {0x7A, 0, 3}, {0x99, 0, 4}, {0x87, 0, 5},
                              {0x50, 0, 6}, {0xE1, 0, 7}, {0x7F, 1, 0}, {0xCD, 2, 0}, {0x98, 3, 0},
                              {0xEF, 4, 0}, {0x6E, 5, 0}, {0x52, 6, 0}, {0x86, 7, 0}};
constexpr MoveByte rook2[] = {{0x7D, 0, 1}, {0xF4, 0, 2}, {0xE3, 0, 3}, {0xC5, 0, 4}, {0xA5, 0, 5},
                              {0x7B, 0, 6}, {0x69, 0, 7}, {0xC4, 1, 0}, {0xA9, 2, 0}, {0x0E, 3, 0},
                              {0xAD, 4, 0}, {0xB5, 5, 0}, {0xD8, 6, 0}, {0x21, 7, 0}};
constexpr MoveByte queen1[] = {
    {0x42, -7, 7}, {0x80, -6, 6}, {0x4B, -5, 5}, {0x7E, -3, 3}, {0xD9, -2, 2}, {0xD7, -1, 1},
    {0x05, 0, 1},  {0x9D, 0, 2},  {0x94, 0, 3},  {0x37, 0, 4},  {0xB7, 0, 5},  {0x9A, 0, 6},
    {0xFD, 0, 7},  {0x2F, 1, 0},  {0xF1, 1, 1},  {0x74, 2, 0},  {0xA2, 2, 2},  {0x31, 3, 0},
    {0x45, 3, 3},  {0xE5, 4, 0},  {0xE7, 4, 4},  {0x39, 5, 0},  {0x28, 5, 5},  {0x29, 6, 0},
    {0x61, 6, 6},  {0x8F, 7, 0},  {0xED, 7, 7}};
// 1A and F9 are both read as six ranks up in some tables, which leaves the
// second queen no byte for six files across: 1A is taken as six ranks up and
// F9 as six files towards the h-file.
constexpr MoveByte queen2[] = {
    {0x63, -7, 7}, {0xAB, -6, 6}, {0x3B, -5, 5}, {0x38, -4, 4}, {0xFE, -3, 3}, {0x8E, -2, 2},
    {0xEE, -1, 1}, {0x4D, 0, 1},  {0xBD, 0, 2},  {0xA0, 0, 3},  {0xB0, 0, 4},  {0xC6, 0, 5},
    {0x1A, 0, 6},  {0xC9, 0, 7},  {0xF8, 1, 0},  {0x92, 1, 1},  {0x03, 2, 0},  {0xFB, 2, 2},
    {0xFA, 3, 0},  {0xAE, 3, 3},  {0x08, 4, 0},  {0xBC, 5, 0},  {0x41, 5, 5},  {0xF9, 6, 0},
    {0x23, 6, 6},  {0xF0, 7, 0},  {0x6F, 7, 7}};
constexpr MoveByte king1[] = {{0x8C, -1, -1}, {0x97, -1, 0}, {0xDF, -1, 1}, {0x0A, 0, -1},
                              {0x13, 0, 1},   {0x44, 1, -1}, {0xBE, 1, 0},  {0x67, 1, 1}};

// The list must be a real array here: once it has become a pointer in PieceBytes, its length can
// no longer be taken with sizeof.
#define PIECE_BYTES(piece, n, list) \
  { piece, n, list, (int)(sizeof list / sizeof list[0]) }
constexpr PieceBytes byte_groups[] = {
    PIECE_BYTES(PAWN, 1, pawn1),     PIECE_BYTES(PAWN, 2, pawn2),
    PIECE_BYTES(PAWN, 3, pawn3),     PIECE_BYTES(PAWN, 4, pawn4),
    PIECE_BYTES(PAWN, 5, pawn5),     PIECE_BYTES(PAWN, 6, pawn6),
    PIECE_BYTES(PAWN, 7, pawn7),     PIECE_BYTES(PAWN, 8, pawn8),
    PIECE_BYTES(KNIGHT, 1, knight1), PIECE_BYTES(KNIGHT, 2, knight2),
    PIECE_BYTES(BISHOP, 1, bishop1), PIECE_BYTES(BISHOP, 2, bishop2),
    PIECE_BYTES(ROOK, 1, rook1),     PIECE_BYTES(ROOK, 2, rook2),
    PIECE_BYTES(QUEEN, 1, queen1),   PIECE_BYTES(QUEEN, 2, queen2),
    PIECE_BYTES(KING, 1, king1),
};
#undef PIECE_BYTES

// The castling bytes stay out of the groups above. byte_to_move tests them before the table, where
// they would read as naming no move.
constexpr uint8 CASTLE_SHORT_BYTE = 0x6B;
constexpr uint8 CASTLE_LONG_BYTE = 0xF6;

struct DecodeEntry {
  uint8 piece;  // 0: the byte names no move
  uint8 ordinal;
  int8_t file_step;
  int8_t rank_step;
};
// The struct wrapper lets a function return the table by value, which a bare array does not allow.
struct DecodeTable {
  DecodeEntry e[256];
};

// Value initialisation leaves piece 0 in the slots no group fills, and byte_to_move relies on
// that. If two groups listed the same byte, the later one would silently win.
constexpr DecodeTable build_decode_table() {
  DecodeTable t{};
  for (const PieceBytes& g : byte_groups)
    for (int i = 0; i < g.count; i++)
      t.e[g.bytes[i].byte] = {g.piece, g.ordinal, g.bytes[i].file_step, g.bytes[i].rank_step};
  return t;
}
constexpr DecodeTable decode_table = build_decode_table();

// The default and Windows builds play the entry's first move. The revision
// 12 program draws: the first move whose running sum of weights passes
// random_64() mod total, so each move comes with probability weight / total.
int choose_move_index(const int64_t* weights, int count, int64_t total) {
  // Returning here leaves the random generator untouched. Past this point total must be positive,
  // which ctg_pick_move ensures before it calls.
  if (!build::weighted_book_choice) return 0;
  const uint64_t r = random_64() % (uint64_t)total;
  uint64_t sum = 0;
  // With weights 30, 0, 70 and total 100, r from 0 to 29 gives index 0 and r from 30 to 99 gives
  // index 2. The strict comparison means a zero weight is never drawn.
  for (int i = 0; i < count; i++) {
    sum += (uint64_t)weights[i];
    if (r < sum) return i;
  }
  return count - 1;  // not reached: the sums end at total
}

}  // namespace

// Searches the generated moves instead of building one from the squares, so the result carries the
// generator's own flags and a pair of squares that fits no move gives 0.
T_MOVE ctg_squares_to_move(ST_POSITION* pos, int from, int to) {
  ST_MOVE_ENTRY list[MAX_MOVES];
  ST_MOVE_ENTRY* end = generate_moves(pos, list);
  for (ST_MOVE_ENTRY* m = list; m < end; m++) {
    T_MOVE move = m->move;
    if (move_from(move) != from || move_to(move) != to) continue;
    int promo = move_promotion(move);
    // Several promotions share the same two squares. Only the queen's is accepted, as the squares
    // cannot tell them apart.
    if (promo != 0 && promo != QUEEN) continue;
    // Book moves come from outside: nothing else stands between a broken
    // book and the board.
    return move_leaves_king_safe(pos, move) ? move : 0;
  }
  return 0;
}

T_MOVE byte_to_move(ST_POSITION* pos, uint8 move_byte) {
  // Castling uses real board squares, not frame squares: for black the king goes from 0x74 to 0x76
  // or 0x72.
  const int home = pos->side == BLACK ? 0x70 : 0;
  if (move_byte == CASTLE_SHORT_BYTE) return ctg_squares_to_move(pos, home + 4, home + 6);
  if (move_byte == CASTLE_LONG_BYTE) return ctg_squares_to_move(pos, home + 4, home + 2);

  const DecodeEntry& d = decode_table.e[move_byte];
  if (d.piece == 0) return 0;
  const bool flip = ctg_flip(pos);
  const bool mirror = ctg_mirror(pos);
  const int wanted = make_piece((int)pos->side, d.piece);
  int seen = 0;
  // Files are the outer loop, as in position_to_ctg_signature, and the ordinals depend on it.
  // White pawns on a2, a4 and b3 count as 1, 2 and 3.
  for (int f = 0; f < 8; f++)
    for (int r = 0; r < 8; r++) {
      int sq = ctg_frame_square(f, r, flip, mirror);
      // The order of the tests matters: seen grows only on squares that hold the wanted piece.
      if (pos->board[sq] != wanted || ++seen != d.ordinal) continue;
      // Adding 8 keeps the sum non-negative for steps down to -7 before the mask wraps it.
      int tf = (f + d.file_step + 8) & 7;
      int tr = (r + d.rank_step + 8) & 7;
      return ctg_squares_to_move(pos, sq, ctg_frame_square(tf, tr, flip, mirror));
    }
  // Reached when the side has fewer such pieces than the ordinal asks for.
  return 0;
}

// Weighs a move by the book entry of the position it leads to, so a move whose resulting position
// is not in the book weighs 0 whatever its annotation.
int64_t ctg_move_weight(ST_POSITION* pos, T_MOVE move, uint8 annotation, bool* recommended) {
  *recommended = false;
  if (move == 0) return 0;
  ST_UNDO undo;
  ctg_entry_t child;
  make_move(pos, move, &undo);
  bool found = ctg_get_entry(pos, &child);
  // The move is taken back before found is tested, so the position is restored on both paths.
  unmake_move(pos, move, &undo);
  if (!found) return 0;

  // Results of the side that played the move; each count is below 2^24.
  uint32_t games = (uint32_t)child.wins + (uint32_t)child.losses + (uint32_t)child.draws;
  // The scale runs from 0 to 20000, with 10000 for an even score. 50 wins, 30 draws and 20 losses
  // give 130 * 10000 / 100 = 13000. The product can exceed 32 bits, hence the cast.
  int64_t w = games >= 1 ? ((int64_t)2 * child.wins + child.draws) * 10000 / games : 0;
  if (child.recommendation == 64) w = 0;
  if (build::rev12 ? child.recommendation == 128 : child.recommendation >= 128) *recommended = true;

  // The annotation scales the result and can cancel the recommendation set above. From 13000, case
  // 1 gives 104000, case 3 gives 416000 and case 6 gives 1625.
  switch (annotation) {
    case 1:
      return w * 8;
    case 2:
    case 4:
      *recommended = false;
      return 0;
    case 3:
      return w * 32;
    case 5:
      *recommended = false;
      return w / 2;
    case 6:
      *recommended = false;
      return w / 8;
    case 8:
      // Ignores w, even when it is 0. The other cases reach at most 20000 * 32 = 640000, so this
      // outweighs all the other moves of a full entry together.
      return 2147483647;
    default:
      return w;
  }
}

// Needs two passes: whether an unrecommended move keeps its weight is known only after every move
// has been looked up.
bool ctg_pick_move(ST_POSITION* pos, const ctg_entry_t* entry, T_MOVE* move) {
  T_MOVE moves[CTG_MAX_MOVES];
  int64_t weights[CTG_MAX_MOVES];
  bool recommended[CTG_MAX_MOVES];
  int count = entry->move_count;
  if (count > CTG_MAX_MOVES) count = CTG_MAX_MOVES;
  bool any_recommended = false;
  for (int i = 0; i < count; i++) {
    moves[i] = byte_to_move(pos, entry->move_pairs[2 * i]);
    weights[i] = ctg_move_weight(pos, moves[i], entry->move_pairs[2 * i + 1], &recommended[i]);
    any_recommended |= recommended[i];
  }
  // The sum is 64-bit because two weights of 2147483647 already overflow a signed 32-bit total.
  int64_t total = 0;
  for (int i = 0; i < count; i++) {
    // One recommended move is enough to clear the weights of all the others, however good their
    // results.
    if (any_recommended && !recommended[i]) weights[i] = 0;
    total += weights[i];
  }
  // Covers an entry without moves as well as one whose weights are all 0, and keeps
  // choose_move_index from dividing by zero.
  if (total == 0) {
    *move = 0;
    return false;
  }
  *move = moves[choose_move_index(weights, count, total)];
  return true;
}

// A closed book, an unknown position and an entry with no usable move all give 0, so the caller
// cannot tell them apart.
T_MOVE ctg_book_move(ST_POSITION* pos) {
  if (!ctg_book_open()) return 0;
  ctg_entry_t entry;
  if (!ctg_get_entry(pos, &entry)) return 0;
  T_MOVE move;
  return ctg_pick_move(pos, &entry, &move) ? move : 0;
}
