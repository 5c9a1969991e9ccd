// Index functions on the worked positions of the index scheme: each index was
// computed by hand from the frame, king-pair, class and offset rules.
#include <gtest/gtest.h>

#include "tablebase/tb_desc.h"
#include "tablebase/tb_index.h"
#include "tb_test_men.h"

namespace {

// One worked position and the index expected for it; the loop below feeds each row to the table's
// own index function.
struct Example {
  const char* table;
  // Side to move, 0 for white and 1 for black; it picks the entry of index_fn, so one placement
  // can have two different indexes.
  int side;
  const char *white, *black;
  // Passed straight to the index function. With pawns, 1 acts as a rank flip: kpk with Kc2 Pd4 /
  // Kf7 inverted gives 66587, as does Kc7 Pd5 / Kf2 uninverted.
  int invert;
  // Needs 64 bits: the largest value here, 15418106218, is beyond 32.
  uint64_t index;
};

// Some rows repeat an index on purpose. Like men listed in another order (kbbk, kbnknn), the a-h
// mirror (kpppkp with Kb1 or Kg1) and the side to move in a position that is its own
// colour-exchanged rank flip (kppkpp) must not change the number.
const Example kExamples[] = {
    {"krk", 0, "Kg6 Ra7", "Kh8", 0, 13913},
    {"kpk", 1, "Kd3 Pe4", "Kf6", 0, 28236},
    {"kpk", 1, "Ke3 Pc4", "Ka8", 0, 1912},
    {"kpk", 1, "Ke3 Pc4", "Ka7", 0, 12830},
    {"kpk", 0, "Kc2 Pd4", "Kf7", 1, 66587},
    {"kpk", 0, "Kc7 Pd5", "Kf2", 0, 66587},
    {"knpkn", 1, "Kc2 Nf3 Pd4", "Kg7 Nb8", 0, 233015876},
    {"kqqnk", 1, "Kb1 Qc4 Qe2 Ng5", "Kg8", 0, 10173046},
    {"kbnpk", 0, "Ke2 Bc4 Nf3 Pb5", "Kg7", 0, 67102394},
    {"kppkp", 1, "Ke1 Pc4 Pd5", "Kg6 Ph5", 0, 27649109},
    {"kbbk", 0, "Kc2 Bd4 Bg5", "Kf8", 0, 493646},
    {"kbbk", 0, "Kc2 Bg5 Bd4", "Kf8", 0, 493646},
    {"kbnknn", 0, "Kc1 Bd3 Ne5", "Kh8 Na8 Nh1", 0, 875965534},
    {"kbnknn", 0, "Kc1 Bd3 Ne5", "Kh8 Nh1 Na8", 0, 875965534},
    {"kbnknn", 1, "Kc1 Bd3 Ne5", "Kh8 Na8 Nh1", 0, 164197910},
    {"krnkbn", 0, "Kc1 Rd3 Ne5", "Kh8 Ba8 Nh1", 0, 1739286553},
    {"kbpknp", 1, "Kb1 Bc1 Pd2", "Kg8 Nb8 Pe7", 0, 834581732},
    {"kbpknp", 1, "Kb1 Bc1 Pd2", "Kg8 Nb8 Pe7", 1, 11685998605},
    {"kppkpp", 0, "Ke1 Pa2 Pb2", "Ke8 Pa7 Pb7", 0, 243104939},
    {"kppkpp", 1, "Ke1 Pa2 Pb2", "Ke8 Pa7 Pb7", 0, 243104939},
    {"kbnkpp", 1, "Kc1 Bf1 Ng1", "Kc8 Pa7 Ph7", 0, 617287799},
    {"kbbnkn", 0, "Kg1 Bc1 Bf1 Nb1", "Ke8 Ng8", 0, 487589387},
    {"kbbnkn", 1, "Kg1 Bc1 Bf1 Nb1", "Ke8 Ng8", 0, 1223080437},
    {"kqrbkq", 1, "Kh8 Qa1 Rb1 Bc1", "Kd4 Qa7", 0, 5533030620},
    {"kqrbkq", 1, "Kh8 Qg8 Re8 Bd8", "Kd4 Qf8", 0, 5535621899},
    {"kbbnkp", 1, "Kb1 Bc1 Bf1 Ng1", "Ke8 Pe7", 0, 1147181959},
    {"kpppkp", 0, "Kb1 Pa2 Pb2 Pc2", "Kh8 Ph7", 0, 78949214},
    {"kpppkp", 0, "Kb1 Pc2 Pa2 Pb2", "Kh8 Ph7", 0, 78949214},
    {"kpppkp", 0, "Kg1 Ph2 Pg2 Pf2", "Ka8 Pa7", 0, 78949214},
    {"kpppkp", 1, "Kb1 Pa2 Pb2 Pc2", "Kh8 Ph7", 0, 43083310},
    {"knppkp", 0, "Ke1 Ng1 Pe2 Pf2", "Ke8 Pd7", 0, 612794608},
    {"kbnpkn", 0, "Kc3 Bd4 Ne5 Pf3", "Kh8 Na8", 0, 5583865898},
    {"kbnpkn", 1, "Kc3 Bd4 Ne5 Pf3", "Kh8 Na8", 0, 15418106218},
    {"kbnpkn", 1, "Kc3 Bd4 Ne5 Pf3", "Kh8 Na8", 1, 392272882},
};

TEST(TbIndexExamples, WorkedPositions) {
  // The index functions depend on these tables, so this comes before the first call.
  init_index_tables();
  int checked = 0;
  for (const Example& e : kExamples) {
    int id = tb_id_of(e.table);
    if (!id) continue;  // a table this build does not know
    T_TB_INDEX_FN fn = tb_desc[id].index_fn[e.side];
    TbMen men = TbMen::parse(e.white, e.black);
    EXPECT_EQ((uint64_t)fn(men.sq[0], men.sq[1], TB_NO_EP_SQUARE, e.invert), e.index)
        << e.table << (e.side ? "_b " : "_w ") << e.white << " / " << e.black << " invert "
        << e.invert;
    checked++;
  }
  // Skipped rows raise no failure, so without this a build that knew none of the names would pass.
  EXPECT_GT(checked, 0);
}

}  // namespace
