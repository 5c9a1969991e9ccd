// Accumulators and terms of one evaluation, shared by eval.cpp and
// eval_terms.cpp.
#pragma once
#include "core/position.h"
#include "eval/king_safety.h"
#include "eval/pawns.h"

struct ST_EVAL_STATE {
  const ST_POSITION* pos;
  const ST_PAWN_ENTRY* pawns;
  int32_t npm[2];  // non-pawn material
  int32_t M;       // npm of both colours: the phase

  int32_t mg_terms[2], eg_terms[2], both_terms[2];
  int32_t mobility_mg[2], mobility_eg[2];
  int32_t development[2], space[2], passed[2], proximity[2];
  int32_t king_safety[2], shelter[2], shelter_short[2], shelter_long[2], storm[2];

  int32_t undeveloped[2], few_moves[2], seventh_count[2], bishop_colours[2];
  int32_t unstoppable_count[2], unstoppable_steps[2];

  int32_t draw_scale[2];
  int32_t mg, eg;  // the two sums before the blend, tempo included

  // Filled by eval_pieces, read by king safety; left out of the clearing at
  // the start of an evaluation.
  ST_ATTACK_MAP attacks[2];
};

// The evaluation without the cache, leaving every accumulator in *st.
int32_t evaluate_uncached(const ST_POSITION* pos, int32_t info[4], uint32_t thread,
                          ST_EVAL_STATE* st);

// King nearness to all pawns, both colours (only while M is below the
// middlegame bound).
void eval_pawn_proximity(ST_EVAL_STATE* st);
// Knights, bishops, rooks and queens of colour c, then its development.
void eval_pieces(ST_EVAL_STATE* st, int c);
// Seventh rank, few-moves pieces, bishop pair and material adjustments.
void eval_piece_summary(ST_EVAL_STATE* st, int c);
void eval_space(ST_EVAL_STATE* st, int c);
void eval_passed_pawns(ST_EVAL_STATE* st, int c);
void eval_unstoppable(ST_EVAL_STATE* st);

int32_t knight_outpost(const ST_POSITION* pos, int sq, int c);
int32_t bishop_outpost(const ST_POSITION* pos, int sq, int c);
int32_t rook_outpost(const ST_POSITION* pos, int sq, int c);
