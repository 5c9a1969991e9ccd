/*
 * Fills the random tables behind the position hash and computes full and pawn-only keys by walking
 * the piece lists. init_zobrist must run before any key is computed. make_move updates the same
 * keys step by step, so its XOR terms must agree with those used here.
 */
#include "core/keys.h"

#include "build_config.h"
#include "core/mersenne.h"

uint64_t zobrist_piece[14][64];
uint64_t ep_keys[64];
uint64_t castle_keys[16];
uint64_t side_key;

// JSF64 state, preset; left where the key fill stopped.
uint64_t jsf_a = 0xf1ea5eed;
uint64_t jsf_b = 0xd4e12c77;
uint64_t jsf_c = 0xd4e12c77;
uint64_t jsf_d = 0xd4e12c77;

namespace {

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
inline uint64_t rotr(uint64_t x, int k) { return (x >> k) | (x << (64 - k)); }

struct Jsf64 {
  uint64_t a, b, c, d;
  uint64_t next() {
    // The order matters: e keeps the old a and b, and each following step reads words not yet
    // overwritten, except d, which takes the new a.
    uint64_t e = a - rotl(b, 7);
    a = b ^ rotl(c, 13);
    b = c + rotr(d, 27);
    c = d + e;
    d = e + a;
    return d;
  }
};

// The one draw order of every build: 976 draws, ep_keys[0] not drawn.
template <class Draw>
void fill_key_tables(Draw draw) {
  for (int code = 0; code < 14; code++)
    for (int n = 0; n < 64; n++) zobrist_piece[code][n] = draw();
  // A zero entry lets callers XOR the en-passant key without testing whether there is a square.
  ep_keys[0] = 0;
  for (int n = 1; n < 64; n++) ep_keys[n] = draw();
  for (int n = 0; n < 16; n++) castle_keys[n] = draw();
  side_key = draw();
}

uint64_t chain_key(const ST_POSITION* pos, int first_head, bool pawns_only) {
  uint64_t k = 0;
  for (int sq = pos->link[first_head][1]; sq != PIECE_LIST_END; sq = pos->link[sq][1]) {
    if (sq >= 120) continue;  // a list head
    int code = pos->board[sq];
    // A walk from the pawn head may run on into other lists, hence the type test.
    if (!pawns_only || piece_type(code) == PAWN) k ^= zkey(code, sq);
  }
  return k;
}

}  // namespace

void init_zobrist() {
  if (build::mersenne_keys) {
    fill_key_tables(random_64);
    return;
  }
  Jsf64 g{jsf_a, jsf_b, jsf_c, jsf_d};
  fill_key_tables([&g] { return g.next(); });
  // The advanced state is stored back, so a second call would continue the sequence and produce
  // different keys.
  jsf_a = g.a;
  jsf_b = g.b;
  jsf_c = g.c;
  jsf_d = g.d;
}

uint64_t position_key(const ST_POSITION* pos) {
  uint64_t k = chain_key(pos, list_head(W_KING), false) ^ chain_key(pos, list_head(B_KING), false);
  k ^= ep_keys[square_64((int)pos->ep_square)];
  k ^= castle_keys[pos->castle_lost & 15];
  // The side key is present only with Black to move, which is why make_move toggles it every time.
  if (pos->side == BLACK) k ^= side_key;
  return k;
}

uint64_t position_pawn_key(const ST_POSITION* pos) {
  return chain_key(pos, list_head(W_PAWN), true) ^ chain_key(pos, list_head(B_PAWN), true);
}

uint64_t compute_key() { return position_key(&current_position); }
uint64_t compute_pawn_key() { return position_pawn_key(&current_position); }
