// Per-deliverable constants. The deliverable is chosen by the CMake setting
// ZEMBA_DELIVERABLE; everything that differs between the five programs is
// decided here and nowhere else.
#pragma once

#if defined(ZEMBA_DELIVERABLE_LINUX32)
#define ZEMBA_REV 12
#elif defined(ZEMBA_DELIVERABLE_W32A) || defined(ZEMBA_DELIVERABLE_W32B)
#define ZEMBA_REV 13
#define ZEMBA_W32 1
#else
// default (this host), w64a, w64b
#define ZEMBA_REV 13
#endif

#if ZEMBA_REV == 12
// The revision 12 program also carries configuration, tablebase and board
// helpers that none of its code calls; the other programs do not have them.
#define ZEMBA_REV12_EXTRAS 1
#endif

// The destructors of cBook, cEndGame, cMove, cOrder and cHash are virtual in
// the revision 13 programs; in the revision 12 program only cNalimov's and
// cOptions' are.
#if ZEMBA_REV == 12
#define ZEMBA_REV13_VIRTUAL
#else
#define ZEMBA_REV13_VIRTUAL virtual
#endif

namespace build {

constexpr int revision = ZEMBA_REV;
constexpr bool rev12 = (ZEMBA_REV == 12);

constexpr const char* engine_name = "Zemba";
constexpr const char* version = rev12 ? "12" : "13";
#if defined(ZEMBA_W32)
constexpr const char* platform_word = "w32";
#elif ZEMBA_REV == 12
constexpr const char* platform_word = nullptr;  // "id name" without a platform word
#else
constexpr const char* platform_word = "x64";
#endif

// Depth units of one ply.
constexpr int one_ply = rev12 ? 60 : 62;

// Search thresholds of the earlier revision (its ply is 60 units).
constexpr int search_eval_ply = rev12 ? 60 : 62;            // search scores statically from here
constexpr int null_verify_material = rev12 ? 3392 : 3424;   // verify null moves at or below
constexpr int futility_material = rev12 ? 6784 : 6848;      // margins double at or below
constexpr int futility_eval_floor = rev12 ? -5120 : -5376;  // prune only above this eval
constexpr int qsearch_alpha_limit = rev12 ? 1664 : 1728;    // checks and table below this alpha
constexpr bool count_node_first = rev12;                    // enter_node before the stop tests

// Piece values that differ in the earlier revision.
constexpr int knight_value = rev12 ? 832 : 864;
constexpr int bishop_value = rev12 ? 848 : 832;

// Evaluation constants that follow from the piece values: the phase material
// at which the blend is pure middlegame (and its span down to the pure
// endgame at 6,656), the phase material of a bishop each and nothing else,
// and the base of the space term.
constexpr int blend_middlegame_bound = rev12 ? 13728 : 13696;
constexpr int blend_divisor = rev12 ? 7072 : 7040;
constexpr int opposite_bishops_only = rev12 ? 1696 : 1664;
constexpr int space_npm_base = rev12 ? 4688 : 4672;
// The earlier revision's space weight is always 0 (see endgame_recognition
// below for its draw scales).
constexpr bool space_weight_used = !rev12;

// Precision of the "hashfull" estimate: extended in the x87 program. Only the
// main thread computes it, and the runtime's start-up leaves that thread's x87
// at its full 64-bit precision (threads made later start at 53 bits).
#if defined(ZEMBA_DELIVERABLE_W32A)
using fill_real = long double;
#else
using fill_real = double;
#endif

// Configuration file sentry line.
constexpr const char* config_sentry = rev12 ? "EndcConfigFile" : "EndConfig";

// Default paths.
constexpr const char* default_tb_path = rev12 ? ".\\tb" : "./tb";
constexpr const char* default_book_file = rev12 ? ".\\book\\zembabk.ctg" : "./book/zembabk.ctg";

// Behaviour switches of the earlier revision.
constexpr bool setoption_echo = !rev12;
// Where "ucinewgame" lines are skipped: the command loop, or the earlier
// revision's dispatcher (uci_command) before its other tests.
constexpr bool ucinewgame_in_dispatcher = rev12;
// No endgame recognition, pawnless draw rule or both-scales-zero shortcut.
constexpr bool endgame_recognition = !rev12;
// Key tables from the Mersenne Twister, and a weighted random book move in
// place of the entry's first move.
constexpr bool mersenne_keys = rev12;
constexpr bool weighted_book_choice = rev12;
// The earlier revision leaves the book files open at "quit".
constexpr bool close_book_at_quit = !rev12;

// Tablebases: the earlier revision knows 243 tables, the runs of the full list
// of 440 below (bounds inclusive) renumbered from 1 in order: every table up to
// five men and the six-man tables without pawns whose lengths fit 32 bits. Its
// table lengths and indexes are 32-bit numbers.
#if ZEMBA_REV == 12
constexpr int tb_id_runs[][2] = {{1, 179}, {266, 329}};
#else
constexpr int tb_id_runs[][2] = {{1, 440}};
#endif
constexpr bool tb_index_32 = rev12;
// Bytes of one tablebase cache entry: its header of five pointers and three
// numbers, and its 8228-byte data slot. The 32-bit programs have smaller headers.
#if defined(ZEMBA_W32) || ZEMBA_REV == 12
constexpr int tb_cache_entry_bytes = 8260;
#else
constexpr int tb_cache_entry_bytes = 8284;
#endif

}  // namespace build

#define ONE_PLY (build::one_ply)
