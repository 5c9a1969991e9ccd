// The position record, its piece chains and the static board tables.
#pragma once
#include <cstddef>
#include <cstring>

#include "core/types.h"

constexpr int KEY_HISTORY_SIZE = 1024;
constexpr int PIECE_LIST_END = 143;
constexpr inline int list_head(int code) { return 128 + code; }

struct ST_POSITION {
  uint8 squares[256];    // element 64 + sq is 0x88 square sq; guard bands hold OFF_BOARD
  uint8* board;          // &squares[64]
  uint8 link[256][2];    // {previous, next}; 128 + code is the head of that code's list
  uint32_t last_move;    // 1 after set-up, 0 after a null move
  uint32_t ep_square;    // 0 for none
  uint32_t castle_lost;  // bit 0 white short, 1 white long, 2 black short, 3 black long
  uint32_t fifty;
  uint32_t game_ply;
  uint32_t side;
  uint32_t xside;
  uint32_t count[2][8];
  int32_t material[2];
  int32_t pst[2];
  uint32_t checkers;
  uint32_t checker_sq[2];
  uint64_t key;
  uint64_t pawn_key;
  // The board again as square sets (bit rank * 8 + file), for the evaluation,
  // the exchange evaluation, the attack tests and the capture generator.
  uint64_t colour_set[2];  // every man of the colour
  uint64_t pawn_set[2];
  uint64_t type_set[8];      // by piece type, both colours
  uint8 pawn_files[2][16];   // elements 4..11 are files a..h, bit r = pawn on rank r
  uint8* pawn_files_ptr[2];  // &pawn_files[c][4]
  // Last, so that a copy for a search can leave out what it will never read.
  uint64_t key_history[KEY_HISTORY_SIZE];

  ST_POSITION() {
    std::memset(this, 0, sizeof *this);
    reaim();
  }
  // Copies re-aim the three self pointers so that no copy shares memory with its source.
  ST_POSITION(const ST_POSITION& o) {
    std::memcpy(this, &o, sizeof *this);
    reaim();
  }
  ST_POSITION& operator=(const ST_POSITION& o) {
    if (this != &o) {
      std::memmove(this, &o, sizeof *this);
      reaim();
    }
    return *this;
  }
  void reaim() {
    board = &squares[64];
    pawn_files_ptr[0] = &pawn_files[0][4];
    pawn_files_ptr[1] = &pawn_files[1][4];
  }

  // The copy a search thread works on: the keys of the positions before the
  // last irreversible move are left out, since no draw test looks that far
  // back, now or after any move made from here.
  void copy_for_search(const ST_POSITION& o) {
    std::memcpy(static_cast<void*>(this), &o, offsetof(ST_POSITION, key_history));
    reaim();
    const uint32_t from = o.game_ply > o.fifty ? o.game_ply - o.fifty : 0;
    if (o.game_ply > from && o.game_ply <= (uint32_t)KEY_HISTORY_SIZE)
      std::memcpy(&key_history[from], &o.key_history[from], sizeof(uint64_t) * (o.game_ply - from));
  }

  int king_square(int colour) const { return link[list_head(make_piece(colour, KING))][1]; }
  // First piece of one type's list; the list ends at the first link >= 120.
  int first_of(int code) const { return link[list_head(code)][1]; }
  int next_of(int sq) const { return link[sq][1]; }
};

// The game position.
extern ST_POSITION current_position;

// Castling globals (set by the FEN reader, shared by both colours).
extern uint32_t castle_king_file;
extern uint32_t castle_rook_file_kingside;
extern uint32_t castle_rook_file_queenside;

// Static tables.
struct ST_ATTACK_ENTRY {
  uint8 kind;
  int8_t step;
};
extern const int32_t step_vectors[16][16];
extern const uint32_t slider_kind[PIECE_CODE_RANGE];
extern const uint32_t attack_kind_bit[PIECE_CODE_RANGE];
extern const uint32_t piece_value[PIECE_CODE_RANGE];
extern const int32_t pawn_push[2];
extern uint8 relative_rank[2][128];
extern uint8 popcount8[256];
extern ST_ATTACK_ENTRY attack_table[256];
extern uint8 distance_table[255];

inline const ST_ATTACK_ENTRY& attack_entry(int diff) { return attack_table[128 + diff]; }
inline int distance_entry(int diff) { return distance_table[127 + diff]; }

void build_piece_lists(ST_POSITION* pos);
void build_pawn_file_masks();
void count_pieces();
void init_attack_table();
void init_distance_table();
void init_popcount_and_ranks();

// Chain edits shared by make and unmake.
inline void chain_unlink(ST_POSITION* pos, int sq) {
  int prev = pos->link[sq][0], next = pos->link[sq][1];
  pos->link[prev][1] = (uint8)next;
  pos->link[next][0] = (uint8)prev;
}
inline void chain_insert_after_head(ST_POSITION* pos, int code, int sq) {
  int head = list_head(code);
  int next = pos->link[head][1];
  pos->link[sq][1] = (uint8)next;
  pos->link[next][0] = (uint8)sq;
  pos->link[sq][0] = (uint8)head;
  pos->link[head][1] = (uint8)sq;
}
// The node of `to` takes over the chain place of `from`.
inline void chain_move(ST_POSITION* pos, int from, int to) {
  int prev = pos->link[from][0], next = pos->link[from][1];
  pos->link[to][0] = (uint8)prev;
  pos->link[to][1] = (uint8)next;
  pos->link[prev][1] = (uint8)to;
  pos->link[next][0] = (uint8)to;
}

// Walk over empty squares from `from` toward `to` with the attack-table step;
// returns the first non-empty square reached (== to when the line is open).
inline int walk_toward(const ST_POSITION* pos, int from, int to) {
  int step = attack_entry(from - to).step;
  int s = from + step;
  while (s != to && pos->board[s] == EMPTY_SQUARE) s += step;
  return s;
}
