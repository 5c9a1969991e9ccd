/*
 * A 32-bit Mersenne Twister (MT19937) with one global state, plus a 64-bit draw made of two
 * outputs. Seeding fills the state and marks it used up, so the next draw twists it first. The
 * sequence depends on every earlier draw.
 */
#include "core/mersenne.h"

uint32_t mt_state[MT_STATE_WORDS];
// One above the state size means never seeded; equal to it means all words are used.
uint32_t mt_index = MT_STATE_WORDS + 1;

namespace {

constexpr int MT_SHIFT = 397;
constexpr uint32_t MT_MATRIX = 0x9908b0dfu;
constexpr uint32_t MT_UPPER = 0x80000000u;
constexpr uint32_t MT_LOWER = 0x7fffffffu;

void mt_twist() {
  uint32_t* mt = mt_state;
  for (int i = 0; i < MT_STATE_WORDS; i++) {
    uint32_t y = (mt[i] & MT_UPPER) | (mt[(i + 1) % MT_STATE_WORDS] & MT_LOWER);
    // Works in place: later words mix in words already renewed in this pass.
    mt[i] = mt[(i + MT_SHIFT) % MT_STATE_WORDS] ^ (y >> 1) ^ ((y & 1) ? MT_MATRIX : 0u);
  }
  mt_index = 0;
}

}  // namespace

void mt_init_genrand(uint32_t seed) {
  uint32_t* mt = mt_state;
  mt[0] = seed;
  for (int i = 1; i < MT_STATE_WORDS; i++)
    mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + (uint32_t)i;
  mt_index = MT_STATE_WORDS;
}

void mt_init_by_array(const uint32_t* key, int key_length) {
  if (key_length < 1) return;
  const int n = MT_STATE_WORDS;
  uint32_t* mt = mt_state;
  mt_init_genrand(19650218u);
  int i = 1, j = 0;
  // Runs for the longer of state and key, so every key word is used.
  for (int k = n > key_length ? n : key_length; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + (uint32_t)j;
    i++;
    j++;
    if (i >= n) {
      // Word 0 takes the last word because the next step reads mt[i - 1] with i = 1.
      mt[0] = mt[n - 1];
      i = 1;
    }
    if (j >= key_length) j = 0;
  }
  for (int k = n - 1; k; k--) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - (uint32_t)i;
    i++;
    if (i >= n) {
      mt[0] = mt[n - 1];
      i = 1;
    }
  }
  // Guarantees a state that is not all zero.
  mt[0] = 0x80000000u;
  mt_index = (uint32_t)n;
}

uint32_t mt_genrand_int32() {
  if (mt_index >= (uint32_t)MT_STATE_WORDS) {
    if (mt_index == (uint32_t)MT_STATE_WORDS + 1) mt_init_genrand(5489u);
    mt_twist();
  }
  uint32_t y = mt_state[mt_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

uint64_t random_64() {
  // Two statements: the high half is drawn first.
  const uint64_t high = mt_genrand_int32();
  const uint64_t low = mt_genrand_int32();
  return high << 32 | low;
}
