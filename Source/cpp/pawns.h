// Pawn structure and the per-thread pawn hash tables.
#pragma once
#include "position.h"

// Frees every pawn table, then allocates zeroed tables for threads 0..n-1.
void alloc_pawn_tables(int n);
void pawn_tables_free();
