// Hash keys: the JSF64 fill, keys from scratch and after moves, MT19937 seeding.
//
// The 64-bit constants below were computed by a separate script written from
// the generator's description (JSF64: e = a - rotl(b,7); a = b ^ rotl(c,13);
// b = c + rotr(d,27); c = d + e; d = e + a; result d; preset a = 0xf1ea5eed,
// b = c = d = 0xd4e12c77; 896 piece keys, 63 en-passant keys, 16 castling keys,
// the side key), XOR-ing the keys of every piece by 64-square number, the
// en-passant key, the castling key and, for black to move, the side key.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/keys.h"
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

TEST_F(Keys, DrawOrderOfTheFill) {
  EXPECT_EQ(zobrist_piece[0][0], 0x00001a3372c3efe4ull);  // first draw: white pawn on a1
  EXPECT_EQ(zobrist_piece[0][1], 0x51100e58fdf73717ull);
  EXPECT_EQ(side_key, 0x5a1047041d26f18dull);  // draw 976
  EXPECT_EQ(ep_keys[0], 0u);
  // The state is stored back after the last draw.
  EXPECT_EQ(jsf_a, 0xeea1e529b5568185ull);
  EXPECT_EQ(jsf_b, 0x1ce6296e8fa6b0bdull);
  EXPECT_EQ(jsf_c, 0x60205304c2e4989aull);
  EXPECT_EQ(jsf_d, 0x5a1047041d26f18dull);
  EXPECT_NE(castle_keys[0], castle_keys[15]);
  EXPECT_NE(castle_keys[0], 0u);
}

TEST_F(Keys, KeysOfKnownPositions) {
  struct Case {
    const char* fen;
    uint64_t key, pawn_key;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x9e39f9a66dc58033ull,
       0xe3073d270f8932a0ull},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0xf8265ffb2c516106ull,
       0xdf08dc7e533b2218ull},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0x6881d3c86eba5c3bull, 0},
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
  EXPECT_EQ(current_position.key, 0xf8265ffb2c516106ull);
  EXPECT_EQ(current_position.pawn_key, 0xdf08dc7e533b2218ull);

  // With a black pawn on d4 the double step sets e3 and its key.
  ASSERT_TRUE(set_position_from_fen("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  play({"e2e4"});
  EXPECT_EQ(current_position.ep_square, (uint32_t)make_square(4, 2));
  EXPECT_EQ(current_position.key, 0xbbdcd24b24aa0b75ull);
  EXPECT_EQ(current_position.pawn_key, 0x92ca78900fcec755ull);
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

// Reference MT19937 draw over the engine's state (twist and tempering of the
// reference generator), so the seeding can be checked against its published output.
uint32_t reference_draw() {
  constexpr int N = MT_STATE_WORDS, M = 397;
  uint32_t* mt = mt_state;
  if (mt_index >= (uint32_t)N) {
    for (int i = 0; i < N; i++) {
      uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % N] & 0x7fffffffu);
      mt[i] = mt[(i + M) % N] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
    }
    mt_index = 0;
  }
  uint32_t y = mt[mt_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

TEST(MersenneTwister, SeedingGivesTheReferenceOutput) {
  const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
  mt_init_by_array(key, 4);
  EXPECT_EQ(mt_index, 624u);
  EXPECT_EQ(mt_state[0], 0x80000000u);
  const uint32_t published[10] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                  3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
  for (uint32_t want : published) EXPECT_EQ(reference_draw(), want);
  // Leave the state as start-up leaves it.
  const uint32_t engine_key[4] = {291, 564, 837, 1110};
  mt_init_by_array(engine_key, 4);
}

}  // namespace
