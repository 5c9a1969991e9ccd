// Index functions of the tables of three to five men.
#include "tablebase/tb_index_generic.h"

template void tb_store_index_functions<1, 145>(T_TB_INDEX_FN (*)[2]);
