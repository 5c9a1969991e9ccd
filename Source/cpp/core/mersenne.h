// MT19937, the reference 32-bit Mersenne Twister. Every program seeds it at
// start-up; only the revision 12 program draws from it (its key tables and
// its weighted book choice), all on the thread that reads the commands.
#pragma once
#include <cstdint>

// 624 words and the index of the next word to hand out (625 until seeded).
constexpr int MT_STATE_WORDS = 624;
extern uint32_t mt_state[MT_STATE_WORDS];
extern uint32_t mt_index;

void mt_init_genrand(uint32_t seed);
void mt_init_by_array(const uint32_t* key, int key_length = 4);
// A never seeded state is first seeded as mt_init_genrand(5489) seeds it.
uint32_t mt_genrand_int32();
// Two draws, the first the high half.
uint64_t random_64();
