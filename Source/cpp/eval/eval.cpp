// The frame of the static evaluation: the cache, draw scales, weighting and
// the middlegame/endgame blend. The terms themselves are in eval_terms.cpp,
// pawns.cpp, king_safety.cpp and endgame.cpp.
#include "eval/eval.h"

#include <cstdlib>
#include <cstring>

#include "build_config.h"
#include "core/position_check.h"
#include "core/prefetch.h"
#include "core/pst.h"
#include "eval/endgame.h"
#include "eval/eval_terms.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"
#include "eval/search_params.h"
#include "platform/platform.h"

void* (*eval_cache_alloc)(size_t count, size_t size) = platform_table_alloc_array;

ST_EVAL_CACHE_ENTRY* eval_cache = nullptr;
uint32_t eval_cache_count = 0;

namespace {

constexpr int32_t ENDGAME_BOUND = 6656;      // phase material at or below: pure endgame
constexpr int32_t PROXIMITY_BOUND = 13696;   // below: king nearness to all pawns counts
constexpr int32_t RECOGNITION_BOUND = 4672;  // total material at or below: recognise endings
constexpr uint64_t TAG_MASK = (1ull << 48) - 1;
constexpr uint32_t CACHE_MIN_ENTRIES = 65536;
// Smallest table tried when memory is short.
constexpr uint32_t CACHE_FALLBACK_MIN = 1024;

// The entry count the options asked for: resizing compares against it, so a
// table that had to be made smaller is not reallocated at every "go".
uint32_t eval_cache_wanted = 0;

constexpr int KING_ROW_END = 15;

// The weights come from options and may hold any value: weighted terms are
// formed in 64 bits, and each sum saturates before the blend multiplies it by
// up to the blend span.
inline int64_t weigh(int32_t v, int32_t w) { return ((int64_t)v * w) / 128; }
constexpr int64_t PHASE_SUM_LIMIT = 1 << 18;
static_assert(PHASE_SUM_LIMIT * 7072 < INT32_MAX, "the blend must not overflow");
inline int32_t saturate(int64_t v, int64_t limit) {
  return (int32_t)(v < -limit ? -limit : v > limit ? limit : v);
}
inline int square_colour(int sq) { return ((sq & 15) + (sq >> 4)) & 1; }

}  // namespace

int32_t evaluate_uncached(const ST_POSITION* pos, int32_t info[4], uint32_t thread,
                          ST_EVAL_STATE* st) {
  std::memset(static_cast<void*>(st), 0, offsetof(ST_EVAL_STATE, attacks));
  const int s = (int)pos->side, x = s ^ 1;
  const int32_t* mat = pos->material;
  st->pos = pos;
  for (int c = 0; c < 2; c++) {
    st->npm[c] = mat[c] - 256 * (int32_t)pos->count[c][PAWN];
    st->unstoppable_steps[c] = 9;
    st->draw_scale[c] = 128;
  }
  const int32_t M = st->M = st->npm[WHITE] + st->npm[BLACK];
  const int32_t base = mat[s] - mat[x] + pos->pst[s] - pos->pst[x];
  const ST_PAWN_ENTRY* pawns = st->pawns = evaluate_pawns(pos, thread);
  int32_t* scale = st->draw_scale;

  if (build::endgame_recognition) {
    const int32_t total = mat[WHITE] + mat[BLACK];
    // A lone pawn against a bare king is left to the terms.
    if (total != 256) {
      const bool recognised = total <= RECOGNITION_BOUND && recognize_endgame(pos, scale, pawns);
      if (!recognised) {
        for (int c = 0; c < 2; c++)
          if (pos->count[c][PAWN] == 0 && mat[c] <= 3392 && st->npm[c] - st->npm[c ^ 1] <= 864)
            scale[c] = 48;
      }
      if (scale[WHITE] == 0 && scale[BLACK] == 0) return 0;
    }
  }

  const int ks = pos->king_square(s), kx = pos->king_square(x);
  int32_t mg = base;
  int32_t eg = base + pst[KING_ROW_END][ks] - pst[make_piece(s, KING)][ks] - pst[KING_ROW_END][kx] +
               pst[make_piece(x, KING)][kx];

  for (int c = 0; c < 2; c++) {
    const int k = pos->king_square(c);
    st->shelter[c] = shelter_at(pos, k, c);
    st->shelter_short[c] = pos->castle_lost >> (2 * c) & 1
                               ? st->shelter[c]
                               : shelter_at(pos, c == WHITE ? 0x06 : 0x76, c);
    st->shelter_long[c] = pos->castle_lost >> (2 * c + 1) & 1
                              ? st->shelter[c]
                              : shelter_at(pos, c == WHITE ? 0x02 : 0x72, c);
  }
  if (M < PROXIMITY_BOUND) eval_pawn_proximity(st);

  for (int c = 0; c < 2; c++) eval_pieces(st, c);

  for (int c = 0; c < 2; c++) {
    eval_piece_summary(st, c);
    if (M > ENDGAME_BOUND) {
      st->king_safety[c] = king_attack_term(pos, c, st->shelter[c], pawns->half_open[c ^ 1],
                                            st->attacks[c ^ 1], st->attacks[c]);
      const int kf = pos->king_square(c) & 15, of = pos->king_square(c ^ 1) & 15;
      if (kf <= 3 && of >= 5)
        st->storm[c] = pawns->storm_kingside[c];
      else if (kf >= 5 && of <= 3)
        st->storm[c] = pawns->storm_queenside[c];
      eval_space(st, c);
    }
    eval_passed_pawns(st, c);
  }

  eval_unstoppable(st);
  info[0] = st->king_safety[WHITE];
  info[1] = st->king_safety[BLACK];
  info[2] = st->passed[WHITE];
  info[3] = st->passed[BLACK];
  for (int c = 0; c < 2; c++) st->proximity[c] -= st->proximity[c] / 4;

  const ST_SEARCH_PARAMS& w = search_params;
  auto d = [s, x](const int32_t* q) { return q[s] - q[x]; };
  const int32_t pawn_mg = pawns->structure_mg[s] - pawns->structure_mg[x];
  const int32_t pawn_eg = pawns->structure_eg[s] - pawns->structure_eg[x];
  const int32_t space_weight = build::space_weight_used ? w.SPACE : 0;

  int64_t eg_sum = eg + weigh(d(st->mobility_eg), w.MOBILITY_END) +
                   weigh(pawn_eg, w.PAWN_STRUCTURE_END) + weigh(d(st->passed), w.PASSED_PAWNS_END) +
                   d(st->eg_terms) + d(st->proximity) + d(st->both_terms);
  int64_t mg_sum =
      mg + weigh(d(st->development), w.DEVELOPMENT) + weigh(d(st->space), space_weight) +
      weigh(pawn_mg, w.PAWN_STRUCTURE_MIDDLE) + weigh(d(st->mobility_mg), w.MOBILITY_MIDDLE) +
      weigh(d(st->passed), w.PASSED_PAWNS_MIDDLE) + d(st->mg_terms) + d(st->both_terms);

  int32_t sh[2];
  for (int c = 0; c < 2; c++) {
    const int32_t castled =
        st->shelter_long[c] > st->shelter_short[c] ? st->shelter_long[c] : st->shelter_short[c];
    sh[c] = (st->shelter[c] + castled) / 2;
  }
  mg_sum += ((int64_t)w.king_attack_weight[s] * st->king_safety[s] -
             (int64_t)w.king_attack_weight[x] * st->king_safety[x]) /
                128 +
            (sh[s] - sh[x]) * shelter_weight[pawns->centre_class] + d(st->storm);

  if (pos->count[WHITE][BISHOP] == 1 && pos->count[BLACK][BISHOP] == 1 && scale[WHITE] == 128 &&
      scale[BLACK] == 128 &&
      square_colour(pos->first_of(W_BISHOP)) != square_colour(pos->first_of(B_BISHOP))) {
    scale[WHITE] = scale[BLACK] = M == build::opposite_bishops_only ? 64 : 96;
  }

  eg = saturate(eg_sum + 10, PHASE_SUM_LIMIT);
  mg = saturate(mg_sum + 40, PHASE_SUM_LIMIT);
  st->mg = mg;
  st->eg = eg;
  const int32_t e = (eg * scale[eg > 0 ? s : x]) / 128;
  int32_t r;
  if (M >= build::blend_middlegame_bound)
    r = mg;
  else if (M <= ENDGAME_BOUND)
    r = e;
  else
    r = ((build::blend_middlegame_bound - M) * e) / build::blend_divisor +
        ((M - ENDGAME_BOUND) * mg) / build::blend_divisor;
  // However lopsided the material, no evaluation may read as a mate score.
  return saturate(r & ~3, EVAL_LIMIT - 4);
}

int32_t evaluate(const ST_POSITION* pos, int32_t* info, uint32_t thread, uint8* flag) {
  POSITION_CHECK(pos, "evaluate");
  if (flag) *flag = 0;
  ST_EVAL_CACHE_ENTRY* entry = nullptr;
  if (search_params.STATIC_EVAL_CACHE && eval_cache_count) {
    entry = &eval_cache[pos->key & (eval_cache_count - 1)];
    const uint64_t tag = entry->tag_score.load(std::memory_order_relaxed);
    if (((tag ^ pos->key) & TAG_MASK) == 0) {
      const uint64_t packed = entry->info.load(std::memory_order_relaxed);
      for (int i = 0; i < 4; i++) info[i] = (int16_t)(uint16_t)(packed >> (16 * i));
      return (int16_t)(uint16_t)(tag >> 48);
    }
  }

  ST_EVAL_STATE st;
  const int32_t r = evaluate_uncached(pos, info, thread, &st);

  static_assert(EVAL_LIMIT <= INT16_MAX, "every score fits the cache's 16 bits");
  if (entry) {
    uint64_t packed = 0;
    for (int i = 0; i < 4; i++) packed |= (uint64_t)(uint16_t)info[i] << (16 * i);
    entry->tag_score.store((pos->key & TAG_MASK) | (uint64_t)(uint16_t)r << 48,
                           std::memory_order_relaxed);
    entry->info.store(packed, std::memory_order_relaxed);
  }
  return r;
}

namespace {

// Entries for a size in MB: the largest power of two, at least 65,536,
// whose 16-byte entries fit.
uint32_t cache_entries_for(int64_t mb) {
  if (mb < 1) mb = 1;
  if (mb > 128) mb = 128;
  uint64_t n = 2 * (uint64_t)CACHE_MIN_ENTRIES;
  while (n <= (uint64_t)mb * 65536) n *= 2;
  return (uint32_t)(n / 2);
}

size_t bytes_of(uint32_t entries) { return (size_t)entries * sizeof(ST_EVAL_CACHE_ENTRY); }

void release(ST_EVAL_CACHE_ENTRY* cache, uint32_t entries) {
  platform_table_free(cache, bytes_of(entries));
}

// A cache made while no search ran, for the size the next "go" asks for.
ST_EVAL_CACHE_ENTRY* ready_cache = nullptr;
uint32_t ready_count = 0;
bool cache_mapped = false;  // every page of the cache in use is mapped in

void drop_ready() {
  release(ready_cache, ready_count);
  ready_cache = nullptr;
  ready_count = 0;
}

void use_cache(ST_EVAL_CACHE_ENTRY* cache, uint32_t entries) {
  eval_cache = cache;
  eval_cache_count = entries;
  key_prefetch_set(PREFETCH_EVAL_CACHE, eval_cache, entries - 1, 4);
}

}  // namespace

void eval_cache_free() {
  release(eval_cache, eval_cache_count);
  eval_cache = nullptr;
  eval_cache_count = 0;
  eval_cache_wanted = 0;
  key_prefetch_set(PREFETCH_EVAL_CACHE, nullptr, 0, 0);
}

void eval_cache_prepare(bool on, int32_t megabytes) {
  const uint32_t n = cache_entries_for(megabytes);
  if (!on) return;
  if (n == eval_cache_wanted) {
    if (!cache_mapped) platform_table_populate(eval_cache, bytes_of(eval_cache_count));
    cache_mapped = true;
    return;
  }
  if (n == ready_count) return;
  drop_ready();
  if (void* mem = eval_cache_alloc(n, sizeof(ST_EVAL_CACHE_ENTRY))) {
    platform_table_populate(mem, bytes_of(n));
    ready_cache = static_cast<ST_EVAL_CACHE_ENTRY*>(mem);
    ready_count = n;
  }
}

void eval_cache_resize() {
  if (!search_params.STATIC_EVAL_CACHE) {
    eval_cache_free();
    return;
  }
  const uint32_t n = cache_entries_for(search_params.STATIC_EVAL_CACHE_SIZE);
  if (n == eval_cache_wanted) return;

  eval_cache_free();
  eval_cache_wanted = n;
  cache_mapped = ready_cache && ready_count == n;
  if (cache_mapped) {
    use_cache(ready_cache, n);
    ready_cache = nullptr;
    ready_count = 0;
    return;
  }
  drop_ready();
  // When memory is short, a smaller cache is better than none.
  for (uint64_t entries = n; entries >= CACHE_FALLBACK_MIN; entries /= 2) {
    if (void* mem = eval_cache_alloc(entries, sizeof(ST_EVAL_CACHE_ENTRY))) {
      use_cache(static_cast<ST_EVAL_CACHE_ENTRY*>(mem), (uint32_t)entries);
      break;
    }
  }
}
