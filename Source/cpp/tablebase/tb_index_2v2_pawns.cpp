// Index functions of the tables of two men against two, with pawns.
#include "tablebase/tb_index_generic.h"

template void tb_store_index_functions<201, 265>(T_TB_INDEX_FN (*)[2]);
