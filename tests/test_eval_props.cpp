// Properties of the whole evaluation: colour symmetry where it holds, the
// separate weighting of terms, the cache, threads and robustness.
#include <cstring>
#include <thread>

#include "eval_corpus.h"
#include "eval_fixture.h"
#include "platform/platform.h"

namespace {

using evaltest::EvalTest;

int32_t cached_eval(const char* fen, int32_t info[4], uint32_t thread = 0) {
  EXPECT_TRUE(set_position_from_fen(fen)) << fen;
  uint8 flag = 7;
  int32_t r = evaluate(&current_position, info, thread, &flag);
  EXPECT_EQ(flag, 0);
  return r;
}

TEST_F(EvalTest, MirroredPositionsScoreAlike) {
  // Outside the specified asymmetries (king-attack weights per colour, the
  // endgame king value on h2/h7, the distance table in king safety and the
  // square rule, recognition's choice of the stronger side) a position and
  // its colour mirror score alike: no queens, both sides with pieces, more
  // than the recognition material.
  search_params.king_attack_weight[WHITE] = search_params.king_attack_weight[BLACK] = 150;
  const std::vector<std::string> fens = evaltest::random_game_fens(
      "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", 60, 80, 11);
  int compared = 0;
  for (const std::string& fen : fens) {
    ASSERT_TRUE(set_position_from_fen(fen.c_str())) << fen;
    const ST_POSITION& p = current_position;
    const int h2 = 0x17, h7 = 0x67;
    if (p.count[WHITE][QUEEN] || p.count[BLACK][QUEEN]) continue;
    if (p.material[WHITE] + p.material[BLACK] <= 4672) continue;
    if (p.material[WHITE] == 256 * (int)p.count[WHITE][PAWN] ||
        p.material[BLACK] == 256 * (int)p.count[BLACK][PAWN])
      continue;
    bool asym_king = false;
    for (int c = 0; c < 2; c++) asym_king |= p.king_square(c) == h2 || p.king_square(c) == h7;
    if (asym_king) continue;
    const std::string mirror = evaltest::to_fen(p, true);
    const int32_t a = eval(fen.c_str());
    const int32_t b = eval(mirror.c_str());
    EXPECT_EQ(a, b) << fen << "\nmirror " << mirror;
    compared++;
  }
  EXPECT_GT(compared, 1000);
}

TEST_F(EvalTest, SpecifiedAsymmetries) {
  // Per-colour king-attack weights: the same attack scored for white and black.
  // Kh1 attacked (the -106 attack) with M > 6,656: queens and rooks added.
  ST_EVAL_STATE st;
  search_params.king_attack_weight[WHITE] = 128;
  search_params.king_attack_weight[BLACK] = 0;
  const char* fen = "r2rk3/8/8/8/8/6q1/7p/R2Q3K w - - 0 1";
  eval(fen, &st);
  const int32_t mg_a = st.mg;
  search_params.king_attack_weight[WHITE] = 0;
  search_params.king_attack_weight[BLACK] = 128;
  eval(fen, &st);
  ASSERT_LT(st.king_safety[WHITE], 0);
  // White's own king safety counted with weight 128, then black's: the
  // middlegame sum moves by -(white's) - (black's).
  EXPECT_EQ(st.mg - mg_a, -st.king_safety[WHITE] - st.king_safety[BLACK]);

  // The endgame king table is read unmirrored: Kh2 is worth 1, Kh7 4.
  ST_EVAL_STATE w, b;
  eval("8/8/8/8/8/3k4/7K/8 w - - 0 1", &w);
  eval("8/7k/3K4/8/8/8/8/8 b - - 0 1", &b);
  EXPECT_EQ(w.eg - b.eg, 1 - 4);

  // Equal material makes white the stronger side of recognition: bishop and
  // pawn each, Kd6 in front of white's d4 below its sixth rank: white's scale
  // 0. In the colour mirror white is again the stronger side, and its a-pawn
  // meets no such rule.
  // (The revision 12 program has no recognition: 128 each.)
  const char* equal = "5b2/8/p2k4/8/3P4/8/8/2B1K3 w - - 0 1";
  eval(equal, &st);
  EXPECT_EQ(st.draw_scale[WHITE], build::rev12 ? 128 : 0);
  EXPECT_EQ(st.draw_scale[BLACK], 128);
  ASSERT_TRUE(set_position_from_fen(equal));
  eval(evaltest::to_fen(current_position, true).c_str(), &st);
  EXPECT_EQ(st.draw_scale[WHITE], 128);
  EXPECT_EQ(st.draw_scale[BLACK], 128);
}

TEST_F(EvalTest, WeightsApplyToEachTermAndTruncate) {
  // King and pawn e2 against king e8 (worked in test_eval.cpp): eg = 270 +
  // (-20 * structure_end) / 128 + (23 * passed_end) / 128 + 47 + 10, each
  // quotient truncated toward zero on its own.
  struct Case {
    int32_t structure_end, passed_end, eg;
  };
  const Case cases[] = {
      {192, 179, 270 - 30 + 32 + 57}, {0, 0, 270 + 57},
      {6, 6, 270 + 0 + 1 + 57},  // -120 / 128 = 0, 138 / 128 = 1: together 18 / 128 would be 0
      {7, 0, 270 - 1 + 57},      // -140 / 128 truncates to -1, not -2
      {384, 384, 270 - 60 + 69 + 57},
  };
  for (const Case& c : cases) {
    search_params.PAWN_STRUCTURE_END = c.structure_end;
    search_params.PASSED_PAWNS_END = c.passed_end;
    ST_EVAL_STATE st;
    eval("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", &st);
    EXPECT_EQ(st.eg, c.eg) << c.structure_end << " " << c.passed_end;
  }
  // mg = 270 + (-20 * structure_middle) / 128 + (23 * passed_middle) / 128 + 64 + 40.
  search_params.PAWN_STRUCTURE_MIDDLE = 7;
  search_params.PASSED_PAWNS_MIDDLE = 7;
  ST_EVAL_STATE st;
  eval("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", &st);
  EXPECT_EQ(st.mg, 270 - 1 + 1 + 64 + 40);
  // Knight c3: mobility 25, mg (25 * w) / 128 and eg likewise; mg = 874 - 84 + 40
  // (knight 864 and its square 10; 842 with the revision 12 program's 832).
  const int32_t knight = build::rev12 ? 842 : 874;
  search_params.MOBILITY_MIDDLE = 5;  // 125 / 128 = 0
  search_params.MOBILITY_END = 6;     // 150 / 128 = 1
  eval("4k3/8/8/8/8/2N5/8/4K3 w - - 0 1", &st);
  EXPECT_EQ(st.mg, knight - 84 + 40);
  EXPECT_EQ(st.eg, knight + 1 - 84 + 10);
  // Space 240 for white after d4, e4, black to move: mg moves by (240 * w) / 128.
  // The revision 12 program counts the space term with weight 0 whatever SPACE holds.
  const char* space_fen = "rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 2";
  search_params.SPACE = 0;
  eval(space_fen, &st);
  const int32_t base = st.mg;
  search_params.SPACE = 1;
  eval(space_fen, &st);
  EXPECT_EQ(st.mg, base - (build::rev12 ? 0 : 1));  // black to move: -(240 * 1) / 128
  search_params.SPACE = 64;
  eval(space_fen, &st);
  EXPECT_EQ(st.mg, base - (build::rev12 ? 0 : 120));
}

TEST_F(EvalTest, CacheSizes) {
  search_params.STATIC_EVAL_CACHE = 1;
  const struct {
    int32_t mb;
    uint32_t entries;
  } sizes[] = {{1, 65536}, {2, 131072}, {3, 131072}, {8, 524288}, {128, 8388608}};
  for (const auto& s : sizes) {
    search_params.STATIC_EVAL_CACHE_SIZE = s.mb;
    eval_cache_resize();
    EXPECT_EQ(eval_cache_count, s.entries) << s.mb;
  }
  search_params.STATIC_EVAL_CACHE = 0;
  eval_cache_resize();
  EXPECT_EQ(eval_cache_count, 0u);
  EXPECT_EQ(eval_cache, nullptr);
}

// Allocation that refuses anything above a byte limit.
size_t alloc_limit = 0;
void* limited_calloc(size_t count, size_t size) {
  return count * size > alloc_limit ? nullptr : platform_table_alloc(count * size);
}

TEST_F(EvalTest, TablesFallBackWhenMemoryIsShort) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  int32_t info[4];
  const int32_t want = cached_eval(fen, info);
  void* (*saved_cache)(size_t, size_t) = eval_cache_alloc;
  void* (*saved_pawns)(size_t, size_t) = pawn_table_alloc;
  eval_cache_alloc = limited_calloc;
  pawn_table_alloc = limited_calloc;

  // 16 MB asked, 3 MB to be had: the largest power of two that fits, 2 MB.
  // (Start-up made an 8 MB cache ready for the default size.)
  alloc_limit = 3u << 20;
  search_params.STATIC_EVAL_CACHE = 1;
  search_params.STATIC_EVAL_CACHE_SIZE = 16;
  eval_cache_resize();
  EXPECT_EQ(eval_cache_count, 131072u);
  EXPECT_EQ(cached_eval(fen, info), want);
  EXPECT_EQ(cached_eval(fen, info), want);
  // The same size asked again is not retried at every "go".
  eval_cache_resize();
  EXPECT_EQ(eval_cache_count, 131072u);
  // Pawn tables: 3 MiB each asked, 1 MiB to be had: 16,384 entries of 48 bytes.
  alloc_limit = 1u << 20;
  alloc_pawn_tables(2);
  EXPECT_EQ(pawn_table_entries(0), 16384u);
  EXPECT_EQ(pawn_table_entries(1), 16384u);
  EXPECT_EQ(cached_eval(fen, info, 1), want);

  // Nothing to be had: no cache, and the small static pawn tables.
  alloc_limit = 0;
  search_params.STATIC_EVAL_CACHE_SIZE = 1;
  eval_cache_resize();
  EXPECT_EQ(eval_cache_count, 0u);
  alloc_pawn_tables(2);
  EXPECT_GT(pawn_table_entries(0), 0u);
  EXPECT_EQ(cached_eval(fen, info), want);

  // A cache made ready ahead serves the "go" that asks for its size, with
  // nothing to be had at that moment.
  alloc_limit = 1u << 30;
  eval_cache_prepare(true, 4);
  alloc_limit = 0;
  search_params.STATIC_EVAL_CACHE_SIZE = 4;
  eval_cache_resize();
  EXPECT_EQ(eval_cache_count, 262144u);
  EXPECT_EQ(cached_eval(fen, info), want);
  EXPECT_EQ(cached_eval(fen, info), want);

  eval_cache_alloc = saved_cache;
  pawn_table_alloc = saved_pawns;
  eval_cache_free();
  alloc_pawn_tables(1);
}

TEST_F(EvalTest, CacheKeepsScoresUntilReallocated) {
  const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  int32_t info[4];
  const int32_t plain = cached_eval(fen, info);  // cache off: computed
  search_params.STATIC_EVAL_CACHE = 1;
  search_params.STATIC_EVAL_CACHE_SIZE = 1;
  eval_cache_resize();
  EXPECT_EQ(cached_eval(fen, info), plain);  // computed and stored

  // A changed weight does not clear the cache: the stored score comes back.
  search_params.MOBILITY_MIDDLE = 0;
  int32_t info2[4] = {9, 9, 9, 9};
  EXPECT_EQ(cached_eval(fen, info2), plain);
  EXPECT_EQ(std::memcmp(info, info2, sizeof info), 0);
  // Resizing to the same size keeps it.
  eval_cache_resize();
  EXPECT_EQ(cached_eval(fen, info2), plain);
  // A new size reallocates: computed afresh under the new weight.
  search_params.STATIC_EVAL_CACHE_SIZE = 2;
  eval_cache_resize();
  const int32_t fresh = cached_eval(fen, info2);
  EXPECT_NE(fresh, plain);
  // So does switching it off and on.
  search_params.MOBILITY_MIDDLE = 204;
  search_params.STATIC_EVAL_CACHE = 0;
  eval_cache_resize();
  search_params.STATIC_EVAL_CACHE = 1;
  eval_cache_resize();
  EXPECT_EQ(cached_eval(fen, info2), plain);
}

TEST_F(EvalTest, CacheOnAndOffAgree) {
  const std::vector<std::string> fens = evaltest::random_game_fens(
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20, 120, 5);
  std::vector<int32_t> off, off_info;
  for (const std::string& f : fens) {
    int32_t info[4] = {0, 0, 0, 0};
    off.push_back(cached_eval(f.c_str(), info));
    off_info.insert(off_info.end(), info, info + 4);
  }
  search_params.STATIC_EVAL_CACHE = 1;
  search_params.STATIC_EVAL_CACHE_SIZE = 1;
  eval_cache_resize();
  for (int round = 0; round < 2; round++)  // stores, then hits
    for (size_t i = 0; i < fens.size(); i++) {
      int32_t info[4] = {0, 0, 0, 0};
      ASSERT_EQ(cached_eval(fens[i].c_str(), info), off[i]) << fens[i];
      for (int k = 0; k < 4; k++) EXPECT_EQ(info[k], off_info[4 * i + k]) << fens[i];
    }
}

TEST_F(EvalTest, ThreadsShareTheCache) {
  const std::vector<std::string> fens = evaltest::random_game_fens(
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 16, 100, 17);
  std::vector<ST_POSITION> positions;
  for (const std::string& f : fens) {
    ASSERT_TRUE(set_position_from_fen(f.c_str()));
    positions.push_back(current_position);
  }
  std::vector<int32_t> want;
  for (const ST_POSITION& p : positions) {
    int32_t info[4];
    want.push_back(evaluate(&p, info, 0, nullptr));
  }
  alloc_pawn_tables(MAX_THREADS);
  search_params.STATIC_EVAL_CACHE = 1;
  search_params.STATIC_EVAL_CACHE_SIZE = 1;
  eval_cache_resize();
  std::vector<int> mismatches(MAX_THREADS, 0);
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < (uint32_t)MAX_THREADS; t++)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; round++)
        for (size_t i = 0; i < positions.size(); i++) {
          const size_t j = (i * (t + 1) + round) % positions.size();
          int32_t info[4];
          if (evaluate(&positions[j], info, t, nullptr) != want[j]) mismatches[t]++;
        }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < MAX_THREADS; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(EvalTest, RandomPositionsStayUnchanged) {
  std::vector<std::string> fens = evaltest::random_placement_fens(4000, 23);
  const std::vector<std::string> games = evaltest::random_game_fens(
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 30, 300, 29);
  fens.insert(fens.end(), games.begin(), games.end());
  search_params.STATIC_EVAL_CACHE = 1;
  search_params.STATIC_EVAL_CACHE_SIZE = 1;
  eval_cache_resize();
  for (const std::string& f : fens) {
    ASSERT_TRUE(set_position_from_fen(f.c_str())) << f;
    // A byte copy: the record's copy constructor would re-aim its pointers.
    static unsigned char before[sizeof(ST_POSITION)];
    std::memcpy(before, &current_position, sizeof before);
    int32_t info[4];
    const int32_t r = evaluate(&current_position, info, 0, nullptr);
    ASSERT_EQ(r % 4, 0) << f;
    ASSERT_LE(r, INT16_MAX) << f;
    ASSERT_GE(r, INT16_MIN) << f;
    ASSERT_EQ(std::memcmp(before, &current_position, sizeof before), 0) << f;
  }
}

TEST_F(EvalTest, LopsidedMaterialStaysBelowMateScores) {
  // Promoted pieces on either side; the side ahead by about a hundred pawns
  // gets the bound itself, never a number the search could read as a mate.
  const struct {
    const char* fen;
    int32_t expected;  // 0: only inside the bound
  } cases[] = {
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", EVAL_LIMIT - 4},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 b - - 0 1", -(EVAL_LIMIT - 4)},
      {"Kbnn1kb1/PP1q4/q4q2/2q4q/4q3/1q4q1/3q4/r6r b - - 0 1", EVAL_LIMIT - 4},
      {"Kbnn1kb1/PP1q4/q4q2/2q4q/4q3/1q4q1/3q4/r6r w - - 0 1", -(EVAL_LIMIT - 4)},
      {"K7/8/8/8/8/8/1qqqqqqq/qqqqqqk1 w - - 0 1", -(EVAL_LIMIT - 4)},
      {"QQQQQQK1/1QQQQQQQ/8/8/8/8/8/7k b - - 0 1", -(EVAL_LIMIT - 4)},
      {"rrrrrrk1/bbnnbnnq/8/8/8/8/NNBBNNBR/QQRRRRK1 w - - 0 1", 0},
      {"qqqqqqk1/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQQQK1 b - - 0 1", 0},
  };
  for (const auto& c : cases) {
    const int32_t r = eval(c.fen);
    EXPECT_LT(r, EVAL_LIMIT) << c.fen;
    EXPECT_GT(r, -EVAL_LIMIT) << c.fen;
    EXPECT_EQ(r % 4, 0) << c.fen;
    if (c.expected) {
      EXPECT_EQ(r, c.expected) << c.fen;
    }
  }
}

TEST_F(EvalTest, ExtremeWeightsSaturate) {
  // Weights reach the evaluation from options that take any number. A huge
  // mobility weight drives the score to the bound of the side with the more
  // mobile pieces, whatever the product's size, in both directions; every
  // other weight at its extremes still gives a bounded multiple of 4.
  const char* mobile_white = "rnbqkbnr/pppppppp/8/8/2B1P3/5N2/PPPPQPPP/RNB2RK1 w kq - 0 1";
  for (int32_t w : {INT32_MAX, INT32_MIN}) {
    search_params.MOBILITY_MIDDLE = w;
    const int32_t expected = w > 0 ? EVAL_LIMIT - 4 : -(EVAL_LIMIT - 4);
    EXPECT_EQ(eval(mobile_white), expected) << w;
  }
  int32_t ST_SEARCH_PARAMS::*const weights[] = {
      &ST_SEARCH_PARAMS::PASSED_PAWNS_MIDDLE,
      &ST_SEARCH_PARAMS::PASSED_PAWNS_END,
      &ST_SEARCH_PARAMS::PAWN_STRUCTURE_MIDDLE,
      &ST_SEARCH_PARAMS::PAWN_STRUCTURE_END,
      &ST_SEARCH_PARAMS::MOBILITY_MIDDLE,
      &ST_SEARCH_PARAMS::MOBILITY_END,
      &ST_SEARCH_PARAMS::SPACE,
      &ST_SEARCH_PARAMS::DEVELOPMENT,
  };
  const char* fens[] = {
      mobile_white,
      "r2rk3/8/8/8/8/6q1/7p/R2Q3K w - - 0 1",   // an attacked king
      "6k1/5ppp/8/1P6/8/8/5PPP/6K1 b - - 0 1",  // a passed pawn, middlegame blend
      "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1",
      "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
  };
  for (int32_t w : {INT32_MAX, INT32_MIN, -(1 << 24), 1 << 24}) {
    evaltest::default_weights();
    for (auto field : weights) search_params.*field = w;
    search_params.king_attack_weight[WHITE] = search_params.king_attack_weight[BLACK] = w;
    for (const char* fen : fens) {
      const int32_t r = eval(fen);
      EXPECT_LT(r, EVAL_LIMIT) << fen << " " << w;
      EXPECT_GT(r, -EVAL_LIMIT) << fen << " " << w;
      EXPECT_EQ(r % 4, 0) << fen << " " << w;
    }
  }
}

}  // namespace
