// Book move bytes, weights and the choice of the book move. Move bytes are
// checked against the positions' moves by square names, against the oracle
// book, and by a round trip through this file's own encoder (its table is
// typed separately from the engine's).
#include <gtest/gtest.h>

#include "book/bookctg.h"
#include "book_test_setup.h"
#include "book_test_util.h"
#include "core/attacks.h"
#include "core/fen.h"
#include "core/movegen.h"
#include "core/position_check.h"
#include "harness.h"

namespace {

using booktest::Entry;
using booktest::make_book;
using booktest::page_bytes;

// Checks how book bytes become moves, how a move is weighed and which move the book plays. Tests
// load a FEN into the global current_position first, because the decoding, weighing and choosing
// calls all work on that position. The expected bytes of the round trip come from test_bytes
// through encode(), so both must stay free of engine code or the comparison proves nothing. Tests
// of weights and choice write a small book into the fixture's scratch directory, open it, set the
// position and then query it. Several expected values depend on the build::rev12 and
// build::weighted_book_choice switches.
const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Move 0 stands for no move and gives the empty text, which is how the tests spell "no book move".
std::string move_text(T_MOVE m) {
  if (m == 0) return "";
  std::string s;
  for (int sq : {move_from(m), move_to(m)})
    s += (char)('a' + file_of(sq)), s += (char)('1' + rank_of(sq));
  // The piece code indexes the string directly; the leading space fills index 0, which the
  // condition has already excluded. A queen promotion from a7 to a8 thus reads a7a8q.
  if (move_promotion(m)) s += " pnbrqk"[move_promotion(m)];
  return s;
}

// One row gives the byte for one piece making one step. The ordinal counts from 1 among the
// mover's pieces of that kind, and both steps are measured in the mover's frame, so a positive
// rank_step leads away from the mover's own side. The row {0x5F, PAWN, 5, 0, 2} is the fifth pawn
// going two ranks forward, e2e4 for White at the start and e7e5 for Black.
struct TestByte {
  uint8_t byte;
  int piece, ordinal, file_step, rank_step;
};
// Steps count modulo 8, so sliding moves towards the mover's own side need no rows of their own: a
// bishop step of 1, -1 is found in the row -7, 7. For the same reason one row serves both
// four-square diagonals, as -4, 4 and 4, 4 are equal modulo 8. Within one piece and ordinal no two
// rows may agree modulo 8, or encode() would return whichever comes first.
const TestByte test_bytes[] = {
    {0x0C, PAWN, 1, -1, 1},    {0xEC, PAWN, 1, 0, 1},     {0xDB, PAWN, 1, 0, 2},
    {0x8B, PAWN, 1, 1, 1},     {0xD1, PAWN, 2, -1, 1},    {0x04, PAWN, 2, 0, 1},
    {0x62, PAWN, 2, 0, 2},     {0x96, PAWN, 2, 1, 1},     {0x27, PAWN, 3, -1, 1},
    {0x55, PAWN, 3, 0, 1},     {0x9B, PAWN, 3, 0, 2},     {0x7C, PAWN, 3, 1, 1},
    {0x06, PAWN, 4, -1, 1},    {0xCF, PAWN, 4, 0, 1},     {0xE6, PAWN, 4, 0, 2},
    {0xEB, PAWN, 4, 1, 1},     {0xDE, PAWN, 5, -1, 1},    {0xBB, PAWN, 5, 0, 1},
    {0x5F, PAWN, 5, 0, 2},     {0x00, PAWN, 5, 1, 1},     {0x82, PAWN, 6, -1, 1},
    {0xCB, PAWN, 6, 0, 1},     {0xB1, PAWN, 6, 0, 2},     {0x2D, PAWN, 6, 1, 1},
    {0xC7, PAWN, 7, -1, 1},    {0x18, PAWN, 7, 0, 1},     {0xC8, PAWN, 7, 0, 2},
    {0x5C, PAWN, 7, 1, 1},     {0x24, PAWN, 8, -1, 1},    {0xA3, PAWN, 8, 0, 1},
    {0x4A, PAWN, 8, 0, 2},     {0x14, PAWN, 8, 1, 1},     {0x0F, KNIGHT, 1, -2, -1},
    {0xF7, KNIGHT, 1, -2, 1},  {0xDA, KNIGHT, 1, -1, -2}, {0x85, KNIGHT, 1, -1, 2},
    {0x8A, KNIGHT, 1, 1, -2},  {0x34, KNIGHT, 1, 1, 2},   {0xE9, KNIGHT, 1, 2, -1},
    {0x36, KNIGHT, 1, 2, 1},   {0x01, KNIGHT, 2, -2, -1}, {0xD3, KNIGHT, 2, -2, 1},
    {0x30, KNIGHT, 2, -1, -2}, {0xF3, KNIGHT, 2, -1, 2},  {0x2A, KNIGHT, 2, 1, -2},
    {0x4C, KNIGHT, 2, 1, 2},   {0xE0, KNIGHT, 2, 2, -1},  {0xD2, KNIGHT, 2, 2, 1},
    {0x26, BISHOP, 1, -7, 7},  {0xB2, BISHOP, 1, -6, 6},  {0x3C, BISHOP, 1, -5, 5},
    {0x66, BISHOP, 1, -3, 3},  {0xC3, BISHOP, 1, -2, 2},  {0x1B, BISHOP, 1, -1, 1},
    {0x2E, BISHOP, 1, 1, 1},   {0xC1, BISHOP, 1, 2, 2},   {0x0D, BISHOP, 1, 3, 3},
    {0x6A, BISHOP, 1, 4, 4},   {0x15, BISHOP, 1, 5, 5},   {0x3A, BISHOP, 1, 6, 6},
    {0x12, BISHOP, 1, 7, 7},   {0x72, BISHOP, 2, -7, 7},  {0x79, BISHOP, 2, -6, 6},
    {0xCC, BISHOP, 2, -5, 5},  {0x9F, BISHOP, 2, -4, 4},  {0xCA, BISHOP, 2, -3, 3},
    {0x22, BISHOP, 2, -2, 2},  {0x54, BISHOP, 2, -1, 1},  {0xF5, BISHOP, 2, 1, 1},
    {0xC2, BISHOP, 2, 2, 2},   {0xB9, BISHOP, 2, 3, 3},   {0x32, BISHOP, 2, 5, 5},
    {0x09, BISHOP, 2, 6, 6},   {0x1D, BISHOP, 2, 7, 7},   {0x81, ROOK, 1, 0, 1},
    {0xE8, ROOK, 1, 0, 2},     {0x7A, ROOK, 1, 0, 3},     {0x99, ROOK, 1, 0, 4},
    {0x87, ROOK, 1, 0, 5},     {0x50, ROOK, 1, 0, 6},     {0xE1, ROOK, 1, 0, 7},
    {0x7F, ROOK, 1, 1, 0},     {0xCD, ROOK, 1, 2, 0},     {0x98, ROOK, 1, 3, 0},
    {0xEF, ROOK, 1, 4, 0},     {0x6E, ROOK, 1, 5, 0},     {0x52, ROOK, 1, 6, 0},
    {0x86, ROOK, 1, 7, 0},     {0x7D, ROOK, 2, 0, 1},     {0xF4, ROOK, 2, 0, 2},
    {0xE3, ROOK, 2, 0, 3},     {0xC5, ROOK, 2, 0, 4},     {0xA5, ROOK, 2, 0, 5},
    {0x7B, ROOK, 2, 0, 6},     {0x69, ROOK, 2, 0, 7},     {0xC4, ROOK, 2, 1, 0},
    {0xA9, ROOK, 2, 2, 0},     {0x0E, ROOK, 2, 3, 0},     {0xAD, ROOK, 2, 4, 0},
    {0xB5, ROOK, 2, 5, 0},     {0xD8, ROOK, 2, 6, 0},     {0x21, ROOK, 2, 7, 0},
    {0x42, QUEEN, 1, -7, 7},   {0x80, QUEEN, 1, -6, 6},   {0x4B, QUEEN, 1, -5, 5},
    {0x7E, QUEEN, 1, -3, 3},   {0xD9, QUEEN, 1, -2, 2},   {0xD7, QUEEN, 1, -1, 1},
    {0x05, QUEEN, 1, 0, 1},    {0x9D, QUEEN, 1, 0, 2},    {0x94, QUEEN, 1, 0, 3},
    {0x37, QUEEN, 1, 0, 4},    {0xB7, QUEEN, 1, 0, 5},    {0x9A, QUEEN, 1, 0, 6},
    {0xFD, QUEEN, 1, 0, 7},    {0x2F, QUEEN, 1, 1, 0},    {0xF1, QUEEN, 1, 1, 1},
    {0x74, QUEEN, 1, 2, 0},    {0xA2, QUEEN, 1, 2, 2},    {0x31, QUEEN, 1, 3, 0},
    {0x45, QUEEN, 1, 3, 3},    {0xE5, QUEEN, 1, 4, 0},    {0xE7, QUEEN, 1, 4, 4},
    {0x39, QUEEN, 1, 5, 0},    {0x28, QUEEN, 1, 5, 5},    {0x29, QUEEN, 1, 6, 0},
    {0x61, QUEEN, 1, 6, 6},    {0x8F, QUEEN, 1, 7, 0},    {0xED, QUEEN, 1, 7, 7},
    {0x63, QUEEN, 2, -7, 7},   {0xAB, QUEEN, 2, -6, 6},   {0x3B, QUEEN, 2, -5, 5},
    {0x38, QUEEN, 2, -4, 4},   {0xFE, QUEEN, 2, -3, 3},   {0x8E, QUEEN, 2, -2, 2},
    {0xEE, QUEEN, 2, -1, 1},   {0x4D, QUEEN, 2, 0, 1},    {0xBD, QUEEN, 2, 0, 2},
    {0xA0, QUEEN, 2, 0, 3},    {0xB0, QUEEN, 2, 0, 4},    {0xC6, QUEEN, 2, 0, 5},
    {0xC9, QUEEN, 2, 0, 7},    {0xF8, QUEEN, 2, 1, 0},    {0x92, QUEEN, 2, 1, 1},
    {0x03, QUEEN, 2, 2, 0},    {0xFB, QUEEN, 2, 2, 2},    {0xFA, QUEEN, 2, 3, 0},
    {0xAE, QUEEN, 2, 3, 3},    {0x08, QUEEN, 2, 4, 0},    {0xBC, QUEEN, 2, 5, 0},
    {0x41, QUEEN, 2, 5, 5},    {0x23, QUEEN, 2, 6, 6},    {0xF0, QUEEN, 2, 7, 0},
    {0x6F, QUEEN, 2, 7, 7},    {0x1A, QUEEN, 2, 0, 6},    {0xF9, QUEEN, 2, 6, 0},
    {0x8C, KING, 1, -1, -1},   {0x97, KING, 1, -1, 0},    {0xDF, KING, 1, -1, 1},
    {0x0A, KING, 1, 0, -1},    {0x13, KING, 1, 0, 1},     {0x44, KING, 1, 1, -1},
    {0xBE, KING, 1, 1, 0},     {0x67, KING, 1, 1, 1},
};
// Values that have no row in test_bytes. These 90, the 164 rows and the two castling bytes in
// encode() cover the 256 byte values once each, so a byte added to one group must leave the other.
const uint8_t empty_bytes[] = {
    0x02, 0x07, 0x0B, 0x10, 0x11, 0x16, 0x17, 0x19, 0x1C, 0x1E, 0x1F, 0x20, 0x25, 0x2B, 0x2C,
    0x33, 0x35, 0x3D, 0x3E, 0x3F, 0x40, 0x43, 0x46, 0x47, 0x48, 0x49, 0x4E, 0x4F, 0x51, 0x53,
    0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5D, 0x5E, 0x60, 0x64, 0x65, 0x68, 0x6C, 0x6D, 0x70,
    0x71, 0x73, 0x75, 0x76, 0x77, 0x78, 0x83, 0x84, 0x88, 0x89, 0x8D, 0x90, 0x91, 0x93, 0x95,
    0x9C, 0x9E, 0xA1, 0xA4, 0xA6, 0xA7, 0xA8, 0xAA, 0xAC, 0xAF, 0xB3, 0xB4, 0xB6, 0xB8, 0xBA,
    0xBF, 0xC0, 0xCE, 0xD0, 0xD4, 0xD5, 0xD6, 0xDC, 0xDD, 0xE2, 0xE4, 0xEA, 0xF2, 0xFC, 0xFF,
};

// Tells whether a move leaves the mover's own king unattacked, by playing it and taking it back;
// the position is unchanged on return. The mover is noted first because pos->side names the
// opponent once the move is made.
bool legal(ST_POSITION* pos, T_MOVE m) {
  int mover = (int)pos->side;
  ST_UNDO u;
  make_move(pos, m, &u);
  // The king square is looked up after the move, so a king move is tested on its target square.
  bool ok = !square_attacked(pos, pos->king_square(mover), (int)pos->side);
  unmake_move(pos, m, &u);
  return ok;
}

// The move byte of a move, from the frame rules: 0 when the move has none
// (a third knight, an under-promotion, castling from off the e-file).
int encode(const ST_POSITION* pos, T_MOVE m) {
  // Castling is settled before the frame is built, as its two bytes depend on the board's own
  // files and are not mirrored.
  if (move_is_castle(m)) {
    // The answer for "no byte" is -1 because 0 is a real byte: 0x00 is a capture by the fifth
    // pawn.
    if (file_of(move_from(m)) != 4) return -1;
    return file_of(move_to(m)) == 6 ? 0x6B : 0xF6;
  }
  if (move_promotion(m) && move_promotion(m) != QUEEN) return -1;
  // Black's ranks are turned so that both sides move up the frame; a black pawn on e7, rank index
  // 6, is seen on rank index 1.
  bool flip = pos->side == BLACK;
  // The files are mirrored only while castle_lost is 0 and the mover's king stands on files a to
  // d. With the king on b1 it is seen on the g-file, and a rook on c1 on the f-file.
  bool mirror = pos->castle_lost == 0 && file_of(pos->king_square((int)pos->side)) < 4;
  auto frame = [&](int sq, int& f, int& r) {
    f = mirror ? 7 - file_of(sq) : file_of(sq);
    r = flip ? 7 - rank_of(sq) : rank_of(sq);
  };
  int ff, fr, tf, tr;
  frame(move_from(m), ff, fr);
  frame(move_to(m), tf, tr);
  // The board value is compared whole in the scan below and reduced to its type only for the table
  // look-up, so the opponent's pieces do not raise the ordinal.
  int piece = pos->board[move_from(m)];
  int ordinal = 0;
  // Counts equal pieces file by file, and within a file from the mover's side upwards, until the
  // moving piece is reached. With white pawns on a2 and a4 the a2 pawn is number 1 and the a4 pawn
  // number 2; for Black with pawns on a7 and a5 the a7 pawn comes first.
  for (int f = 0; f < 8; f++)
    for (int r = 0; r < 8; r++) {
      // Turns frame coordinates back into a board square, with 16 squares to a rank: file 4, rank
      // 3 without flip or mirror is 4 + 16 * 3 = 52, e4.
      int sq = (mirror ? 7 - f : f) + 16 * (flip ? 7 - r : r);
      if (pos->board[sq] == piece) ordinal++;
      // Leaves both loops at once, and after the count, so that the moving piece is included in
      // its own ordinal.
      if (f == ff && r == fr) goto counted;
    }
counted:
  // The mask makes the comparison modulo 8. A first rook going one rank back has rank step -1 and
  // meets the row with step 7, since 7 - (-1) = 8 and 8 & 7 is 0.
  for (const TestByte& b : test_bytes)
    if (b.piece == piece_type(piece) && b.ordinal == ordinal &&
        ((b.file_step - (tf - ff)) & 7) == 0 && ((b.rank_step - (tr - fr)) & 7) == 0)
      return b.byte;
  // Reached when no row fits, for example by a third knight, as the table has ordinals 1 and 2 for
  // that piece.
  return -1;
}

// Shared set-up for the book tests. A test calls open_book() when it needs a book of its own and
// set() before it decodes or asks for a move.
struct BookMoves : ::testing::Test {
  void SetUp() override {
    booktest::init_tables();
    dir = scratch.path;
  }
  // Runs before the fixture's members are destroyed, so the book files are closed while the
  // scratch directory object still exists.
  void TearDown() override { ctg_close_files(); }
  // A failed ASSERT returns from this helper and not from the calling test, so the test goes on
  // after the failure is reported.
  void set(const char* fen) { ASSERT_TRUE(set_position_from_fen(fen)) << fen; }
  std::string decode(uint8_t b) { return move_text(byte_to_move(&current_position, b)); }
  ScratchDir scratch;
  std::string dir;
  // Numbers the book files b0.ctg, b1.ctg and so on, so that a test opening one book per case
  // writes a new file each time and not over the one opened before.
  int books = 0;
  void open_book(const std::vector<Entry>& entries) {
    std::string path = dir + "/b" + std::to_string(books++) + ".ctg";
    make_book({page_bytes(entries)}).write(path);
    ASSERT_TRUE(init_ctg_book(path.c_str()));
  }
};

// The tests rely on the order of the oracle's entries: 0 is used for the start position, 1 and 14
// for the positions after 1.e4 and 1.d4, and 28 for the one after 1.e4 e5. Reordering that file
// breaks them.
std::vector<uint8_t> oracle_signature(int i) {
  return booktest::from_hex(booktest::book_oracle()["entries"][(size_t)i]["signature"].str);
}

TEST_F(BookMoves, ByteExamples) {
  struct Case {
    const char* fen;
    uint8_t byte;
    const char* move;  // "" when the byte gives no move
  };
  // The wrap can be followed by hand: with queens on a1 and h1, 0xF9 moves the second queen six
  // files on, and 7 + 6 = 13 leaves 5 modulo 8, the f-file. In the mirrored cases the scan starts
  // from the h-file, so the rook on c1 is met before the one on a1 and 0x81 names c1c2.
  const Case cases[] = {
      {START, 0x5F, "e2e4"},
      {START, 0xDB, "a2a4"},
      {START, 0x04, "b2b3"},
      {START, 0xF3, "g1f3"},
      {START, 0x34, "b1c3"},
      {START, 0x6B, ""},
      {START, 0xF6, ""},
      {START, 0x1B, ""},  // c1b2 blocked
      {START, 0x4D, ""},  // second queen: there is none
      // black to move: the board is turned, files stay
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0x5F, "e7e5"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0xF3, "g8f6"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0x36, ""},  // b8-d7: own pawn
      {"rnbqkbnr/ppp1pppp/3p4/8/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 0x36, "b8d7"},
      // ordinals in frame scan order
      {"4k3/p7/8/p7/8/8/8/4K3 b - - 0 1", 0xEC, "a7a6"},
      {"4k3/p7/8/p7/8/8/8/4K3 b - - 0 1", 0x04, "a5a4"},
      {"4k3/8/8/8/P7/8/P7/4K3 w - - 0 1", 0xEC, "a2a3"},
      {"4k3/8/8/8/P7/8/P7/4K3 w - - 0 1", 0x04, "a4a5"},
      {"4k3/8/8/8/P7/8/P7/4K3 w - - 0 1", 0x55, ""},  // no third pawn
      // promotions are read as queen promotions
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0xEC, "a7a8q"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0x8B, "a7b8q"},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", 0xEC, "a2a1q"},
      // castling bytes are board squares and need the castling move
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x6B, "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0xF6, "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0x6B, "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0xF6, "e8c8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0x6B, ""},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w K - 0 1", 0x6B, ""},  // through an attacked square
      // steps wrap round the frame
      {"4k3/8/8/8/8/8/K7/R7 w - - 0 1", 0x86, "a1h1"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0x86, ""},  // a1-h1 passes the king
      {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0x1B, "c1b2"},
      // mirrored frame: all rights held, the mover's king on the b-file
      {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", 0x81, "c1c2"},
      {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", 0x7D, "a1a2"},
      {"rkr5/p1p5/8/8/8/8/8/RKR5 w CAca - 0 1", 0xDF, "b1c2"},
      {"rkr5/p1p5/8/8/8/8/8/RKR5 w CAca - 0 1", 0x67, "b1a2"},
      {"rkr5/p1p5/8/8/8/8/8/RKR5 w CAca - 0 1", 0x13, "b1b2"},
      {"rkr5/8/8/8/8/8/8/RKR5 b CAca - 0 1", 0x81, "c8c7"},
      {"rkr5/8/8/8/8/8/P1P5/RKR5 b CAca - 0 1", 0xDF, "b8c7"},
      // a move that leaves the own king attacked is no book move
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", 0x34, ""},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", 0x13, ""},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", 0xDF, "e1d2"},
      // the second queen's two bytes that share a step elsewhere
      {"4k3/8/8/8/8/8/8/Q3K2Q w - - 0 1", 0x1A, "h1h7"},
      {"4k3/8/8/8/8/8/8/Q3K2Q w - - 0 1", 0xF9, "h1f1"},
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(decode(c.byte), c.move) << c.fen << " byte " << std::hex << (int)c.byte;
  }
}

TEST_F(BookMoves, EmptyBytesGiveNoMove) {
  // The second position has Black to move and more pieces developed, so the empty bytes are also
  // tried with the board turned and with open lines.
  for (const char* fen :
       {START, "r3k2r/pppq1ppp/2nbbn2/3pp3/3PP3/2NBBN2/PPPQ1PPP/R3K2R b KQkq - 0 1"}) {
    set(fen);
    for (uint8_t b : empty_bytes) EXPECT_EQ(decode(b), "") << std::hex << (int)b;
  }
}

// Every move with a byte decodes back to itself.
TEST_F(BookMoves, RoundTrip) {
  // Between them the positions offer castling and queen promotions to both colours, the mirrored
  // frame for both colours, a side with two queens, and sliding moves long enough to wrap.
  const char* fens[] = {
      START,
      "r3k2r/pppq1ppp/2nbbn2/3pp3/3PP3/2NBBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
      "r3k2r/pppq1ppp/2nbbn2/3pp3/3PP3/2NBBN2/PPPQ1PPP/R3K2R b KQkq - 0 1",
      "r1bqk2r/pP3ppp/2n2n2/2bpp3/4P3/2N2N2/PPPP1P1p/R1BQKBR1 w Qkq d6 0 8",
      "r1bqkbr1/pppp1p1P/2n2n2/4p3/2BPP3/2N2N2/Pp3PPP/R1BQK2R b KQq d3 0 8",
      "rkr5/8/8/2Q5/5q2/8/8/RKR5 w CAca - 0 1",
      "rkr5/8/8/2Q5/5q2/8/8/RKR5 b CAca - 0 1",
      "8/7k/8/3QQ3/8/8/8/6K1 w - - 0 1",
      "8/1k6/8/4b3/3B4/8/6K1/8 b - - 0 1",
  };
  for (const char* fen : fens) {
    set(fen);
    ST_MOVE_ENTRY list[MAX_MOVES];
    ST_MOVE_ENTRY* end = generate_moves(&current_position, list);
    int tried = 0;
    for (ST_MOVE_ENTRY* e = list; e < end; e++) {
      // The generator may list moves that leave the king attacked. The decoder refuses those, so
      // they are dropped before the comparison.
      if (!legal(&current_position, e->move)) continue;
      int b = encode(&current_position, e->move);
      if (b < 0) continue;
      tried++;
      // Compares the whole move value and not its text, so a difference in flags that the squares
      // do not show also fails.
      EXPECT_EQ(byte_to_move(&current_position, (uint8_t)b), e->move)
          << fen << " " << move_text(e->move) << " byte " << std::hex << b;
    }
    // Guards against an empty pass: if encode() found no byte for nearly every move, the loop
    // above would check next to nothing.
    EXPECT_GT(tried, 5) << fen;
  }
}

// Every position of the oracle book: each move byte, its weight, and the
// book's answer.
TEST_F(BookMoves, OracleBook) {
  ASSERT_TRUE(init_ctg_book(booktest::data_path("lines.ctg").c_str()));
  for (const auto& e : booktest::book_oracle()["entries"].arr) {
    SCOPED_TRACE(e["fen"].str);
    set(e["fen"].str.c_str());
    for (const auto& m : e["moves"].arr) {
      uint8_t b = booktest::from_hex(m["byte"].str)[0];
      T_MOVE move = byte_to_move(&current_position, b);
      EXPECT_EQ(move_text(move), m["uci"].str);
      bool rec = true;
      // The oracle holds separate weight and recommendation fields for the revision 12 program, so
      // the field name follows the build.
      EXPECT_EQ(ctg_move_weight(&current_position, move, (uint8_t)m["annotation"].num, &rec),
                (int64_t)m[build::rev12 ? "weightLinux32" : "weight"].num);
      EXPECT_EQ(rec, m[build::rev12 ? "recommendedLinux32" : "recommended"].b);
    }
    std::string answer = move_text(ctg_book_move());
    if (!build::rev12) {
      const auto& want = e["windows"];
      EXPECT_EQ(answer, want.is_null() ? "" : want.str);
    } else {
      // A weighted draw: any move the oracle gives a chance.
      bool possible = false;
      // Entries with a chance of 0 do not count as possible. An empty answer is accepted just when
      // the oracle's list for this position is empty too.
      for (const auto& c : e["linux32"].arr) possible |= c["uci"].str == answer && c["p"].num > 0;
      EXPECT_TRUE(possible || (answer.empty() && e["linux32"].arr.empty())) << answer;
    }
  }
}

TEST_F(BookMoves, Weights) {
  struct Case {
    bool child_in_book;
    uint32_t wins, losses, draws;
    uint8_t recommendation, annotation;
    int64_t weight;
    bool recommended;
  };
  const bool rev12 = build::rev12;
  // The base weight is (2 * wins + draws) * 10000 / (wins + losses + draws), rounded down: 3 wins
  // and 1 loss give 60000 / 4 = 15000, and 2 wins and 1 loss give 13333. With all three counts at
  // 0xFFFFFF the product no longer fits 32 bits. Annotation 1 multiplies by 8, 3 by 32, 5 halves
  // and 6 divides by 8 (13333 / 8 = 1666), while 2 and 4 give 0. Annotation 8 gives 2147483647
  // even with recommendation 64, but not when the child is missing.
  const Case cases[] = {
      {true, 3, 1, 0, 0, 0, 15000, false},
      {true, 0, 0, 0, 0, 0, 0, false},
      {true, 1, 0, 0, 0, 0, 20000, false},
      {true, 0, 1, 0, 0, 0, 0, false},
      {true, 0, 0, 1, 0, 0, 10000, false},
      {true, 2, 1, 0, 0, 0, 13333, false},
      {true, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 10000, false},
      {true, 2, 1, 0, 64, 0, 0, false},
      {true, 2, 1, 0, 64, 8, 2147483647, false},
      {true, 2, 1, 0, 127, 0, 13333, false},
      {true, 2, 1, 0, 128, 0, 13333, true},
      {true, 2, 1, 0, 200, 0, 13333, !rev12},
      {true, 2, 1, 0, 128, 1, 13333 * 8, true},
      {true, 2, 1, 0, 128, 2, 0, false},
      {true, 2, 1, 0, 128, 3, 13333 * 32, true},
      {true, 2, 1, 0, 128, 4, 0, false},
      {true, 2, 1, 0, 128, 5, 6666, false},
      {true, 2, 1, 0, 128, 6, 1666, false},
      {true, 2, 1, 0, 128, 7, 13333, true},
      {true, 2, 1, 0, 128, 8, 2147483647, true},
      {true, 2, 1, 0, 0, 9, 13333, false},
      {true, 2, 1, 0, 0, 255, 13333, false},
      {false, 2, 1, 0, 128, 8, 0, false},
  };
  const std::vector<uint8_t> other = oracle_signature(14);  // after 1.d4: not the child
  for (const Case& c : cases) {
    // Entry takes losses before wins, the other way round from Case. The field before them stays 0
    // here, so the expected weights also show that the divisor is the sum of the three counts.
    Entry child{c.child_in_book ? oracle_signature(1) : other,
                {},
                0,
                c.losses,
                c.wins,
                c.draws,
                c.recommendation};
    open_book({child});
    set(START);
    T_MOVE e4 = parse_move_text("e2e4");
    ASSERT_NE(e4, 0u);
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched
    // fails.
    bool rec = !c.recommended;
    EXPECT_EQ(ctg_move_weight(&current_position, e4, c.annotation, &rec), c.weight)
        << c.wins << "/" << c.losses << "/" << c.draws << " rec " << (int)c.recommendation
        << " ann " << (int)c.annotation;
    EXPECT_EQ(rec, c.recommended);
  }
  // Move 0 has weight 0 even with annotation 8, and the flag must be cleared from true.
  bool rec = true;
  EXPECT_EQ(ctg_move_weight(&current_position, 0, 8, &rec), 0);
  EXPECT_FALSE(rec);
}

// The default and Windows builds play the entry's first move as soon as the
// weights do not all come to 0; the revision 12 program draws among the moves
// with weight, so only the cases with one such move have one answer there.
TEST_F(BookMoves, Choice) {
  struct Case {
    const char* what;
    std::vector<uint8_t> moves;  // byte, annotation pairs of the start position
    bool children;               // children after 1.e4 and 1.d4 in the book
    uint8_t d4_recommendation;
    const char* answer;
    std::vector<const char*> linux32;  // the possible answers of the revision 12 program
  };
  // 0x5F is e2e4 and 0xE6 is d2d4. With annotation 4 on the first move its weight is 0, yet the
  // 12500 of d2d4 keeps the total above 0, so the default build still plays e2e4 while the
  // weighted draw can give nothing but d2d4.
  const Case cases[] = {
      {"plain", {0x5F, 0, 0xE6, 0}, true, 0, "e2e4", {"e2e4", "d2d4"}},
      {"children missing", {0x5F, 0, 0xE6, 0}, false, 0, "", {""}},
      {"all annotated 2 or 4", {0x5F, 2, 0xE6, 4}, true, 0, "", {""}},
      {"first without weight", {0x5F, 4, 0xE6, 0}, true, 0, "e2e4", {"d2d4"}},
      {"second recommended", {0x5F, 0, 0xE6, 0}, true, 128, "e2e4", {"d2d4"}},
      {"first byte names no move", {0x02, 0, 0xE6, 0}, true, 0, "", {"d2d4"}},
      {"first move not possible", {0x4D, 0, 0xE6, 0}, true, 0, "", {"d2d4"}},
      {"no moves", {}, true, 0, "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> page{{oracle_signature(0), c.moves}};
    if (c.children) {
      // The child after 1.e4 has 1 loss, 2 wins and 1 draw, so its weight is 5 * 10000 / 4 =
      // 12500. Without these entries both moves weigh 0 and no move is played.
      page.push_back({oracle_signature(1), {}, 4, 1, 2, 1, 0});
      page.push_back({oracle_signature(14), {}, 4, 1, 2, 1, c.d4_recommendation});
    }
    open_book(page);
    set(START);
    // The weighted choice may differ from call to call, so it is asked eight times; the other
    // builds give a fixed answer and need one call.
    for (int draw = 0; draw < (build::weighted_book_choice ? 8 : 1); draw++) {
      std::string answer = move_text(ctg_book_move());
      if (build::weighted_book_choice) {
        bool possible = false;
        for (const char* a : c.linux32) possible |= answer == a;
        EXPECT_TRUE(possible) << answer;
      } else {
        EXPECT_EQ(answer, c.answer);
      }
    }
    // the position is left as it was found
    EXPECT_EQ(current_position.game_ply, 0u);
    EXPECT_STREQ(position_check(&current_position), "");
  }
}

// A total weight of 1: the draw is 0 whatever was drawn, and the move of
// weight 1 is the first whose running sum passes it.
TEST_F(BookMoves, TotalWeightOne) {
  // 1.d4's child: w = (2 * 0 + 1) * 10000 / 1250 = 8; annotation 6 gives 8 / 8.
  open_book({{oracle_signature(0), {0x5F, 4, 0xE6, 6, 0x9B, 4}},
             {oracle_signature(1), {}, 4, 1, 2, 1, 0},
             {oracle_signature(14), {}, 1250, 1249, 0, 1, 0},
             {oracle_signature(42), {}, 4, 1, 2, 1, 0}});
  set(START);
  bool rec = true;
  // Confirms the premise first: the other two moves carry annotation 4 and weigh 0, so this 1 is
  // the whole total.
  EXPECT_EQ(ctg_move_weight(&current_position, parse_move_text("d2d4"), 6, &rec), 1);
  for (int draw = 0; draw < 4; draw++)
    EXPECT_EQ(move_text(ctg_book_move()), build::weighted_book_choice ? "d2d4" : "e2e4");
}

TEST_F(BookMoves, BlackToMoveFoundThroughTheFlip) {
  // The entry is stored from the mover's side, so the byte for e2e4 must come out as e7e5. The
  // reply's child scores (2 * 1 + 1) * 10000 / 3 = 10000, which gives the move the weight it
  // needs.
  open_book({{oracle_signature(1), {0x5F, 0}}, {oracle_signature(28), {}, 3, 1, 1, 1, 0}});
  set("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(move_text(ctg_book_move()), "e7e5");
}

// An entry longer than the record holds still plays its first move.
TEST_F(BookMoves, LongMoveListIsClamped) {
  std::vector<uint8_t> moves;
  // Repeats one move 127 times, 254 bytes in all, so the expected answer is the same whichever
  // slot a weighted draw picks.
  for (int i = 0; i < 127; i++) moves.push_back(0x5F), moves.push_back(0);
  open_book({{oracle_signature(0), moves}, {oracle_signature(1), {}, 4, 1, 2, 1, 0}});
  set(START);
  EXPECT_EQ(move_text(ctg_book_move()), "e2e4");
}

}  // namespace
