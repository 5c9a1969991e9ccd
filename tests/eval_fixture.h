// Shared set-up of the evaluation tests: the start-up tables, the default
// weights and a helper that evaluates a FEN without the cache.
#pragma once
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/keys.h"
#include "core/position.h"
#include "core/pst.h"
#include "eval/eval.h"
#include "eval/eval_terms.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"
#include "eval/search_params.h"
#include "test_support.h"

namespace evaltest {

inline void init_tables() { ensure_engine_init(); }

// The option defaults as "go" converts them (value * 128 / 100), with the
// side to move at "go" taking COWARDICE and the other AGGRESSIVENESS.
inline void default_weights(int side_at_go = WHITE) {
  search_params = ST_SEARCH_PARAMS{};
  search_params.king_attack_weight[side_at_go] = 128;      // COWARDICE 100
  search_params.king_attack_weight[side_at_go ^ 1] = 166;  // AGGRESSIVENESS 130
  search_params.PASSED_PAWNS_MIDDLE = 128;                 // 100
  search_params.PASSED_PAWNS_END = 179;                    // 140
  search_params.PAWN_STRUCTURE_MIDDLE = 192;               // 150
  search_params.PAWN_STRUCTURE_END = 192;                  // 150
  search_params.MOBILITY_MIDDLE = 204;                     // 160
  search_params.MOBILITY_END = 192;                        // 150
  search_params.DEVELOPMENT = 166;                         // 130
  search_params.SPACE = 128;                               // 100
  search_params.STATIC_EVAL_CACHE = 0;
  search_params.STATIC_EVAL_CACHE_SIZE = 8;
}

struct EvalTest : ::testing::Test {
  static void SetUpTestSuite() { init_tables(); }
  void SetUp() override {
    default_weights();
    alloc_pawn_tables(1);
  }
  void TearDown() override { eval_cache_free(); }

  // Sets up the FEN in current_position and evaluates it without the cache.
  // The pawn table starts empty, so every formation is computed afresh.
  int32_t eval(const char* fen, ST_EVAL_STATE* st = nullptr) {
    EXPECT_TRUE(set_position_from_fen(fen)) << fen;
    alloc_pawn_tables(1);
    ST_EVAL_STATE local;
    int32_t info[4] = {0, 0, 0, 0};
    return evaluate_uncached(&current_position, info, 0, st ? st : &local);
  }
};

inline int sq(const char* s) { return make_square(s[0] - 'a', s[1] - '1'); }

}  // namespace evaltest
