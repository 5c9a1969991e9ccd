/*
 * Defines the game position and the lookup tables, and rebuilds the position's derived data from
 * its board. build_piece_lists works on whichever position it is given, while
 * build_pawn_file_masks and count_pieces work on current_position. The chains must be built before
 * count_pieces, which walks them. The attack table is computed from the step lists and kind masks
 * and is then looked up by the difference of two squares.
 */
#include "core/position.h"

#include <cstdlib>

#include "core/bitboard.h"

ST_POSITION current_position;

// Files count from 0 for a, so these are the usual e, h and a files. The castling generator takes
// a value of 8 or more as no castling.
uint32_t castle_king_file = 4;
uint32_t castle_rook_file_kingside = 7;
uint32_t castle_rook_file_queenside = 0;

// Step lists by piece code, each ended by 0; the order is the generators' order.
const int32_t step_vectors[16][16] = {
    {0},
    {15, 17, 0},
    {33, 31, 18, 14, -14, -18, -31, -33, 0},
    {17, 15, -15, -17, 0},
    {16, 1, -1, -16, 0},
    {17, 16, 15, 1, -1, -15, -16, -17, 0},
    {17, 16, 15, 1, -1, -15, -16, -17, 0},
    {0},
    {0},
    {-15, -17, 0},
    {-33, -31, -18, -14, 14, 18, 31, 33, 0},
    {-17, -15, 15, 17, 0},
    {-16, -1, 1, 16, 0},
    {-17, -16, -15, -1, 1, 15, 16, 17, 0},
    {-17, -16, -15, -1, 1, 15, 16, 17, 0},
    {0},
};

// Bit 0 marks diagonal sliders and bit 1 straight ones, so a queen has 3 and a man that does not
// slide has 0.
const uint32_t slider_kind[PIECE_CODE_RANGE] = {0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0};
// White and black pawns need separate bits because they capture in opposite directions; the other
// types share one bit for both colours.
const uint32_t attack_kind_bit[PIECE_CODE_RANGE] = {0, 1, 4, 16, 32, 64, 8, 0,
                                                    0, 2, 4, 16, 32, 64, 8, 0};
const uint32_t piece_value[PIECE_CODE_RANGE] = {
    0, 256, (uint32_t)build::knight_value, (uint32_t)build::bishop_value, 1280, 2560, 4096, 0,
    0, 256, (uint32_t)build::knight_value, (uint32_t)build::bishop_value, 1280, 2560, 4096, 0};
const int32_t pawn_push[2] = {16, -16};

uint8 relative_rank[2][128];
uint8 popcount8[256];
ST_ATTACK_ENTRY attack_table[256];
uint8 distance_table[255];

// Each head first links to the next lower type's head, so an empty list ends at once. Squares are
// then inserted in rising order right behind the head, which leaves the highest first: white rooks
// on 0 and 7 are visited as 7, 0.
void build_piece_lists(ST_POSITION* pos) {
  for (int c = 0; c < 2; c++) {
    for (int t = KING; t >= KNIGHT; t--) {
      int head = list_head(make_piece(c, t));
      pos->link[head][1] = (uint8)(head - 1);
      pos->link[head - 1][0] = (uint8)head;
    }
    pos->link[list_head(make_piece(c, PAWN))][1] = PIECE_LIST_END;
  }
  pos->colour_set[0] = pos->colour_set[1] = pos->pawn_set[0] = pos->pawn_set[1] = 0;
  for (uint64_t& set : pos->type_set) set = 0;
  for (int sq = 0; sq < 120; sq++) {
    int code = pos->board[sq];
    if (code == EMPTY_SQUARE || code == OFF_BOARD) continue;
    chain_insert_after_head(pos, code, sq);
    pos->colour_set[piece_colour(code)] |= square_bit(sq);
    if (piece_type(code) == PAWN) pos->pawn_set[piece_colour(code)] |= square_bit(sq);
    pos->type_set[piece_type(code)] |= square_bit(sq);
  }
}

void build_pawn_file_masks() {
  ST_POSITION* pos = &current_position;
  std::memset(pos->pawn_files, 0, sizeof pos->pawn_files);
  // The four elements on either side of the files stay zero, so looking one file beyond a or h
  // finds no pawns.
  pos->pawn_files_ptr[0] = &pos->pawn_files[0][4];
  pos->pawn_files_ptr[1] = &pos->pawn_files[1][4];
  for (int sq = 0; sq < 120; sq++) {
    int code = pos->board[sq];
    if (code == W_PAWN || code == B_PAWN)
      pos->pawn_files_ptr[piece_colour(code)][sq & 15] |= (uint8)(1 << (sq >> 4));
  }
}

void count_pieces() {
  ST_POSITION* pos = &current_position;
  std::memset(pos->count, 0, sizeof pos->count);
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= QUEEN; t++)
      for (int sq = pos->first_of(make_piece(c, t)); sq < 120; sq = pos->next_of(sq))
        pos->count[c][t]++;
}

void init_popcount_and_ranks() {
  for (int b = 0; b < 256; b++) {
    int n = 0;
    for (int v = b; v; v >>= 1) n += v & 1;
    popcount8[b] = (uint8)n;
  }
  for (int sq = 0; sq < 128; sq++) {
    relative_rank[0][sq] = (uint8)(sq >> 4);
    // Flipping the rank bits mirrors the board for black: square 0x60 gets rank 1, as 0x10 does
    // for white.
    relative_rank[1][sq ^ 0x70] = (uint8)(sq >> 4);
  }
}

void init_attack_table() {
  std::memset(attack_table, 0, sizeof attack_table);
  for (int origin = 0; origin < 120; origin++) {
    for (int code = 1; code <= 14; code++) {
      for (const int32_t* st = step_vectors[code]; *st; st++) {
        int step = *st;
        for (int target = origin + step; target >= 0 && !off_board(target); target += step) {
          // Only the difference matters, so any origin fills the entry for all: a rook from 0 to 3
          // uses index 125 with step 1.
          ST_ATTACK_ENTRY& e = attack_table[128 + origin - target];
          e.kind |= (uint8)attack_kind_bit[code];
          e.step = (int8_t)step;
          if (!slider_kind[code]) break;
        }
      }
    }
  }
}

void init_distance_table() {
  for (int a = 0; a < 128; a++)
    for (int b = 0; b < 128; b++) {
      int dr = std::abs((a >> 4) - (b >> 4)), df = std::abs((a & 15) - (b & 15));
      distance_table[127 + a - b] = (uint8)(dr > df ? dr : df);
    }
}
