// Tablebase file registry: at every set-up, which tables of the descriptor
// table have files in the configured directories, plain or compressed, each
// file checked and its path recorded per table side and extent. Every problem
// with a file that exists ends the program with a message starting "***".
#pragma once
#include <cstdint>

#include "platform/platform.h"
#include "tablebase/tb_decoder.h"
#include "tablebase/tb_desc.h"

// A path element or a whole file path of this many characters or more is skipped.
constexpr int TB_PATH_LIMIT = 1024;

// Decoders of compressed blocks: one for each search thread that can be
// decoding at once. Made at set-up once a compressed file has been seen.
constexpr int TB_DECODER_COUNT = 8;
struct ST_TB_DECODER_POOL {
  ST_SPINLOCK lock;
  ST_EMD_DECODER* slot[TB_DECODER_COUNT];
};
extern ST_TB_DECODER_POOL tb_decoder_pool;
// Takes a decoder out of the pool (waiting while all are out) / puts it back.
ST_EMD_DECODER* tb_decoder_take();
void tb_decoder_return(ST_EMD_DECODER* dec);

// Rebuilds the registry from the directories of `paths` (separated by ',' or
// ';'; an empty element is the current directory) and returns the largest men
// count found, 0 when none or when there is no path list at all.
int register_tablebases(const char* paths);
// Registers one table side's extent from one directory: 1 when it is
// registered (now or by an earlier directory), 0 when no file was found.
int register_tablebase_file(const char* directory, int id, int side, int extent);
// How a set-up lists a directory's entries (directory_names of the platform
// layer unless set; null sets it back). Tests give listings of their own.
using TB_DIRECTORY_LISTER = bool (*)(const char* directory, std::vector<std::string>* names);
void tb_set_directory_lister(TB_DIRECTORY_LISTER lister);

// Ends the program when a file's size (in positions) does not fit the table.
void check_tablebase_size(int id, int side, uint64_t size, const char* path);

// Extents of a table side: split tables keep at most 2^31 bytes per file.
int tb_extent_count(int id, int side);
// Bytes of value data in a table side (all its extents).
inline uint64_t tb_side_bytes(int id, int side) {
  return (uint64_t)tb_desc[id].length[side] * ((tb_desc[id].flags & TB_FLAG_16BIT) ? 2 : 1);
}
// Symmetric tables have one table and one set of files, side 0's.
inline int tb_table_side(int id, int side) {
  return (tb_desc[id].flags & TB_FLAG_SYMMETRIC) ? 0 : side;
}

// Prints a fatal message and ends the process with exit code 1 at once:
// no static destructors run, so nothing that a helper thread may touch is freed.
[[noreturn]] void tb_fatal(const char* format, ...);
