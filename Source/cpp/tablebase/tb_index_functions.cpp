#include "tablebase/tb_index_functions.h"

// Filled in as the index families are built.
const T_TB_INDEX_FN tb_index_functions[TB_TABLE_COUNT + 1][2] = {};
