// FEN reader: a rejected text leaves the game state as it was, byte for byte;
// an accepted one gives a position whose move tree to depth 2 keeps every
// invariant and whose evaluation is a bounded multiple of 4.
#include <cstdint>

#include "core/fen.h"
#include "eval/eval.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_engine_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One "position fen" argument: the rest of a command line.
  const std::string text = input_text(data, size, 4095);
  const std::vector<uint8_t> before = game_state_image();
  if (!set_position_from_fen(text.c_str())) {
    const std::vector<uint8_t> after = game_state_image();
    if (after != before)
      fuzz_fail("a rejected FEN changed the game state", first_difference(before, after));
    return 0;
  }
  ST_POSITION pos = current_position;
  checked_perft(&pos, 2);
  int32_t info[4];
  const int32_t score = evaluate(&pos, info, 0, nullptr);
  if (score % 4 != 0) fuzz_fail("evaluation not a multiple of 4", std::to_string(score));
  if (score <= -EVAL_LIMIT || score >= EVAL_LIMIT)
    fuzz_fail("evaluation outside its bound", std::to_string(score));
  return 0;
}
