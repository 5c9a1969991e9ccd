// Table files for the tablebase tests: the three-man tables of the test data,
// scratch directories, and files written on the spot.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "tablebase/tb_desc.h"

#ifndef ZEMBA_TESTDATA_DIR
#define ZEMBA_TESTDATA_DIR "tests/data"
#endif

namespace tb_files {

using Bytes = std::vector<uint8_t>;

// The independent three-man tables: "plain" or "compressed".
inline std::string data_dir(const char* form) {
  return std::string(ZEMBA_TESTDATA_DIR) + "/tablebases/" + form;
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// A file of `size` bytes that takes no room on the disk (all zero).
inline void write_sparse(const std::string& path, uint64_t size) {
  { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
  // 64-bit sizes in the 32-bit build too.
  if (truncate64(path.c_str(), (off64_t)size) != 0) std::abort();
}

inline void copy_table(const char* form, const std::string& file, const std::string& dir) {
  write_file(dir + "/" + file, read_file(data_dir(form) + "/" + file));
}

inline std::string make_dir(const std::string& parent, const std::string& name) {
  std::string p = parent + "/" + name;
  mkdir(p.c_str(), 0755);
  return p;
}

using Scratch = ScratchDir;

inline int table_id(const char* name) {
  for (int id = 1; id <= TB_TABLE_COUNT; id++)
    if (std::strcmp(tb_desc[id].name, name) == 0) return id;
  return 0;
}

inline std::string registered(int id, int side, int extent = 0) {
  const char* p = tb_desc[id].file_name[side][extent].load();
  return p ? p : "";
}

}  // namespace tb_files
