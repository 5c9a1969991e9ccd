// Tablebase operations that the revision 12 program carries without calling
// them: material look-ups by piece lists and by table name, one table side's
// registration, closing the table files, and loading a plain table side into
// memory, where tablebase_value reads it before the cache.
#pragma once
#include "build_config.h"
#if defined(ZEMBA_REV12_EXTRAS)
#include <cstdint>

// The signed table id of find_material for the non-king piece types of each
// list (1 pawn to 5 queen; other types are skipped).
int32_t find_material_from_types(const int* white_types, const int* black_types, int white_count,
                                 int black_count);
// The same for a table name: the first letter (the white king) is skipped,
// then p n b r q count for white up to the next "k", and for black after it;
// any other letter counts as a pawn.
int32_t find_material_by_name(const char* name);
// Registers extents 0, 1, ... of a table side from one directory until one is
// missing; true when extent 0 was registered.
bool register_table_side(const char* directory, int id, int side);
// Closes the table files when the block cache has entries.
void close_tablebases();
// Reads a plain, unsplit table side whole into `buffer` (which must hold it)
// or into memory of its own when buffer is null. False when the side has no
// file, is compressed or split, or its file cannot be opened; true at once
// when it is loaded already. A failed read, allocation or seek ends the program.
bool load_table_into_memory(int id, int side, uint8_t* buffer);
#endif
