// The index function of every table side of this build, by table id and side
// (0 white, 1 black to move); entry 0 has none.
#pragma once
#include "tablebase/tb_index.h"
#include "tablebase/tb_table_list.h"

extern const T_TB_INDEX_FN tb_index_functions[TB_TABLE_COUNT + 1][2];
