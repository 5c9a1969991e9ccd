// Tablebase index tables: the fixed symmetry and king-pair tables, the class
// numbering and the king-pair offsets. The expected numbers are the worked
// values of the index scheme (offsets and ranks read off its examples).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tablebase/tb_index.h"

namespace {

// Checks the lookup tables that index functions are composed from, against fixed numbers and
// counting arguments. Symmetry masks bring a king into its frame, the king pair then gets a
// number, each class numbers the squares a man may use around a king, and the offsets say where
// each pair's block of indexes begins. The tables are shared globals filled by init_index_tables,
// which the fixture calls before its first test. This helper turns a name into 0..63, a1 being 0
// and h8 63.
int sq(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

struct TbIndexTables : ::testing::Test {
  static void SetUpTestSuite() { init_index_tables(); }
};

// The mirror tables hold XOR masks, not squares: e1 is 4 and its mask 7, giving 3, which is d1.
// transpose holds squares and swaps file with rank, so applying it twice must return the start.
TEST_F(TbIndexTables, FixedSymmetryTables) {
  int triangle = 0, diagonal = 0, ge = 0;
  for (int s = 0; s < 64; s++) {
    triangle += in_triangle[s];
    diagonal += !off_diagonal[s];
    ge += file_ge_rank[s];
    EXPECT_EQ(transpose[transpose[s]], (uint32_t)s);
    EXPECT_LT(s ^ quadrant_mirror[s], 64u);
    EXPECT_LE((s ^ quadrant_mirror[s]) & 7, 3u);
    EXPECT_LE((s ^ quadrant_mirror[s]) >> 3, 3u);
  }
  // The triangle a1-d1-d4 has 4+3+2+1 squares, the long diagonal 8, and the squares whose file is
  // at least their rank 8*9/2 = 36.
  EXPECT_EQ(triangle, 10);
  EXPECT_EQ(diagonal, 8);
  EXPECT_EQ(ge, 36);
  for (const char* s : {"a1", "b1", "c1", "d1", "b2", "c2", "d2", "c3", "d3", "d4"})
    EXPECT_EQ(in_triangle[sq(s)], 1) << s;
  EXPECT_EQ(quadrant_mirror[sq("e1")], 7u);
  EXPECT_EQ(quadrant_mirror[sq("a5")], 56u);
  EXPECT_EQ(quadrant_mirror[sq("h8")], 63u);
  EXPECT_EQ(quadrant_mirror[sq("d4")], 0u);
  EXPECT_EQ(file_mirror[sq("d8")], 0u);
  EXPECT_EQ(file_mirror[sq("e1")], 7u);
  EXPECT_EQ(transpose[sq("b8")], (uint32_t)sq("h2"));
  EXPECT_EQ(invert_flip[0], 0u);
  EXPECT_EQ(invert_flip[1], 56u);
}

TEST_F(TbIndexTables, KingPairNumbers) {
  int pawns = 0, nopawns = 0;
  for (int a = 0; a < 64; a++)
    for (int b = 0; b < 64; b++) {
      pawns += kk_index_pawns[a][b] != TB_KK_NONE;
      nopawns += kk_index_nopawns[a][b] != TB_KK_NONE;
      // With pawns only the a-h mirror is available, so the first king must already be on files
      // a-d; e-h has no numbers.
      if ((a & 7) >= 4) {
        EXPECT_EQ(kk_index_pawns[a][b], TB_KK_NONE);
      }
    }
  // Half of the 3612 ordered pairs of kings that do not touch.
  EXPECT_EQ(pawns, 1806);
  // The six triangle squares off the diagonal allow 3*58 + 3*55 = 339 second kings. From the four
  // on it, the second king must be on or below the diagonal, which adds 33 + 3*30 = 123. That is
  // why a1 with a3 has no number below.
  EXPECT_EQ(nopawns, 462);
  struct Case {
    const char *k1, *k2;
    bool with_pawns;
    int number;
  } cases[] = {
      {"a1", "c1", true, 0},     {"d8", "h8", true, 1805},  {"c3", "e6", true, 605},
      {"b7", "f2", true, 1420},  {"d2", "b7", true, 442},   {"b3", "d8", true, 565},
      {"b1", "g8", true, 116},   {"d1", "d8", true, 229},   {"b1", "h8", true, 117},
      {"a1", "g8", true, 58},    {"e1", "a8", true, 4000},  {"a1", "b2", true, 4000},
      {"a1", "c1", false, 0},    {"a1", "d1", false, 1},    {"b2", "h8", false, 236},
      {"d4", "h8", false, 461},  {"c2", "a1", false, 237},  {"b1", "g8", false, 89},
      {"c1", "h8", false, 148},  {"b1", "d8", false, 86},   {"d1", "b8", false, 200},
      {"a1", "a3", false, 4000}, {"b2", "a8", false, 4000}, {"e4", "a1", false, 4000},
  };
  for (const Case& c : cases) {
    // Both tables have rows of 64 int16_t, so one row pointer serves either. The 4000 in the cases
    // is TB_KK_NONE, seen for touching kings and for a first king outside the frame.
    const int16_t(*t)[64] = c.with_pawns ? kk_index_pawns : kk_index_nopawns;
    EXPECT_EQ(t[sq(c.k1)][sq(c.k2)], c.number) << c.k1 << " " << c.k2 << " " << c.with_pawns;
  }
}

TEST_F(TbIndexTables, ClassNumbering) {
  struct Count {
    int cls;
    const char* k;
    int count;
  } counts[] = {
      {0, "e4", 47}, {1, "e4", 45}, {1, "a3", 46}, {1, "g8", 46}, {2, "a1", 61}, {2, "e4", 55},
      {3, "a1", 62}, {3, "e4", 59}, {4, "a1", 61}, {4, "e4", 59}, {5, "a1", 60}, {5, "e4", 55},
  };
  // Each count is the usable squares less the king's own and those from which the man would attack
  // it at once. For e4 in class 0 that is only 48-1 = 47, in class 1 it is 48-1-2 = 45, and in
  // class 4 it is 64-1-4 = 59, since just the adjacent squares of a line are left out.
  for (const Count& c : counts)
    EXPECT_EQ(square_count[c.cls][sq(c.k)], c.count) << c.cls << " " << c.k;
  struct Rank {
    int cls;
    const char *k, *s;
    int rank;
  } ranks[] = {
      {1, "a4", "h2", 7},  // no wrap across the board's edge
      {1, "a3", "b2", 255}, {1, "a3", "a3", 255}, {0, "a3", "b2", 1},   {4, "a1", "b8", 54},
      {0, "e6", "d5", 27},  {2, "f2", "g8", 55},  {3, "b7", "f4", 29},  {2, "b7", "c3", 18},
      {1, "b7", "g5", 30},  {1, "d8", "a4", 16},  {2, "g8", "g1", 6},   {1, "g8", "d2", 3},
      {0, "e6", "a1", 255}, {2, "a1", "b3", 255}, {5, "e4", "d5", 255},
  };
  // A rank is the number of usable squares below the given one: b8 is square 57, and a1, b1 and a2
  // are left out around a1, so class 4 gives 54. 255 marks a square without a number.
  for (const Rank& r : ranks)
    EXPECT_EQ(square_rank[r.cls][sq(r.k)][sq(r.s)], r.rank) << r.cls << " " << r.k << " " << r.s;
  // Numbers run 0..count-1 in square order.
  for (int c = 0; c < TB_CLASS_COUNT; c++)
    for (int k = 0; k < 64; k++) {
      int next = 0;
      for (int s = 0; s < 64; s++)
        if (square_rank[c][k][s] != 255) {
          // The macro evaluates its arguments once, so next advances by one for each numbered
          // square and a gap or repeat fails here.
          EXPECT_EQ(square_rank[c][k][s], next++);
        }
      EXPECT_EQ(next, square_count[c][k]);
    }
}

// The second subscript packs the classes in base 6, as in 36*3 + 6*2 + 1 for classes 3, 2, 1. The
// entry is a pointer to offsets by king pair, and is null for a combination that is not built.
TEST_F(TbIndexTables, KingPairOffsets) {
  const int P = TB_KK_PAWNS, N = TB_KK_NOPAWNS;
  struct Case {
    const uint32_t* table;
    int pair;
    uint32_t offset;
  } cases[] = {
      {kk_offset_1[N][4], 237, 13860},
      {kk_offset_1[P][0], 605, 28210},
      {kk_offset_1[P][0], 272, 12805},
      {kk_offset_1[P][2], 1420, 80854},
      {kk_offset_1[P][1], 565, 25562},
      {kk_offset_1[P][1], 58, 2657},
      {kk_offset_1[N][2], 200, 11326},
      {kk_offset_1[N][5], 461, 25576},
      {kk_offset_2[P][6 * 2 + 1], 116, 300734},
      {kk_offset_2[P][6 * 1 + 1], 229, 234856},
      {kk_offset_2[N][6 * 3 + 2], 148, 493780},
      {kk_offset_3[P][36 * 3 + 6 * 2 + 1], 442, 67030161},
      {kk_offset_3[P][36 * 1 + 6 * 1 + 1], 117, 1754426},
      {kk_offset_3[P][36 * 2 + 6 * 1 + 1], 229, 13321330},
      {kk_offset_3[N][36 * 3 + 6 * 3 + 2], 86, 8263815},
  };
  for (const Case& c : cases) {
    // ASSERT leaves the test here, before the next line would read through a null pointer.
    ASSERT_NE(c.table, nullptr);
    EXPECT_EQ(c.table[c.pair], c.offset) << c.pair;
  }
  for (int v = 0; v < 2; v++) EXPECT_EQ(kk_offset_1[v][4][0], 0u);
  // The pawnless one-piece totals: offset of the last pair plus its count.
  const int last_k1 = sq("d4"), last_k2 = sq("h8");
  const uint32_t totals[6] = {0, 0, 26282, 27243, 27036, 25635};
  for (int c = 2; c < 6; c++) {
    // The first king occupies a square too, so one is taken off if that square has a number in the
    // class. For class 5 this gives 60-1 = 59, and 25576 + 59 = 25635.
    uint32_t last = square_count[c][last_k2] - (square_rank[c][last_k2][last_k1] != 255);
    EXPECT_EQ(kk_offset_1[N][c][461] + last, totals[c]) << c;
  }
  // Only the combinations the tables use exist.
  EXPECT_EQ(kk_offset_1[N][1], nullptr);
  EXPECT_EQ(kk_offset_2[P][6 * 1 + 0], nullptr);
  EXPECT_NE(kk_offset_2[P][0], nullptr);
  EXPECT_NE(kk_offset_3[P][0], nullptr);
  EXPECT_EQ(kk_offset_3[N][36 * 2 + 6 * 2 + 1], nullptr);
  EXPECT_NE(kk_offset_3[N][36 * 5 + 6 * 5 + 5], nullptr);
}

// Every fixture may call the initialiser again in the same process, so a repeat must leave the
// table pointers as they were.
TEST_F(TbIndexTables, SecondInitKeepsTheTables) {
  const uint32_t* before = kk_offset_1[TB_KK_PAWNS][0];
  init_index_tables();
  EXPECT_EQ(kk_offset_1[TB_KK_PAWNS][0], before);
}

// AddressSanitizer reports the refused allocation on a line of its own first.
#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATION_REPORT "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate [^\n]*\n)?"
#else
#define ALLOCATION_REPORT "^"
#endif

// EXPECT_EXIT runs the block in a child process, so neither the exit nor the redirected descriptor
// touches the test runner. It matches standard error only, hence the dup2 that sends descriptor 1
// there. The request is 2^62 bytes, the number spelled out in the message.
TEST(TbMalloc, FailureEndsTheProgramWithItsMessage) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message goes to standard output
        tb_malloc(1ull << 62);
      },
      ::testing::ExitedWithCode(1),
      ALLOCATION_REPORT "\\*\\*\\* No se pueden reservar 4611686018427387904 bytes de memoria\n$");
}

}  // namespace
