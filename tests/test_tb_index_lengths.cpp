// Table lengths from the positions that can occur: one more than the largest
// index of such a position is the table's length (at most the length where
// both sides have pawns: those files hold en-passant positions after the rest).
// Legality comes from the engine's attack code, never from the index code.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tb_test_board.h"

namespace {

bool pawns_on_both_sides(const TbMaterial& mat) {
  bool p[2] = {false, false};
  for (const auto& m : mat.men) p[m.colour] |= m.type == PAWN;
  return p[0] && p[1];
}

// The largest index over the king pairs kings(mover square, other square)
// accepts, and whether every index was below the length.
template <class Kings>
uint64_t largest_index(int id, int side, Kings&& kings, bool* in_range) {
  const ST_TB_DESC& d = tb_desc[id];
  const TbMaterial mat(d.name);
  uint64_t best = 0;
  bool ok = true;
  for (int k = 0; k < 64; k++)
    for (int o = 0; o < 64; o++) {
      if (!kings(k, o)) continue;
      int sq[2];
      sq[side] = k;
      sq[side ^ 1] = o;
      tb_for_each_position(mat, side, sq, [&](const TbMen& men) {
        uint64_t i = d.index_fn[side](men.sq[0], men.sq[1], TB_NO_EP_SQUARE, 0);
        best = std::max(best, i);
        ok &= i < (uint64_t)d.length[side];
      });
    }
  *in_range = ok;
  return best;
}

void expect_length(int id, int side, uint64_t largest, bool in_range) {
  const ST_TB_DESC& d = tb_desc[id];
  SCOPED_TRACE(std::string(d.name) + (side ? "_b" : "_w"));
  EXPECT_TRUE(in_range);
  if (pawns_on_both_sides(TbMaterial(d.name)))
    EXPECT_LE(largest + 1, (uint64_t)d.length[side]);
  else
    EXPECT_EQ(largest + 1, (uint64_t)d.length[side]);
}

struct TbIndexLengths : ::testing::Test {
  static void SetUpTestSuite() { init_index_tables(); }
};

// Three and four men: every position whose mover's king stands where the frame
// puts it (files a-d with pawns, the a1-d1-d4 triangle without); the others
// are symmetry twins of these (checked by the property tests).
TEST_F(TbIndexLengths, ThreeAndFourMenExhaustive) {
  for (int id = 1; id <= 35; id++)
    for (int side = 0; side < 2; side++) {
      const bool pawns = TbMaterial(tb_desc[id].name).pawns;
      bool in_range;
      uint64_t largest = largest_index(
          id, side,
          [&](int k, int) {
            return id <= 5 || (pawns ? (k & 7) < 4 : (k & 7) < 4 && (k >> 3) <= (k & 7));
          },
          &in_range);
      expect_length(id, side, largest, in_range);
      // The kpkp files hold 25284 en-passant positions after the others.
      if (id == 6) {
        EXPECT_EQ(largest + 1, 3838208u);
      }
    }
}

// Five men: all placements around the last king pairs of both frames (mover's
// king d4 against h8 without pawns; d8 against h8 with pawns, or d1 against
// h1 where the ranked men's frame is flipped), which hold the largest indexes.
TEST_F(TbIndexLengths, FiveMenFromTheLastKingPairs) {
  auto sq = [](const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); };
  const int pairs[3][2] = {{sq("d4"), sq("h8")}, {sq("d8"), sq("h8")}, {sq("d1"), sq("h1")}};
  for (int id = 36; id <= 145; id++)
    for (int side = 0; side < 2; side++) {
      bool in_range;
      uint64_t largest = largest_index(
          id, side,
          [&](int k, int o) {
            for (const auto& p : pairs)
              if (k == p[0] && o == p[1]) return true;
            return false;
          },
          &in_range);
      expect_length(id, side, largest, in_range);
    }
}

// Six men: too many for every placement, so the search goes down from the top.
// Around one king pair the index is R x M + F, R numbering the mover's men
// (ranked) and F < M the other side's (free): the largest index belongs to the
// ranked placement of the largest R that some free placement makes legal.
// Ranked placements are ordered by their index with any free men on the
// lowest empty squares (the same order as R's), then tried from the top.
uint64_t largest_six_man_index(int id, int side, int k, int o, bool* in_range) {
  const ST_TB_DESC& d = tb_desc[id];
  const TbMaterial mat(d.name);
  std::vector<TbMaterial::Man> ranked, free;
  for (const auto& m : mat.men) (m.colour == side ? ranked : free).push_back(m);
  TbMen men;
  int kings[2];
  kings[side] = k;
  kings[side ^ 1] = o;
  men.put(0, KING, kings[0]);
  men.put(1, KING, kings[1]);
  std::vector<int> ranked_slot, free_slot;
  {
    int next[2][6] = {};
    for (const auto& m : ranked)
      ranked_slot.push_back(tb_first_slot(m.type) + next[m.colour][m.type]++);
    for (const auto& m : free)
      free_slot.push_back(tb_first_slot(m.type) + next[m.colour][m.type]++);
  }
  auto index = [&](const TbMen& m) {
    return (uint64_t)d.index_fn[side](m.sq[0], m.sq[1], TB_NO_EP_SQUARE, 0);
  };
  auto allowed = [](int type, int s) { return type != PAWN || (s >= 8 && s < 56); };
  // Every ranked placement (like men in ascending squares) with its order key.
  std::vector<std::pair<uint64_t, std::vector<int>>> order;
  std::vector<int> squares(ranked.size());
  auto used = [&](int s, size_t upto) {
    if (s == k || s == o) return true;
    for (size_t j = 0; j < upto; j++)
      if (squares[j] == s) return true;
    return false;
  };
  auto rank_men = [&](auto&& self, size_t i) -> void {
    if (i == ranked.size()) {
      TbMen m = men;
      for (size_t j = 0; j < ranked.size(); j++)
        m.sq[ranked[j].colour][ranked_slot[j]] = (uint32_t)squares[j];
      std::vector<int> fill;
      for (size_t j = 0; j < free.size(); j++) {
        int s = 0;
        while (used(s, ranked.size()) || !allowed(free[j].type, s) ||
               std::find(fill.begin(), fill.end(), s) != fill.end())
          s++;
        fill.push_back(s);
        m.sq[free[j].colour][free_slot[j]] = (uint32_t)s;
      }
      order.push_back({index(m), squares});
      return;
    }
    const bool like = i > 0 && ranked[i].type == ranked[i - 1].type;
    for (int s = like ? squares[i - 1] + 1 : 0; s < 64; s++) {
      if (used(s, i) || !allowed(ranked[i].type, s)) continue;
      squares[i] = s;
      self(self, i + 1);
    }
  };
  rank_men(rank_men, 0);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  bool ok = true;
  for (const auto& r : order) {
    // The free men on every square, legality from the engine's board.
    TbBoard board;
    board.put(0, KING, kings[0]);
    board.put(1, KING, kings[1]);
    TbMen m = men;
    for (size_t j = 0; j < ranked.size(); j++) {
      board.put(ranked[j].colour, ranked[j].type, r.second[j]);
      m.sq[ranked[j].colour][ranked_slot[j]] = (uint32_t)r.second[j];
    }
    bool found = false;
    uint64_t best = 0;
    auto place = [&](auto&& self, size_t i) -> void {
      if (i == free.size()) {
        if (!board.other_king_safe(side)) return;
        uint64_t v = index(m);
        ok &= v < (uint64_t)d.length[side];
        best = std::max(best, v);
        found = true;
        return;
      }
      for (int s = 0; s < 64; s++) {
        if (!board.empty(s) || !allowed(free[i].type, s)) continue;
        board.put(free[i].colour, free[i].type, s);
        m.sq[free[i].colour][free_slot[i]] = (uint32_t)s;
        self(self, i + 1);
        board.take(s);
      }
    };
    place(place, 0);
    if (found) {
      *in_range = ok;
      return best;
    }
  }
  *in_range = false;
  return 0;
}

TEST_F(TbIndexLengths, SixMenFromTheLastKingPairs) {
  auto sq = [](const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); };
  for (int id = 146; id <= TB_TABLE_COUNT; id++) {
    const bool pawns = TbMaterial(tb_desc[id].name).pawns;
    for (int side = 0; side < 2; side++) {
      uint64_t largest = 0;
      bool in_range = true;
      const char* pairs[3][2] = {{"d4", "h8"}, {"d8", "h8"}, {"d1", "h1"}};
      for (int p = pawns ? 1 : 0; p < (pawns ? 3 : 1); p++) {
        bool ok;
        largest = std::max(largest,
                           largest_six_man_index(id, side, sq(pairs[p][0]), sq(pairs[p][1]), &ok));
        in_range &= ok;
      }
      expect_length(id, side, largest, in_range);
    }
  }
}

}  // namespace
