// Hash keys: the fill of either generator, keys from scratch and after moves,
// and the MT19937 draws.
//
// The 64-bit constants below come from data/make_keys.py, written from the
// generators' descriptions alone (JSF64 from its preset state; the revision 12
// program's MT19937 seeded by array with 291, 564, 837, 1110, two 32-bit draws
// a key, high half first; 976 draws in the fill order), XOR-ing the keys of
// every piece by 64-square number, the en-passant key, the castling key and,
// for black to move, the side key.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/fen.h"
#include "core/keys.h"
#include "core/mersenne.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/pst.h"
#include "uci/engine_init.h"

namespace {

struct Keys : ::testing::Test {
  static void SetUpTestSuite() { init_static_tables(); }
  // Plays coordinate moves on current_position.
  static void play(std::initializer_list<const char*> moves) {
    for (const char* t : moves) {
      T_MOVE m = parse_move_text(t);
      ASSERT_NE(m, 0u) << t;
      ST_UNDO undo;
      make_move(&current_position, m, &undo);
    }
  }
};

// Per-build expected values: JSF64 keys, or the revision 12 program's
// Mersenne Twister keys.
template <class T>
T per_build(T jsf, T mersenne) {
  return build::mersenne_keys ? mersenne : jsf;
}

TEST_F(Keys, DrawOrderOfTheFill) {
  // first draw: white pawn on a1; draw 976: the side key. A miscount (rows 7
  // and 8 skipped, ep_keys[0] drawn) moves every later key.
  EXPECT_EQ(zobrist_piece[0][0], per_build(0x00001a3372c3efe4ull, 0x3fa2362338fa935full));
  EXPECT_EQ(zobrist_piece[0][1], per_build(0x51100e58fdf73717ull, 0x1c72dc38f4cf2f5full));
  EXPECT_EQ(ep_keys[1], per_build(0x00acc385c8a51a78ull, 0xbfe996daa660fc0bull));
  EXPECT_EQ(castle_keys[0], per_build(0xedec504c3305b626ull, 0xd1a2584c3386583cull));
  EXPECT_EQ(side_key, per_build(0x5a1047041d26f18dull, 0xd9bdd3fc20a3d08bull));
  EXPECT_EQ(ep_keys[0], 0u);
  if (!build::mersenne_keys) {
    // The state is stored back after the last draw.
    EXPECT_EQ(jsf_a, 0xeea1e529b5568185ull);
    EXPECT_EQ(jsf_b, 0x1ce6296e8fa6b0bdull);
    EXPECT_EQ(jsf_c, 0x60205304c2e4989aull);
    EXPECT_EQ(jsf_d, 0x5a1047041d26f18dull);
  }
  // All 976 drawn keys differ.
  std::set<uint64_t> drawn(&zobrist_piece[0][0], &zobrist_piece[0][0] + 14 * 64);
  drawn.insert(ep_keys + 1, ep_keys + 64);
  drawn.insert(castle_keys, castle_keys + 16);
  drawn.insert(side_key);
  EXPECT_EQ(drawn.size(), 976u);
}

TEST_F(Keys, KeysOfKnownPositions) {
  struct Case {
    const char* fen;
    uint64_t key, pawn_key;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       per_build(0x9e39f9a66dc58033ull, 0x81e5c0b68be0c6deull),
       per_build(0xe3073d270f8932a0ull, 0x1e933eab5ac72deeull)},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       per_build(0xf8265ffb2c516106ull, 0x1da9d0e36a0cfe98ull),
       per_build(0xdf08dc7e533b2218ull, 0x5b62fd029b88c523ull)},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", per_build(0x6881d3c86eba5c3bull, 0xf1d94767e3b267f2ull), 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_position_from_fen(c.fen));
    EXPECT_EQ(current_position.key, c.key) << c.fen;
    EXPECT_EQ(current_position.pawn_key, c.pawn_key) << c.fen;
  }
}

TEST_F(Keys, IncrementalKeysMatchTheSameKeysFromScratch) {
  // 1. e4 from the start: no black pawn beside e4, so no en-passant part.
  ASSERT_TRUE(set_position_from_fen(START_FEN));
  play({"e2e4"});
  EXPECT_EQ(current_position.ep_square, 0u);
  EXPECT_EQ(current_position.key, per_build(0xf8265ffb2c516106ull, 0x1da9d0e36a0cfe98ull));
  EXPECT_EQ(current_position.pawn_key, per_build(0xdf08dc7e533b2218ull, 0x5b62fd029b88c523ull));

  // With a black pawn on d4 the double step sets e3 and its key.
  ASSERT_TRUE(set_position_from_fen("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  play({"e2e4"});
  EXPECT_EQ(current_position.ep_square, (uint32_t)make_square(4, 2));
  EXPECT_EQ(current_position.key, per_build(0xbbdcd24b24aa0b75ull, 0xc3979f6d4a7e5d9eull));
  EXPECT_EQ(current_position.pawn_key, per_build(0x92ca78900fcec755ull, 0xcfd3a2a027d5552aull));
}

TEST_F(Keys, TranspositionsMeetOnOneKey) {
  ASSERT_TRUE(set_position_from_fen(START_FEN));
  const uint64_t start = current_position.key, start_pawns = current_position.pawn_key;
  play({"g1f3", "g8f6", "f3g1", "f6g8"});
  EXPECT_EQ(current_position.key, start);
  EXPECT_EQ(current_position.pawn_key, start_pawns);
  EXPECT_EQ(current_position.key_history[0], start);

  // King moves there and back lose every right: the key is that of the FEN without rights.
  ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  play({"e1f1", "e8f8", "f1e1", "f8e8"});
  const uint64_t via_kings = current_position.key;
  ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"));
  EXPECT_EQ(current_position.key, via_kings);
}

TEST_F(Keys, SideCastlingAndEnPassantParts) {
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  const uint64_t white = current_position.key;
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
  EXPECT_EQ(white ^ current_position.key, side_key);

  ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  const uint64_t all_rights = current_position.key;
  ASSERT_TRUE(set_position_from_fen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"));
  EXPECT_EQ(all_rights ^ current_position.key, castle_keys[0] ^ castle_keys[15]);

  // A position without an en-passant square holds no en-passant part.
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  const uint64_t with_ep = current_position.key;
  ASSERT_TRUE(set_position_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(with_ep ^ current_position.key, ep_keys[square_64(make_square(3, 5))]);
}

// The state is shared with the rest of the test program: each test leaves it
// as start-up leaves it (seeded, then 976 keys drawn in the revision 12 program).
struct MersenneTwister : ::testing::Test {
  void SetUp() override {
    std::copy(mt_state, mt_state + MT_STATE_WORDS, saved);
    saved_index = mt_index;
  }
  void TearDown() override {
    std::copy(saved, saved + MT_STATE_WORDS, mt_state);
    mt_index = saved_index;
  }
  uint32_t saved[MT_STATE_WORDS];
  uint32_t saved_index;
};

TEST_F(MersenneTwister, ReferenceOutputs) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  mt_init_by_array(key, 4);
  EXPECT_EQ(mt_index, 624u);
  EXPECT_EQ(mt_state[0], 0x80000000u);
  const uint32_t published[10] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                  3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
  for (uint32_t want : published) EXPECT_EQ(mt_genrand_int32(), want);

  // Never seeded: the state of seed 5489 first.
  mt_index = MT_STATE_WORDS + 1;
  EXPECT_EQ(mt_genrand_int32(), 3499211612u);
  mt_init_genrand(5489);
  EXPECT_EQ(mt_genrand_int32(), 3499211612u);
}

TEST_F(MersenneTwister, Random64IsTwoDrawsHighHalfFirst) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  mt_init_by_array(key, 4);
  EXPECT_EQ(random_64(), 1067595299ull << 32 | 955945823ull);
  EXPECT_EQ(random_64(), 477289528ull << 32 | 4107218783ull);
}

}  // namespace
