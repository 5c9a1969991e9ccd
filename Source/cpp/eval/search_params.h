// The parameter block read by evaluation, ordering and search. Written only by
// apply_options at the start of every "go", before any helper thread runs; all
// zero until the first "go". It lives with the evaluation, the lowest layer
// that reads it.
#pragma once
#include <cstdint>

// Weights are stored as percent * 128 / 100 (applied as v * w / 128); depth
// fields in depth units (value * ONE_PLY); extensions already in depth units;
// the null-move reductions, MINIMUM_TREE_SPLIT_DEPTH and
// CHECKS_IN_QUIESCENCE_SEARCH in whole plies. Booleans are 0 or 1.
struct ST_SEARCH_PARAMS {
  int32_t king_attack_weight[2];  // [side to move at "go"] COWARDICE, [other] AGGRESSIVENESS
  int32_t PASSED_PAWNS_MIDDLE;
  int32_t PASSED_PAWNS_END;
  int32_t PAWN_STRUCTURE_MIDDLE;
  int32_t PAWN_STRUCTURE_END;
  int32_t MOBILITY_MIDDLE;
  int32_t MOBILITY_END;
  int32_t SPACE;
  int32_t DEVELOPMENT;
  int32_t OwnBook;
  int32_t STATIC_EVAL_CACHE;
  int32_t STATIC_EVAL_CACHE_SIZE;  // megabytes
  int32_t THREAT_DEPTH;
  int32_t NULLMOVE;
  int32_t STATIC_PRUNING_DEPTH;
  int32_t LATE_MOVE_REDUCTION;  // 0 all, 1 non-PV only, 2 off
  int32_t REDUCE_ON;            // bit 0 knowledge rules, bit 1 history rules
  int32_t FUTILITY_PRUNING;     // 0 all, 1 non-PV only, 2 off
  int32_t FUTILITY_MARGIN0;
  int32_t FUTILITY_MARGIN1;
  int32_t FUTILITY_MARGIN2;
  int32_t CHECK_EXTENSION;
  int32_t REPLAY_TO_CHECK_EXTENSION_1;
  int32_t REPLAY_TO_CHECK_EXTENSION_2;
  int32_t MATE_THREAT_EXTENSION;
  int32_t PAWN_ON_7TH_RANK_EXTENSION;
  int32_t NULL_MOVE_REDUCTION_MIDDLE;
  int32_t NULL_MOVE_REDUCTION_END;
  int32_t CHECKS_IN_QUIESCENCE_SEARCH;
  int32_t HASH_QUIESCENCE_SEARCH;
  int32_t Ponder;
  int32_t MINIMUM_TREE_SPLIT_DEPTH;
  int32_t Max_CPUs;  // "Max CPUs": threads taking part in a search, 1..8
};

// Mode values of LATE_MOVE_REDUCTION and FUTILITY_PRUNING.
enum : int32_t { MODE_ALL = 0, MODE_NON_PV = 1, MODE_OFF = 2 };
// Bits of REDUCE_ON.
enum : int32_t { REDUCE_KNOWLEDGE = 1, REDUCE_HISTORY = 2 };

extern ST_SEARCH_PARAMS search_params;
