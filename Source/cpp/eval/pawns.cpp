/*
 * Scores the pawn structure of a position and caches the result for each thread, keyed by the pawn
 * key. A lookup picks an entry in the thread's slot; on a miss, one scan per colour and the centre
 * classification refill that entry in place. The remaining functions swap a slot's table between
 * heap memory and a small static one, so a slot can be read at any time. Nothing here takes a
 * lock: a slot belongs to one thread, and tables must not be replaced while a search is reading
 * them.
 */
#include "eval/pawns.h"

#include <cstdlib>

#include "platform/platform.h"

// Indexed by colour and rank, with bit r standing for rank index r, as in the pawn file bytes. A
// white pawn on e4 has index 3 and gets 0xF0, the ranks 5 to 8; its own rank is left out.
const uint8 ahead_mask[2][8] = {
    {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00},
    {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F},
};
const uint8 behind_mask[2][8] = {
    {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F},
    {0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00},
};

// try_alloc goes through this pointer, so it can be replaced. The memory must be acceptable to
// platform_table_free and start with every valid field 0, because evaluate_pawns reads that field
// before anything writes it.
void* (*pawn_table_alloc)(size_t count, size_t size) = platform_table_alloc_array;

namespace {

// Charged once for each defect: a d-pawn that is both doubled and isolated loses 40.
const int32_t file_penalty[8] = {7, 10, 14, 20, 20, 14, 10, 7};  // doubled, isolated, backward
const int32_t candidate_bonus[8] = {0, 10, 10, 20, 33, 53, 0, 0};
// By the number of defects of one colour, on top of the file penalties; three defects cost another
// 10.
const int32_t weakness_penalty[9] = {0, 0, 3, 10, 25, 50, 60, 60, 60};

// By the pawn's square seen from its own side, rank 1 first.
const int8_t storm_kingside_table[128] = {
    0, 0, 0, 0,  0,  0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    0, 0, 0, -3, -9, -15, -18, -18, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    0, 0, 0, -3, -6, -9,  -12, -12, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    0, 0, 0, 0,  6,  6,   6,   6,   0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    0, 0, 0, 0,  6,  12,  18,  18,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    0, 0, 0, 0,  6,  18,  27,  24,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
    0, 0, 0, 0,  0,  21,  27,  21,  0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
    0, 0, 0, 0,  0,  0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
};
const int8_t storm_queenside_table[128] = {
    0,   0,   0,   0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    -15, -15, -15, -9, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    -3,  -6,  -6,  -6, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    6,   12,  15,  12, 6,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    15,  21,  21,  15, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
    21,  27,  27,  21, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 6
    21,  27,  27,  21, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 7
    0,   0,   0,   0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 8
};
// The ranks not listed are zero-initialised, so pawns further on add no space.
const uint8 space_table[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 1
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 2
    0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 3
    0, 0, 2, 4, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 4
    0, 0, 2, 4, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // rank 5
};

// A thread without a heap table of its own falls back on a small static one,
// so that evaluate_pawns never needs to test for a missing table.
constexpr uint32_t FALLBACK_ENTRIES = 64;
ST_PAWN_ENTRY fallback_tables[MAX_THREADS][FALLBACK_ENTRIES];

// The number of entries is mask + 1 and must be a power of two, since the index is the key ANDed
// with the mask.
struct PawnSlot {
  ST_PAWN_ENTRY* table;
  uint32_t mask;
  bool owned;   // table came from the heap
  bool mapped;  // its pages are all mapped in
};
// Each thread needs its row here: a slot without one would start with a null table.
PawnSlot slots[MAX_THREADS] = {
    {fallback_tables[0], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[1], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[2], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[3], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[4], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[5], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[6], FALLBACK_ENTRIES - 1, false, true},
    {fallback_tables[7], FALLBACK_ENTRIES - 1, false, true},
};

inline bool holds(const ST_POSITION* pos, int sq, int code) { return pos->board[sq] == code; }

// Scans a neighbouring file from `scan` on by `push` for the first enemy
// pawn: -1 when there is none, else 1 when that pawn has an enemy pawn beside
// it (flanked), 0 when not.
inline int storm_scan(const ST_POSITION* pos, int scan, int push, int enemy_pawn) {
  // Only the first enemy pawn met counts; own pawns on the way do not stop the scan.
  for (int s = scan; !off_board(s); s += push)
    if (pos->board[s] == enemy_pawn)
      return (pos->board[s - 1] == enemy_pawn || pos->board[s + 1] == enemy_pawn) ? 1 : 0;
  return -1;
}

// The caller has already ruled out isolated, passed and supported pawns.
bool is_backward(const ST_POSITION* pos, int p, int push, int own_pawn, int enemy_pawn) {
  // An own pawn level or behind on a neighbouring file can still come to its support.
  for (int s = p; !off_board(s); s -= push)
    if (holds(pos, s - 1, own_pawn) || holds(pos, s + 1, own_pawn)) return false;
  // An enemy pawn on these squares attacks the pawn where it stands, which is not counted as
  // backward.
  if (holds(pos, p + push - 1, enemy_pawn) || holds(pos, p + push + 1, enemy_pawn)) return false;
  // Walks the squares ahead. At each one the enemy guard is tested before the own neighbour, so a
  // guarded square makes the pawn backward even when an own pawn stands beside it.
  for (int s = p + push; !off_board(s); s += push) {
    if (holds(pos, s + push - 1, enemy_pawn) || holds(pos, s + push + 1, enemy_pawn)) return true;
    if (holds(pos, s - 1, own_pawn) || holds(pos, s + 1, own_pawn)) return false;
  }
  return true;
}

void scan_colour(const ST_POSITION* pos, int c, ST_PAWN_ENTRY* e) {
  const int o = c ^ 1, push = pawn_push[c];
  const int own_pawn = make_piece(c, PAWN), enemy_pawn = make_piece(o, PAWN);
  // Edge files make the code below read indexes -1 and 8, so both must be readable and zero.
  const uint8* own = pos->pawn_files_ptr[c];
  const uint8* enemy = pos->pawn_files_ptr[o];
  int mg = 0, eg = 0, storm_k = 0, storm_q = 0, space = 0, weaknesses = 0, n = 0;
  int half_open = 0xFF;

  for (int p = pos->first_of(own_pawn); p < 120; p = pos->next_of(p)) {
    // XOR with 112 flips the rank and keeps the file for black: e7 (0x64) is looked up as e2
    // (0x14).
    const int f = p & 15, rank = p >> 4, rel = relative_rank[c][p], seen = p ^ (112 * c);
    half_open &= ~(1 << f);

    // An enemy pawn ahead on the scanned neighbouring file raises the value, more so when it is
    // not flanked. A white pawn on g5 has 18: it stays 18 with no such pawn on the h-file, and
    // becomes 31 if that pawn is flanked or 45 if not.
    if (int v = storm_kingside_table[seen]) {
      int amount = v;
      if (f == 5 || f == 6 || f == 7) {
        int flanked = storm_scan(pos, p + push + (f == 7 ? -1 : 1), push, enemy_pawn);
        if (flanked >= 0) {
          if (f == 5)
            amount = flanked ? v + v / 4 : v + v / 2;
          else if (f == 6)
            amount = flanked ? v + v / 2 + v / 4 : 2 * v + v / 2;
          else
            amount = flanked ? v + v / 2 : 2 * v;
        }
      }
      storm_k += amount;
    }
    if (int w = storm_queenside_table[seen]) {
      int amount = w;
      if (f <= 2) {
        int flanked = storm_scan(pos, p + push + (f == 0 ? 1 : -1), push, enemy_pawn);
        if (flanked >= 0) {
          if (f == 0)
            amount = flanked ? w + w / 2 : 2 * w;
          else if (f == 1)
            amount = flanked ? w + w / 2 + w / 4 : 2 * w + w / 2;
          else
            amount = flanked ? w + w / 4 : w + w / 2;
        }
      }
      storm_q += amount;
    }
    // A pawn beside it doubles the value, otherwise one diagonally behind adds half. White pawns
    // on d4 and e4 give 8 each; on d3 and e4 they give 2 and 6.
    if (int u = space_table[seen]) {
      space += u;
      if (holds(pos, p - 1, own_pawn) || holds(pos, p + 1, own_pawn))
        space += u;
      else if (holds(pos, p - push - 1, own_pawn) || holds(pos, p - push + 1, own_pawn))
        space += u / 2;
    }

    const bool passed = (ahead_mask[c][rank] & (enemy[f - 1] | enemy[f] | enemy[f + 1])) == 0;
    if (passed) e->passers[c][n++] = (uint8)p;
    const bool isolated = own[f - 1] == 0 && own[f + 1] == 0;
    const bool candidate = !passed && !isolated && is_candidate_passer(pos, p, c);
    // Only a pawn with an own pawn behind it on the file is marked, so a doubled pair counts once.
    const bool doubled = (behind_mask[c][rank] & own[f]) != 0;
    const bool supported = holds(pos, p - 1, own_pawn) || holds(pos, p + 1, own_pawn) ||
                           holds(pos, p - push - 1, own_pawn) || holds(pos, p - push + 1, own_pawn);
    const bool backward =
        !isolated && !passed && !supported && is_backward(pos, p, push, own_pawn, enemy_pawn);

    int both = 0;
    if (doubled) {
      both -= file_penalty[f];
      weaknesses++;
    }
    if (isolated) {
      both -= file_penalty[f];
      weaknesses++;
    }
    if (backward) {
      both -= file_penalty[f];
      weaknesses++;
    }
    if (supported) both += 10;
    mg += both;
    eg += both;
    if (candidate) {
      mg += candidate_bonus[rel] / 2;
      eg += candidate_bonus[rel];
    }
  }

  // Zero ends the list, as no pawn can stand on a1. A full list of eight has no terminator, so
  // readers must stop at eight too.
  if (n < 8) e->passers[c][n] = 0;
  // Files without own pawns add to the storm on their wing: open g and h files add 60.
  if (half_open & 0x80) storm_k += 30;
  if (half_open & 0x40) storm_k += 30;
  if (half_open & 0x20) storm_k += 20;
  if (half_open & 0x01) storm_q += 20;
  if (half_open & 0x02) storm_q += 30;
  if (half_open & 0x04) storm_q += 20;
  // Many doubled and isolated pawns can count more weaknesses than the table has.
  const int penalty = weakness_penalty[weaknesses < 8 ? weaknesses : 8];
  mg -= penalty;
  eg -= penalty;

  e->structure_mg[c] = (int16_t)mg;
  e->structure_eg[c] = (int16_t)eg;
  e->half_open[c] = (uint8)half_open;
  e->storm_kingside[c] = (int8_t)(uint8)storm_k;  // kept modulo 256
  e->storm_queenside[c] = (int8_t)(uint8)storm_q;
  e->space[c] = (uint8)(space < 24 ? space : 24);
}

// Returns 1 to 6, tested in order, so a d-pawn and e-pawn attacking each other (5) take precedence
// over blocked pairs.
int centre_class(const ST_POSITION* pos) {
  const int D = 3, E = 4;
  const uint8* w = pos->pawn_files_ptr[WHITE];
  const uint8* b = pos->pawn_files_ptr[BLACK];
  // Counts occupied files per colour, not pawns: doubled d-pawns count once.
  const int n = (w[D] != 0) + (w[E] != 0) + (b[D] != 0) + (b[E] != 0);
  if (n <= 1) return 1;
  for (int r = 1; r <= 5; r++) {
    if (holds(pos, make_square(D, r), W_PAWN) && holds(pos, make_square(E, r + 1), B_PAWN))
      return 5;
    if (holds(pos, make_square(E, r), W_PAWN) && holds(pos, make_square(D, r + 1), B_PAWN))
      return 5;
  }
  auto blocked = [&](int file, int r) {
    return holds(pos, make_square(file, r), W_PAWN) && holds(pos, make_square(file, r + 1), B_PAWN);
  };
  // The first blocked pair found turns 6 into 4; an e-file pair found after another one gives 3.
  if (n == 4) {
    int cls = 6;
    for (int r = 1; r <= 5; r++)
      if (blocked(D, r)) cls = 4;
    for (int r = 1; r <= 5; r++)
      if (blocked(E, r)) cls = cls == 6 ? 4 : 3;
    return cls;
  }
  for (int r = 1; r <= 6; r++)
    if (blocked(D, r) || blocked(E, r)) return 4;
  return 2;
}

ST_PAWN_ENTRY* try_alloc(uint32_t entries) {
  return static_cast<ST_PAWN_ENTRY*>(pawn_table_alloc(entries, sizeof(ST_PAWN_ENTRY)));
}

}  // namespace

// Needs a file clear of pawns ahead, at most one enemy pawn ahead on the neighbouring files, and
// an own pawn level or behind there. A white e4 pawn with a d3 pawn qualifies against a black pawn
// on d5, but not against d5 and f6. Passed pawns can meet this as well, so the scan excludes them
// first.
bool is_candidate_passer(const ST_POSITION* pos, int p, int c) {
  const int f = p & 15, rank = p >> 4, o = c ^ 1;
  const uint8 m = ahead_mask[c][rank];
  const uint8* own = pos->pawn_files_ptr[c];
  const uint8* enemy = pos->pawn_files_ptr[o];
  if ((own[f] | enemy[f]) & m) return false;
  if (popcount8[enemy[f - 1] & m] + popcount8[enemy[f + 1] & m] >= 2) return false;
  return ((behind_mask[c][rank] | (1 << rank)) & (own[f - 1] | own[f + 1])) != 0;
}

// `thread` is not checked and must be below MAX_THREADS. The returned entry is overwritten when
// the same thread later evaluates another pawn key that maps to it.
const ST_PAWN_ENTRY* evaluate_pawns(const ST_POSITION* pos, uint32_t thread) {
  const PawnSlot& slot = slots[thread];
  ST_PAWN_ENTRY* e = &slot.table[pos->pawn_key & slot.mask];
  // The full key is compared because different keys share an index. Without the valid test, an
  // untouched entry would match a pawn key of 0.
  if (e->valid && e->pawn_key == pos->pawn_key) return e;

  e->pawn_key = pos->pawn_key;
  e->valid = 0;
  scan_colour(pos, WHITE, e);
  scan_colour(pos, BLACK, e);
  e->centre_class = (uint8)centre_class(pos);
  e->valid = 1;
  return e;
}

namespace {
size_t slot_bytes(int t) { return (size_t)(slots[t].mask + 1) * sizeof(ST_PAWN_ENTRY); }

// The size comes from the mask, so the table is released before the slot is reset. Old entries in
// the static table remain usable, since they depend on the pawns alone.
void free_slot(int t) {
  if (slots[t].owned) platform_table_free(slots[t].table, slot_bytes(t));
  slots[t] = {fallback_tables[t], FALLBACK_ENTRIES - 1, false, true};
}
}  // namespace

void pawn_tables_free() {
  for (int t = 0; t < MAX_THREADS; t++) free_slot(t);
}

namespace {
// Falls back to smaller tables when memory is short; the static table
// remains when nothing can be had.
void alloc_slot(int t) {
  // Halving keeps the size a power of two, provided PAWN_TABLE_ENTRIES is one. It stops above the
  // static table's size, where a heap table would gain nothing.
  for (uint32_t entries = PAWN_TABLE_ENTRIES; entries > FALLBACK_ENTRIES; entries /= 2) {
    if (ST_PAWN_ENTRY* table = try_alloc(entries)) {
      slots[t] = {table, entries - 1, true, false};
      return;
    }
  }
}
}  // namespace

// Discards all cached entries; slots from n on are left with their static tables.
void alloc_pawn_tables(int n) {
  pawn_tables_free();
  if (n > MAX_THREADS) n = MAX_THREADS;
  for (int t = 0; t < n; t++) alloc_slot(t);
}

// Full-size tables survive with their contents. Smaller ones are given up and requested again at
// full size, and slots from n on are not touched.
void keep_pawn_tables(int n) {
  if (n > MAX_THREADS) n = MAX_THREADS;
  for (int t = 0; t < n; t++)
    if (!slots[t].owned || slots[t].mask + 1 < PAWN_TABLE_ENTRIES) {
      free_slot(t);
      alloc_slot(t);
    }
}

// Replacement comes first because a new table starts unmapped; each table is then populated only
// once.
void prepare_pawn_tables(int n) {
  keep_pawn_tables(n);
  if (n > MAX_THREADS) n = MAX_THREADS;
  for (int t = 0; t < n; t++)
    if (!slots[t].mapped) {
      platform_table_populate(slots[t].table, slot_bytes(t));
      slots[t].mapped = true;
    }
}

uint32_t pawn_table_entries(uint32_t thread) { return slots[thread].mask + 1; }
