// Pawn structure and the per-thread pawn hash tables.
#pragma once
#include "position.h"

void pawn_tables_free();
