// Index functions of the tables of three men against one, with pawns.
#include "tablebase/tb_index_generic.h"

template void tb_store_index_functions<346, 440>(T_TB_INDEX_FN (*)[2]);
