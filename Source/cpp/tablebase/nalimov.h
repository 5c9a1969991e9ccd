// Nalimov endgame tablebases.
#pragma once
#include <atomic>

#include "core/position.h"

class cNalimov {
 public:
  cNalimov();
  virtual ~cNalimov();
  // Rebuilds the registry and the block cache from the two options.
  void init(const char* paths, int cache_mb);
  // True when a table answered; the score (search units) goes to *score.
  bool probe(const ST_POSITION* pos, int ply, int* score);
  int max_men = 0;
  // Probes that answered since the search began (the "tbhits" figure).
  std::atomic<uint64_t> hits{0};
};
extern cNalimov nalimov;
