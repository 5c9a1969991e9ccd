// The searches: root, alpha-beta and quiescence, with the small rule
// predicates they ask by name. Every search thread passes its own position
// copy, its own stack of MAX_PLY entries and its index.
#pragma once
#include "core/position.h"
#include "search/search_stack.h"

// Alpha-beta search of one node below the root (ply 1..62); depth in 1/ONE_PLY
// ply. The position is the same on return.
int32_t search(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t alpha, int32_t beta,
               int32_t depth, bool null_allowed, int thread);
// Quiescence search; depth is below one ply and may be negative, start_ply the
// ply at which this quiescence search began.
int32_t qsearch(ST_POSITION* pos, ST_SEARCH_PLY* stack, int ply, int32_t alpha, int32_t beta,
                int32_t depth, int start_ply, int thread);

// The line of `ply` becomes its current_move followed by the line of ply + 1.
void update_pv(ST_SEARCH_PLY* stack, int ply);
// Fifty-move rule, lack of material, repetition.
bool is_draw(const ST_POSITION* pos);

// Each thread's quiescence node count and the end of its move buffer (null:
// not checked; a node whose list might not fit scores statically instead of
// generating) are threads[t].qnode_count and threads[t].move_list_limit.

// --- Rule predicates.
// Static material and square-table gain of a move for the side to move (before it is made).
int32_t move_gain(const ST_POSITION* pos, T_MOVE move);
// Extension of ss->current_move, just made; stored in ss->extension too.
int32_t extension_amount(const ST_POSITION* pos, ST_SEARCH_PLY* ss, uint32_t mate_threat);
// The move (just made) may be searched with a late-move reduction.
bool can_reduce(const ST_POSITION* pos, bool pv_node, T_MOVE move);
// A quiet move at shallow depth may be skipped for its poor record (before it is made).
bool history_prune(const ST_POSITION* pos, T_MOVE move);
// The node may return beta at once; dks is the change of the mover's king-safety term.
bool static_null_prune(const ST_POSITION* pos, const ST_SEARCH_PLY* stack, int ply, int32_t depth,
                       int32_t beta, int32_t dks);
// The null-move reply `second` is connected to `first`, the move that led to the node.
bool moves_connected(const ST_POSITION* pos, T_MOVE first, T_MOVE second);

// --- Root search (thread 0).
struct ST_ROOT_MOVE {
  T_MOVE move;  // 0 ends the list
  int32_t qscore;
  int32_t score;   // -INFINITE_SCORE when it did not beat the iteration's best
  uint32_t bound;  // 3 exact, 2 failed low
  uint32_t iteration;
  uint64_t nodes_last;
  uint64_t nodes_total;
};
constexpr int MAX_ROOT_MOVES = 512;
constexpr int MAX_ITERATIONS = 60;
extern ST_ROOT_MOVE root_moves[MAX_ROOT_MOVES];
extern uint32_t root_move_count;
extern uint32_t root_index;
extern uint32_t root_research;
extern T_MOVE easy_move;
extern int32_t mate_iterations;

// searchmoves ends with 0 (empty when its first element is 0).
void search_root(const T_MOVE* searchmoves);
int cmp_root_by_qscore(const ST_ROOT_MOVE* a, const ST_ROOT_MOVE* b);
int cmp_root_by_score(const ST_ROOT_MOVE* a, const ST_ROOT_MOVE* b);
