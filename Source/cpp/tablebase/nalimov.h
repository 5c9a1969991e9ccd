// Nalimov endgame tablebases: the set-up at every "go" and the probe.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/position.h"

class cNalimov {
 public:
  cNalimov();
  virtual ~cNalimov();
  // Rebuilds the registry and the block cache: the directories (none keeps
  // the last ones given) and the cache size in MB. Returns the largest men
  // count of the tables found; 0 turns the tablebases off.
  int init(const char* paths, int cache_mb);
  // True when a table answered; the score (search units, from the side to
  // move) goes to *score.
  bool probe(const ST_POSITION* pos, int ply, int* score);
#if defined(ZEMBA_REV12_EXTRAS)
  // probes and hits := 0, as every search does at its start.
  void reset_counters();
#endif

  // Statistics, counted by every search thread without a lock.
  std::atomic<uint64_t> probes{0};  // probes that passed the men count
  std::atomic<uint64_t> hits{0};    // probes that gave a score
  int max_men = 0;

 private:
  uint8_t* cache = nullptr;
  std::string path;
  bool has_path = false;
};
extern cNalimov nalimov;

// True when a table value can be turned into a score: not the "no value"
// mark, and no mate longer than any table holds (only a damaged 16-bit file
// stores one, and its score would fall outside the search's bounds).
inline bool tb_value_has_score(int32_t v) {
  if (v > 0) return v < 32767 && 32767 - v <= LONGEST_TABLE_MATE;
  if (v < 0) return v >= -32766 && v + 32766 <= LONGEST_TABLE_MATE;
  return true;
}

// The search score of a table value at a ply: a win one point below a mate
// found over the board at the same ply, a loss exactly as the search scores it.
inline int tb_score_from_value(int32_t v, int ply) {
  if (v > 0) return 2 * v - 35534 - ply;
  if (v < 0) return 2 * v + 35532 + ply;
  return 0;
}
