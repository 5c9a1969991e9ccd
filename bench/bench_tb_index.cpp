// Tablebase index computations per second over random positions of several
// tables of three to six men, both sides to move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tablebase/tb_desc.h"
#include "tablebase/tb_index.h"

namespace {

// Must stay a power of two: BM_Index wraps with i & (POSITIONS - 1), so that index 4096 becomes 0
// without a division.
constexpr size_t POSITIONS = 4096;

// The first index is the side, in the order of the kings in the table name; the second is a man's
// slot, and the value is its square.
struct Squares {
  uint32_t men[2][16];
};

// Men on distinct squares (pawns on ranks 2-7) with the kings apart: the
// arithmetic of the index does not depend on legality beyond that.
std::vector<Squares> random_positions(const char* name, uint64_t seed) {
  // A fixed seed gives the same positions at every run, which keeps timings comparable.
  std::mt19937_64 rng(seed);
  std::vector<Squares> out(POSITIONS);
  for (Squares& p : out) {
    for (;;) {
      // A rejected attempt starts over here, so no squares or counters of the last one remain.
      std::memset(&p, 0, sizeof p);
      bool used[64] = {};
      int next[2][6] = {}, colour = -1;
      bool ok = true;
      for (const char* c = name; *c && ok; c++) {
        // The leading space makes the types run from 1 for a pawn to 6 for a king.
        int type = (int)(std::strchr(" pnbrqk", *c) - " pnbrqk");
        // Each k starts the next side: in "krbknp" the first k, r and b go to side 0, the second
        // k, n and p to side 1.
        if (type == 6) colour++;
        int s;
        // Pawns draw from 8 to 55, which leaves out the first and last ranks; a taken square is
        // drawn again.
        do s = type == 1 ? 8 + (int)(rng() % 48) : (int)(rng() % 64);
        while (used[s]);
        used[s] = true;
        if (type == 6)
          p.men[colour][TB_SLOT_KING] = (uint32_t)s;
        else
          p.men[colour][tb_first_slot(type) + next[colour][type]++] = (uint32_t)s;
      }
      int a = (int)p.men[0][15], b = (int)p.men[1][15];
      // The low three bits of a square are its file, the rest its rank. Kings on 0 and 9 differ by
      // one in both and are rejected; on 0 and 2 the file difference squared is 4, so the position
      // is kept.
      int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
      if (df * df > 1 || dr * dr > 1) break;
    }
  }
  return out;
}

void BM_Index(benchmark::State& state, const char* name) {
  init_index_tables();
  int id = 0;
  // Descriptors are numbered from 1, which leaves 0 to mean that the name was not found.
  for (int i = 1; i <= TB_TABLE_COUNT; i++)
    if (std::strcmp(tb_desc[i].name, name) == 0) id = i;
  if (!id) {
    state.SkipWithError("no such table in this build");
    return;
  }
  const int side = (int)state.range(0);
  const T_TB_INDEX_FN fn = tb_desc[id].index_fn[side];
  // The positions are built before the timed loop, and the seed depends on the table alone, so
  // both sides to move are timed on the same set.
  const std::vector<Squares> pos = random_positions(name, 0x5eed + (uint64_t)id);
  size_t i = 0;
  uint64_t sum = 0;
  for (auto _ : state) {
    const Squares& p = pos[i++ & (POSITIONS - 1)];
    // i has already advanced, so the last argument is 1 for position 0, 0 for position 1 and so
    // on; as POSITIONS is even, a position gets the same value on every lap. Summing the results,
    // with DoNotOptimize after the loop, keeps the calls from being dropped.
    sum += fn(p.men[0], p.men[1], TB_NO_EP_SQUARE, (int32_t)(i & 1));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed((int64_t)state.iterations());
}

}  // namespace

// The quoted name must match a descriptor's name exactly, or the run is skipped with an error; Arg
// picks the index function of one side to move.
BENCHMARK_CAPTURE(BM_Index, krk, "krk")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kpk, "kpk")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kbnk, "kbnk")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kppkp, "kppkp")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kqrbk, "kqrbk")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, knnknn, "knnknn")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kbnkbn, "kbnkbn")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kppkpp, "kppkpp")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, krbknp, "krbknp")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kqrbkq, "kqrbkq")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kbnpkn, "kbnpkn")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Index, kqqpkq, "kqqpkq")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
