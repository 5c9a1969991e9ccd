// The one index routine behind every table side, instantiated per (table, side)
// from its rule so that every loop below unrolls at compile time into
// straight-line code: frame, king pair, ranked part, free digits, composition.
#pragma once
#include <cstdint>
#include <utility>

#include "tablebase/tb_index.h"
#include "tablebase/tb_index_functions.h"
#include "tablebase/tb_index_rule.h"

namespace tb_generic_detail {

template <class F, std::size_t... I>
inline void unroll(F&& f, std::index_sequence<I...>) {
  (f(std::integral_constant<int, (int)I>{}), ...);
}
// Calls f(integral_constant<int, i>) for i = 0..N-1, each call in line.
template <int N, class F>
inline void unroll(F&& f) {
  unroll(f, std::make_index_sequence<N>{});
}

// Sorts two or three squares ascending with compare-and-swap steps.
template <int N>
inline void sort_squares(uint32_t* s) {
  auto cas = [](uint32_t& a, uint32_t& b) {
    uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
    a = lo;
    b = hi;
  };
  if constexpr (N >= 2) cas(s[0], s[1]);
  if constexpr (N == 3) {
    cas(s[1], s[2]);
    cas(s[0], s[1]);
  }
}

// Combined number of N like men from their sorted numbers.
template <int N>
inline tb_index_t combine(const uint32_t* n) {
  if constexpr (N == 1) return n[0];
  if constexpr (N == 2) return (tb_index_t)tb_comb2(n[1]) + n[0];
  if constexpr (N == 3) return (tb_index_t)(tb_comb3(n[2]) + tb_comb2(n[1]) + n[0]);
}

constexpr uint64_t group_range(uint64_t one, int count) {
  return count == 1 ? one : count == 2 ? tb_comb2(one) : tb_comb3(one);
}

// Compile-time layout of the placed men: both kings, the ranked men, then the
// free groups in placement order.
constexpr int placed_start(const tb_index_rule& r, int g) {
  int n = 2 + r.ranked_men;
  for (int p = 0; p < r.free_groups && r.place[p] != g; p++) n += r.free[r.place[p]].count;
  return n;
}
constexpr int ranked_start(const tb_index_rule& r, int g) {
  int n = 2;
  for (int i = 0; i < g; i++) n += r.ranked[i].count;
  return n;
}
constexpr int ranked_pawn_group(const tb_index_rule& r) {
  for (int g = 0; g < r.ranked_groups; g++)
    if (r.ranked[g].type == 1) return g;
  return -1;
}
constexpr int ranked_pawns(const tb_index_rule& r) {
  return ranked_pawn_group(r) < 0 ? 0 : r.ranked[ranked_pawn_group(r)].count;
}
// The range of one man of a free group.
constexpr uint64_t free_range_one(const tb_index_rule& r, int g) {
  return r.free[g].type == 1 ? 48 - ranked_pawns(r) : 64 - placed_start(r, g);
}
constexpr uint64_t free_multiplier(const tb_index_rule& r) {
  uint64_t m = 1;
  for (int g = 0; g < r.free_groups; g++) m *= group_range(free_range_one(r, g), r.free[g].count);
  return m;
}

}  // namespace tb_generic_detail

template <int FULL_ID, int SIDE>
struct tb_index_of {
  static constexpr tb_index_rule rule = tb_rule_of(FULL_ID, SIDE);

  static tb_index_t index(const uint32_t* first, const uint32_t* second, uint32_t ep_square,
                          int32_t invert) {
    using namespace tb_generic_detail;
    constexpr const tb_index_rule& R = rule;
    if constexpr (R.wrapper) {
      return tb_index_of<FULL_ID, 0>::index(second, first, ep_square, 1 - invert);
    } else {
      const uint32_t* const men[2] = {first, second};
      const uint32_t k_raw = men[R.mover][TB_SLOT_KING];
      const uint32_t o_raw = men[R.mover ^ 1][TB_SLOT_KING];

      // Frame: the ranked men's frame, and the free men's, which differs from
      // it by `to_free` (56 when the ranked frame is flipped once more).
      uint32_t m, to_free = 0;
      bool t = false;
      if constexpr (R.pawns) {
        m = file_mirror[k_raw] ^ invert_flip[invert];
        if constexpr (R.flip_ranked) {
          m ^= 56;
          to_free = 56;
        }
      } else {
        m = quadrant_mirror[k_raw];
        const uint32_t k = k_raw ^ m, o = o_raw ^ m;
        t = !(in_triangle[k] && (file_ge_rank[o] || off_diagonal[k]));
      }
      auto frame = [&](uint32_t s) {
        s ^= m;
        if constexpr (!R.pawns) s = t ? transpose[s] : s;
        return s;
      };

      // placed[]: kings, ranked men, free men (free frame), see placed_start.
      uint32_t placed[2 + 3 + 3 + 3];
      const uint32_t K = frame(k_raw), O = frame(o_raw);
      placed[0] = K ^ to_free;
      placed[1] = O ^ to_free;
      const int kk = R.pawns ? kk_index_pawns[K][O] : kk_index_nopawns[K][O];
      constexpr int variant = R.pawns ? TB_KK_PAWNS : TB_KK_NOPAWNS;

      tb_index_t index;
      if constexpr (R.ranked_men == 0) {
        index = (tb_index_t)kk;
      } else {
        tb_index_t local = 0;
        unroll<R.ranked_groups>([&](auto gi) {
          constexpr tb_men_group g = R.ranked[gi];
          constexpr int start = ranked_start(R, gi);
          const uint8_t* rank = square_rank[g.cls][O];
          const uint32_t k_allowed = rank[K] != 255;
          uint32_t s[3], n[3];
          unroll<g.count>([&](auto i) {
            s[i] = frame(men[g.colour][tb_first_slot(g.type) + i]);
            placed[start + i] = s[i] ^ to_free;
          });
          sort_squares<g.count>(s);
          unroll<g.count>([&](auto i) { n[i] = rank[s[i]] - (k_allowed & (s[i] > K)); });
          const tb_index_t digit = combine<g.count>(n);
          if constexpr (gi == 0) {
            local = digit;
          } else {
            const uint32_t one = square_count[g.cls][O] - k_allowed;
            local = local * (tb_index_t)group_range(one, g.count) + digit;
          }
        });
        const uint32_t* offsets;
        if constexpr (R.ranked_men == 1)
          offsets = kk_offset_1[variant][R.offset_slot];
        else if constexpr (R.ranked_men == 2)
          offsets = kk_offset_2[variant][R.offset_slot];
        else
          offsets = kk_offset_3[variant][R.offset_slot];
        index = (tb_index_t)offsets[kk] + local;
      }

      // Free digits, numbered in placement order against the men placed
      // before them, composed in digit order.
      tb_index_t digits[3];
      unroll<R.free_groups>([&](auto pi) {
        constexpr int gi = R.place[pi];
        constexpr tb_men_group g = R.free[gi];
        constexpr int start = placed_start(R, gi);
        uint32_t s[3], n[3];
        unroll<g.count>([&](auto i) {
          s[i] = frame(men[g.colour][tb_first_slot(g.type) + i]) ^ to_free;
          placed[start + i] = s[i];
        });
        sort_squares<g.count>(s);
        if constexpr (g.type == 1) {
          // Against the other pawns: the ranked ones.
          constexpr int pg = ranked_pawn_group(R);
          unroll<g.count>([&](auto i) {
            uint32_t below = 0;
            if constexpr (pg >= 0) {
              constexpr int ps = ranked_start(R, pg);
              unroll<R.ranked[pg].count>([&](auto j) { below += placed[ps + j] < s[i]; });
            }
            n[i] = s[i] - 8 - below;
          });
        } else {
          unroll<g.count>([&](auto i) {
            uint32_t below = 0;
            unroll<start>([&](auto j) { below += placed[j] < s[i]; });
            n[i] = s[i] - below;
          });
        }
        digits[gi] = combine<g.count>(n);
      });
      unroll<R.free_groups>([&](auto gi) {
        constexpr tb_index_t range =
            (tb_index_t)group_range(free_range_one(R, gi), R.free[gi].count);
        index = index * range + digits[gi];
      });
      return index;
    }
  }
};

// Instantiates the index functions of the tables of this build whose full-list
// ids lie in LO..HI and stores them by this build's id.
// The ids are walked in chunks: one fold over all 440 would pass the
// nesting limit some compilers set on fold expressions (256 in clang).
template <int LO, int HI>
void tb_store_index_functions(T_TB_INDEX_FN (*fns)[2]) {
  constexpr int chunk = 64;
  tb_generic_detail::unroll<(TB_TABLE_COUNT + chunk - 1) / chunk>([&](auto c) {
    tb_generic_detail::unroll<chunk>([&](auto i) {
      constexpr int id = c * chunk + i + 1;
      if constexpr (id <= TB_TABLE_COUNT) {
        constexpr int full = tb_full_id(id);
        if constexpr (LO <= full && full <= HI) {
          fns[id][0] = &tb_index_of<full, 0>::index;
          fns[id][1] = &tb_index_of<full, 1>::index;
        }
      }
    });
  });
}
