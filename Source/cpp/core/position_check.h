// The position's invariants, recomputed from scratch: the tests use the
// check directly, and a build with ZEMBA_CHECKS runs it at the entry of make,
// unmake, evaluation and search.
#pragma once
#include "core/position.h"

// Debug invariant check: incremental fields equal their from-scratch values.
// Returns an empty string when consistent, else a description of the first fault.
const char* position_check(const ST_POSITION* pos);
#if defined(ZEMBA_CHECKS)
void position_assert(const ST_POSITION* pos, const char* where);
#define POSITION_CHECK(pos, where) position_assert((pos), (where))
#else
#define POSITION_CHECK(pos, where) ((void)0)
#endif
