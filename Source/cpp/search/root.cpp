// The iterative-deepening driver on thread 0.
#include <cstdint>

#include "core/attacks.h"
#include "core/movegen.h"
#include "eval/eval.h"
#include "eval/search_params.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/threads.h"
#include "tablebase/nalimov.h"

ST_ROOT_MOVE root_moves[MAX_ROOT_MOVES];
uint32_t root_move_count;
uint32_t root_index;
uint32_t root_research;
T_MOVE easy_move;
int32_t mate_iterations;

namespace {

constexpr int MOVE_BUFFER_SIZE = 2048;

ST_POSITION root_position;
ST_SEARCH_PLY root_stack[MAX_PLY];
// Room for one more full list beyond the buffer, since a node stops
// generating only when a list might not fit.
ST_MOVE_ENTRY root_buffer[MOVE_BUFFER_SIZE + MAX_MOVES];
int32_t best_move_changes[MAX_ITERATIONS + 1];

// The searchmoves entry, when the list names it, as generated (with its
// mover and capture bits); 0 when it is no generated move.
T_MOVE generated_match(const ST_MOVE_ENTRY* begin, const ST_MOVE_ENTRY* end, T_MOVE wanted) {
  for (const ST_MOVE_ENTRY* e = begin; e != end; e++)
    if ((e->move & MOVE_KEY_MASK) == (wanted & MOVE_KEY_MASK)) return e->move;
  return 0;
}

bool already_listed(T_MOVE m) {
  for (uint32_t i = 0; i < root_move_count; i++)
    if (root_moves[i].move == m) return true;
  return false;
}

void add_root_move(ST_POSITION* pos, T_MOVE m) {
  if (root_move_count >= MAX_ROOT_MOVES - 1 || already_listed(m) || !is_legal(pos, m)) return;
  ST_ROOT_MOVE& r = root_moves[root_move_count];
  r.move = m;
  r.nodes_last = r.nodes_total = 0;
  ST_SEARCH_PLY* stack = root_stack;
  stack[0].current_move = m;
  stack[1].eval_valid = 0;
  ST_UNDO undo;
  make_move(pos, m, &undo);
  r.qscore = -qsearch(pos, stack, 1, -INFINITE_SCORE, INFINITE_SCORE, 0, 0, 0);
  r.score = -INFINITE_SCORE;
  r.bound = 0;
  r.iteration = 0;
  unmake_move(pos, m, &undo);
  root_move_count++;
  root_moves[root_move_count].move = 0;
}

// The orders never report equality (not even of an entry with itself), so
// no library sort may use them; an insertion sort never compares an entry
// with itself and keeps the list order where the order leaves it open.
void sort_root_moves(int (*cmp)(const ST_ROOT_MOVE*, const ST_ROOT_MOVE*)) {
  for (uint32_t i = 1; i < root_move_count; i++) {
    ST_ROOT_MOVE x = root_moves[i];
    uint32_t j = i;
    while (j > 0 && cmp(&x, &root_moves[j - 1]) < 0) {
      root_moves[j] = root_moves[j - 1];
      j--;
    }
    root_moves[j] = x;
  }
}

bool stopping() { return search_state.load(std::memory_order_relaxed) == STATE_STOP; }

}  // namespace

int cmp_root_by_qscore(const ST_ROOT_MOVE* a, const ST_ROOT_MOVE* b) {
  if (a->move == best_line[0]) return -1;
  if (b->move == best_line[0]) return 1;
  return a->qscore > b->qscore ? -1 : 1;
}

int cmp_root_by_score(const ST_ROOT_MOVE* a, const ST_ROOT_MOVE* b) {
  if (a->iteration > b->iteration && a->bound == BOUND_EXACT) return -1;
  if (b->iteration > a->iteration && b->bound == BOUND_EXACT) return 1;
  if (a->score != b->score) return a->score > b->score ? -1 : 1;
  return a->nodes_last > b->nodes_last ? -1 : 1;
}

void search_root(const T_MOVE* searchmoves) {
  wake_helpers(search_params.Max_CPUs);
  hash_new_search();
  nalimov.probes.store(0, std::memory_order_relaxed);
  nalimov.hits.store(0, std::memory_order_relaxed);

  ST_POSITION* pos = &root_position;
  *pos = current_position;
  ST_SEARCH_PLY* stack = root_stack;
  stack[0].move_list = root_buffer;
  threads[0].move_list_limit = root_buffer + MOVE_BUFFER_SIZE + MAX_MOVES;

  history_clear();
  for (int p = 0; p < 2; p++)
    stack[p].killer1 = stack[p].killer2 = stack[p].mate_killer = MOVE_NONE;
  stack[0].in_check = pos->checkers;
  stack[0].reduced = 0;
  stack[0].extension = 0;
  stack[0].eval_valid = 0;
  for (int t = 0; t < MAX_THREADS; t++) threads[t].stop.store(0, std::memory_order_relaxed);

  ST_MOVE_ENTRY* end;
  if (pos->checkers) {
    end = generate_evasions(pos, stack[0].move_list);
    stack[0].evasions = (uint32_t)(end - stack[0].move_list);
  } else {
    end = generate_moves(pos, stack[0].move_list);
  }
  stack[1].move_list = end;

  root_move_count = 0;
  root_moves[0].move = 0;
  if (!searchmoves || searchmoves[0] == 0) {
    for (ST_MOVE_ENTRY* e = stack[0].move_list; e != end; e++) add_root_move(pos, e->move);
  } else {
    // Only generated moves (evasions when in check) can be legal root moves.
    for (const T_MOVE* s = searchmoves; *s; s++) {
      T_MOVE m = generated_match(stack[0].move_list, end, *s);
      if (m) add_root_move(pos, m);
    }
  }

  stack[0].static_eval = evaluate(pos, stack[0].king_safety, 0, &stack[0].eval_flag);
  stack[0].eval_valid = 1;
  reduction_stats_clear();

  for (;;) {
    int i = search_iteration + 1;
    search_iteration = i;
    if (i <= MAX_ITERATIONS) best_move_changes[i] = 0;
    if (i <= 5) extra_time = 0;
    enter_node(pos, stack, 0, 0);
    // The root node keeps its static values across iterations.
    stack[0].in_check = pos->checkers;
    int32_t best = -INFINITE_SCORE;

    sort_root_moves(i <= 2 ? cmp_root_by_qscore : cmp_root_by_score);
    best_line[0] = root_move_count ? root_moves[0].move : MOVE_NONE;
    best_line[1] = MOVE_NONE;
    // Until a search result replaces it, the answer is the first root move.
    if (best_move == 0 && root_move_count) best_move = root_moves[0].move;
    root_index = 0;

    if (i == 2) {
      easy_move = root_move_count ? root_moves[0].move : 0;
      for (uint32_t k = 1; k < root_move_count; k++)
        if (root_moves[k].qscore >= root_moves[0].qscore - 256) easy_move = 0;
    }

    for (uint32_t k = 0; k < root_move_count && root_moves[k].move; k++) {
      root_index = k + 1;
      ST_ROOT_MOVE& r = root_moves[k];
      T_MOVE m = r.move;
      uint64_t n = node_count();
      stack[0].current_move = m;
      stack[1].eval_valid = 0;
      ST_UNDO undo;
      make_move(pos, m, &undo);
      int32_t e = extension_amount(pos, &stack[0], 0);
      int32_t depth = (i - 1) * ONE_PLY + e;
      root_research = 0;
      int32_t v = -search(pos, stack, 1, -best - 1, -best, depth, true, 0);
      if (v > best && v < INFINITE_SCORE && !stopping()) {
        root_research = 1;
        v = -search(pos, stack, 1, -INFINITE_SCORE, -best, depth, true, 0);
      }
      unmake_move(pos, m, &undo);
      if (i >= 5 && !stopping()) search_hooks.poll_input();
      uint64_t spent = node_count() - n;
      r.nodes_last = spent;
      r.nodes_total += spent;
      if (stopping()) return;
      if (v <= best) {
        r.score = -INFINITE_SCORE;
        r.bound = BOUND_UPPER;
        r.iteration = (uint32_t)i;
      } else {
        r.score = v;
        r.bound = BOUND_EXACT;
        r.iteration = (uint32_t)i;
        best = v;
        update_pv(stack, 0);
        int len = 0;
        while (len < MAX_PLY - 1 && stack[0].pv[len] != MOVE_NONE) {
          best_line[len] = stack[0].pv[len];
          len++;
        }
        best_line[len] = MOVE_NONE;
        best_move = best_line[0];
        ponder_move = best_line[1];
        if (root_index > 1 && i <= MAX_ITERATIONS) best_move_changes[i]++;
        search_hooks.print_pv_info(best_line, i, v);
      }
    }
    // A small tree runs whole iterations between two polls: its time limits
    // are tested here too.
    check_time_and_report(false);
    if (stopping()) return;
    if (best >= MATE_BOUND || best <= -MATE_BOUND) mate_iterations++;

    int32_t elapsed = elapsed_ms();
    int32_t T = target_time;
    uint32_t state = search_state.load();
    bool timed = !no_clock && state != STATE_PONDERING;
    uint64_t nodes = node_count();
    if (timed && i >= 5 && root_move_count == 1) return;
    if (timed && i >= 3 && mate_iterations >= 2) return;
    if (easy_move != best_line[0]) easy_move = 0;
    if (timed && i >= 5 && easy_move != 0) {
      uint64_t first = root_moves[0].nodes_total;
      if (first > nodes * 85 / 100 && elapsed > T / 16) return;
      if (first > nodes * 99 / 100 && elapsed > T / 32) return;
    }
    int64_t extra = (i >= 6 && i <= MAX_ITERATIONS) ? (int64_t)best_move_changes[i - 1] * (T / 6) +
                                                          (int64_t)best_move_changes[i] * (T / 3)
                                                    : 0;
    extra_time = (int32_t)(extra > INT32_MAX ? INT32_MAX : extra);
    if (timed && (int64_t)elapsed > (int64_t)(T + extra_time) * 80 / 128) return;
    if (i >= MAX_ITERATIONS) {
      // The stack allows no deeper iteration. A search without a clock
      // returns here; start_search waits for "stop" where one is owed.
      if (!no_clock && state == STATE_PONDERING) wait_for_release(true);
      return;
    }
    if (depth_limit != 0 && (uint32_t)i >= depth_limit) return;
    if (stopping()) return;
  }
}
