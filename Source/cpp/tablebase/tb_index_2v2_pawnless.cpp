// Index functions of the tables of two pieces against two, no pawns.
#include "tablebase/tb_index_generic.h"

template void tb_store_index_functions<146, 200>(T_TB_INDEX_FN (*)[2]);
