// Basic value types shared by every module: squares, piece codes, moves, scores.
#pragma once
#include <cstddef>
#include <cstdint>

#include "build_config.h"

typedef uint8_t uint8;
typedef uint32_t T_MOVE;

enum { WHITE = 0, BLACK = 1 };

// Piece types and codes: code = type | colour << 3.
enum { PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
enum : uint8 {
  W_PAWN = 1,
  W_KNIGHT,
  W_BISHOP,
  W_ROOK,
  W_QUEEN,
  W_KING,
  B_PAWN = 9,
  B_KNIGHT,
  B_BISHOP,
  B_ROOK,
  B_QUEEN,
  B_KING,
  EMPTY_SQUARE = 16,
  OFF_BOARD = 32
};
// Tables indexed by a board element's code are sized so that EMPTY_SQUARE and
// OFF_BOARD index zero entries.
constexpr int PIECE_CODE_RANGE = 64;

constexpr inline int piece_type(int code) { return code & 7; }
constexpr inline int piece_colour(int code) { return code >> 3; }
constexpr inline int make_piece(int colour, int type) { return type | colour << 3; }

// 0x88 squares.
constexpr inline bool off_board(int sq) { return (sq & 0x88) != 0; }
constexpr inline int square_64(int sq) { return (sq + (sq & 7)) >> 1; }
constexpr inline int make_square(int file, int rank) { return rank * 16 + file; }
constexpr inline int rank_of(int sq) { return sq >> 4; }
constexpr inline int file_of(int sq) { return sq & 15; }

// T_MOVE layout.
constexpr T_MOVE MOVE_NULL = 0;
constexpr T_MOVE MOVE_NONE = 1;
constexpr T_MOVE MOVE_EP_FLAG = 1u << 23;
constexpr T_MOVE MOVE_CASTLE_FLAG = 1u << 24;
constexpr T_MOVE MOVE_KEY_MASK = 0x1ffff;  // squares and promotion: what identifies a move

constexpr inline int move_to(T_MOVE m) { return m & 0x7f; }
constexpr inline int move_from(T_MOVE m) { return (m >> 7) & 0x7f; }
constexpr inline int move_promotion(T_MOVE m) { return (m >> 14) & 7; }
constexpr inline int move_piece(T_MOVE m) { return (m >> 17) & 7; }
constexpr inline int move_captured(T_MOVE m) { return (m >> 20) & 7; }
constexpr inline bool move_is_ep(T_MOVE m) { return (m & MOVE_EP_FLAG) != 0; }
constexpr inline bool move_is_castle(T_MOVE m) { return (m & MOVE_CASTLE_FLAG) != 0; }
constexpr inline T_MOVE make_move_word(int from, int to, int piece, int captured = 0,
                                       int promotion = 0, T_MOVE flags = 0) {
  return (T_MOVE)to | (T_MOVE)from << 7 | (T_MOVE)promotion << 14 | (T_MOVE)piece << 17 |
         (T_MOVE)captured << 20 | flags;
}

struct ST_MOVE_ENTRY {
  uint32_t move;
  int32_t score;
};

// Room for any move list: a position accepted by the FEN reader (at most 16
// men a side) has far fewer pseudo-legal moves than this.
constexpr int MAX_MOVES = 512;

// Scores in 1/256 pawn.
constexpr int MATE_SCORE = 30000;
constexpr int INFINITE_SCORE = 30001;
// Bounds on the size of a score that count it as a mate, nearest mates last:
// printed as a mate distance from MATE_PRINT_BOUND on; a mate for the root's
// stop rule and for pruning from MATE_BOUND on; a mate that internal
// deepening returns at once from MATE_SURE_BOUND on.
constexpr int MATE_PRINT_BOUND = 29700;
constexpr int MATE_BOUND = 29800;
constexpr int MATE_SURE_BOUND = 29900;

// Search stack depth in plies.
constexpr int MAX_PLY = 64;

// The longest mate a six-man table holds, in moves.
constexpr int LONGEST_TABLE_MATE = 262;
// Every score that encodes a distance to mate lies between this bound and
// MATE_SCORE (or their negatives): a mate found over the board within the
// search stack, or a tablebase win or loss, which scores 2n plies of a mate
// in n moves below MATE_SCORE at the ply it is probed.
constexpr int MATE_DISTANCE_BOUND = MATE_SCORE - 2 * LONGEST_TABLE_MATE - MAX_PLY;
inline constexpr bool is_mate_distance(int32_t score) {
  return score >= 0 ? score >= MATE_DISTANCE_BOUND && score <= MATE_SCORE
                    : score <= -MATE_DISTANCE_BOUND && score >= -MATE_SCORE;
}

// Threads.
constexpr int MAX_THREADS = 8;
// Data written often by one thread and read by others keeps to its own line.
constexpr size_t CACHE_LINE = 64;
