// Index functions of the tables of three pieces against one, no pawns.
#include "tablebase/tb_index_generic.h"

template void tb_store_index_functions<266, 345>(T_TB_INDEX_FN (*)[2]);
