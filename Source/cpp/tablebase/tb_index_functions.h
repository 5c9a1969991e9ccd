// The index functions of this build's tables. Each family of tables is
// instantiated in a unit of its own: tb_store_index_functions<LO, HI> writes
// the functions of the tables whose ids in the full list lie in LO..HI to
// fns[id][side] (this build's ids; side 0 white, 1 black to move).
#pragma once
#include "tablebase/tb_index.h"

template <int LO, int HI>
void tb_store_index_functions(T_TB_INDEX_FN (*fns)[2]);

extern template void tb_store_index_functions<1, 145>(T_TB_INDEX_FN (*)[2]);
extern template void tb_store_index_functions<146, 200>(T_TB_INDEX_FN (*)[2]);
extern template void tb_store_index_functions<201, 265>(T_TB_INDEX_FN (*)[2]);
extern template void tb_store_index_functions<266, 345>(T_TB_INDEX_FN (*)[2]);
extern template void tb_store_index_functions<346, 440>(T_TB_INDEX_FN (*)[2]);

inline void tb_store_all_index_functions(T_TB_INDEX_FN (*fns)[2]) {
  tb_store_index_functions<1, 145>(fns);
  tb_store_index_functions<146, 200>(fns);
  tb_store_index_functions<201, 265>(fns);
  tb_store_index_functions<266, 345>(fns);
  tb_store_index_functions<346, 440>(fns);
}
