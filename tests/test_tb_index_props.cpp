// Properties of every index function over random positions that can occur:
// below the length, blind to the order of like men in their slots and to the
// board symmetries the frame removes, invert as a rank flip, and symmetric
// tables mapping black to move onto the white-to-move table.
#include <gtest/gtest.h>

#include <random>

#include "tb_test_board.h"

namespace {

// Both kings on one long diagonal: the frame leaves the reflection in it
// unresolved, so those twins may number apart.
bool kings_on_one_diagonal(const TbMen& men) {
  int a = (int)men.sq[0][15], b = (int)men.sq[1][15];
  auto main = [](int s) { return (s & 7) == (s >> 3); };
  auto anti = [](int s) { return (s & 7) + (s >> 3) == 7; };
  return (main(a) && main(b)) || (anti(a) && anti(b));
}

uint64_t index_of(int id, int side, const TbMen& men, int invert = 0) {
  return tb_desc[id].index_fn[side](men.sq[0], men.sq[1], TB_NO_EP_SQUARE, invert);
}

// King pairs (mover's king, other king) where the frame or the classes take
// their less common paths: a knight's move apart, a king on rank 1 or 8, both
// kings on a long diagonal or the mover's on it with the other above, the
// mover's king on files e-h.
const char* const kAwkwardKings[][2] = {{"c2", "d4"}, {"g7", "e6"}, {"d1", "f5"}, {"a8", "c6"},
                                        {"h8", "a1"}, {"b2", "f6"}, {"c3", "b7"}, {"e4", "b6"},
                                        {"g2", "b7"}, {"f6", "h2"}};

void check_table(int id, int positions, std::mt19937_64& rng) {
  const ST_TB_DESC& d = tb_desc[id];
  const TbMaterial mat(d.name);
  const bool sym = d.flags & TB_FLAG_SYMMETRIC;
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(std::string(d.name) + (side ? "_b" : "_w"));
    int faults = 0;
    auto fault = [&](const char* what, const TbMen& men) {
      if (faults++ < 3) {
        std::string where;
        for (int c = 0; c < 2; c++) {
          where += c ? " / " : "";
          for (int i = 0; i < 16; i++)
            if (men.sq[c][i] || i == 15)
              where += " " + std::to_string(i) + ":" + std::to_string(men.sq[c][i]);
        }
        ADD_FAILURE() << what << " at" << where;
      }
    };
    const int awkward = (int)(sizeof kAwkwardKings / sizeof kAwkwardKings[0]);
    for (int n = 0; n < positions; n++) {
      // Every other position has its kings on one of the awkward pairs.
      int kings[2];
      if (n % 2) {
        const char* const* pair = kAwkwardKings[(n / 2) % awkward];
        kings[side] = (pair[0][0] - 'a') + 8 * (pair[0][1] - '1');
        kings[side ^ 1] = (pair[1][0] - 'a') + 8 * (pair[1][1] - '1');
      }
      const TbMen men = tb_random_position(mat, side, rng, n % 2 ? kings : nullptr);
      const uint64_t index = index_of(id, side, men);
      if (index >= (uint64_t)d.length[side]) fault("index beyond the length", men);
      // Like men in any slot order.
      for (int c = 0; c < 2; c++)
        for (int type = 1; type <= 5; type++) {
          const int count = men.count[c][type], first = tb_first_slot(type);
          for (int r = 1; r < count; r++) {
            TbMen p = men;
            for (int i = 0; i < count; i++) p.sq[c][first + i] = men.sq[c][first + (i + r) % count];
            if (index_of(id, side, p) != index) fault("like men in other slots", men);
          }
          if (count == 3) {
            TbMen p = men;
            std::swap(p.sq[c][first], p.sq[c][first + 1]);
            if (index_of(id, side, p) != index) fault("like men swapped", men);
          }
        }
      // Board symmetries: all eight without pawns, the a-h mirror with them.
      const int symmetries = mat.pawns ? 2 : kings_on_one_diagonal(men) ? 0 : 8;
      for (int g = 1; g < symmetries; g++) {
        TbMen image = tb_mapped(men, [g](int s) { return tb_board_symmetry(s, g); });
        if (index_of(id, side, image) != index) fault("symmetric twin differs", men);
      }
      const TbMen flipped = tb_mapped(men, [](int s) { return s ^ 56; });
      if (mat.pawns && index_of(id, side, flipped, 1) != index)
        fault("invert 1 is not the rank flip", men);
      if (!mat.pawns && index_of(id, side, men, 1) != index)
        fault("invert read without pawns", men);
      // One table for both sides: black to move is white to move of the image
      // with the colours exchanged (and the ranks flipped where pawns stand).
      if (sym && side == 1) {
        TbMen exchanged = mat.pawns ? flipped : men;
        std::swap(exchanged.sq[0], exchanged.sq[1]);
        if (index_of(id, 0, exchanged) != index)
          fault("not the exchanged white-to-move index", men);
      }
    }
    EXPECT_EQ(faults, 0);
  }
}

TEST(TbIndexProps, ThreeToFiveMen) {
  init_index_tables();
  std::mt19937_64 rng(20240611);
  for (int id = 1; id <= 145; id++) check_table(id, 400, rng);
}

TEST(TbIndexProps, SixMen) {
  init_index_tables();
  std::mt19937_64 rng(20240612);
  for (int id = 146; id <= TB_TABLE_COUNT; id++) check_table(id, 400, rng);
}

}  // namespace
