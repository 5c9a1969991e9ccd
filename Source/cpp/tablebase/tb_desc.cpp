#include "tablebase/tb_desc.h"

#include "tablebase/tb_index_functions.h"

ST_TB_DESC tb_desc[TB_TABLE_COUNT + 1];

namespace {

// The constant fields come from the table list at start-up; the rest stays
// zero (no files, no cache) until the registry fills it.
struct desc_filler {
  desc_filler() {
    for (int id = 0; id <= TB_TABLE_COUNT; id++) {
      const tb_table_data& t = tb_table_list[tb_full_id(id)];
      ST_TB_DESC& d = tb_desc[id];
      d.id = id;
      d.flags = t.flags;
      for (int k = 0; k < 8 && t.name[k]; k++) d.name[k] = t.name[k];
      for (int side = 0; side < 2; side++) d.length[side] = (tb_index_t)t.length[side];
    }
    T_TB_INDEX_FN fns[TB_TABLE_COUNT + 1][2] = {};
    tb_store_all_index_functions(fns);
    for (int id = 1; id <= TB_TABLE_COUNT; id++)
      for (int side = 0; side < 2; side++) tb_desc[id].index_fn[side] = fns[id][side];
  }
} fill_tb_desc;

}  // namespace
