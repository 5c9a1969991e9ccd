// CTG opening book: the .ctg/.cto/.ctb files, the position signature and the
// choice of a book move. Every failure is silent and means "no book move".
#pragma once
#include "core/position.h"

class cBook {
 public:
  ZEMBA_REV13_VIRTUAL ~cBook();
};
extern cBook book;

// A position as the book stores it: header byte, then the coded board, the
// en-passant file and the castling rights.
struct ctg_signature_t {
  uint8 data[64];  // bytes from `length` on are 0
  int32_t length;  // bytes in use, header included
};

// One book entry as read from a page.
struct ctg_entry_t {
  int32_t move_count;     // pairs in move_pairs
  uint8 move_pairs[100];  // move byte, annotation byte; room for 50 moves
  int32_t games;
  int32_t wins;  // of the side that moved into the position
  int32_t losses;
  int32_t draws;
  int32_t unused_stats[5];
  int32_t recommendation;
  int32_t unused_tail[2];
};

constexpr int CTG_MAX_MOVES = 50;
constexpr int CTG_PAGE_SIZE = 4096;

// Closes an open book and opens the one whose .ctg file is `filename` (the
// .cto and .ctb names replace its last character). True when open afterwards.
// An empty name opens nothing.
bool init_ctg_book(const char* filename);
// Closes the ctg and cto files when they are open.
void ctg_close_files();
bool ctg_book_open();

// The book's move for the position (current_position unless a test passes
// another record), or 0. The position is made on and restored.
T_MOVE ctg_book_move(ST_POSITION* pos = &current_position);

// Lookup steps, exposed for tests.
void position_to_ctg_signature(const ST_POSITION* pos, ctg_signature_t* sig);
uint32_t ctg_signature_hash(const ctg_signature_t* sig);
bool ctg_get_page_index(uint32_t hash, int32_t* page);
bool ctg_lookup_entry(int32_t page, const ctg_signature_t* sig, ctg_entry_t* entry);
bool ctg_get_entry(const ST_POSITION* pos, ctg_entry_t* entry);

// Decoding and choice.
T_MOVE byte_to_move(ST_POSITION* pos, uint8 move_byte);
T_MOVE ctg_squares_to_move(ST_POSITION* pos, int from, int to);
int64_t ctg_move_weight(ST_POSITION* pos, T_MOVE move, uint8 annotation, bool* recommended);
bool ctg_pick_move(ST_POSITION* pos, const ctg_entry_t* entry, T_MOVE* move);
