// Reader of the key = value configuration file. The entries are kept for the
// life of the process; no option takes its value from them.
#pragma once
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "build_config.h"

class cConfigFile {
 public:
  // Reads the file when it can be opened; reports nothing either way.
  cConfigFile(const std::string& file_name, const std::string& delimiter,
              const std::string& comment, const std::string& sentry);

#if defined(ZEMBA_REV12_EXTRAS)
  // Delimiter "=", comment "#", no sentry, nothing read.
  cConfigFile();
  void remove_key(const std::string& key);
  bool key_exists(const std::string& key) const;
  // The key's value, or the default (and false) when the key is missing.
  bool get_value(std::string& value, const std::string& key,
                 const std::string& default_value) const;
#endif

  std::map<std::string, std::string> contents;
  std::string delimiter;
  std::string comment;
  std::string sentry;
};

// Parses key/value lines into reader.contents until the end of input or the
// sentry. At most CONFIG_READ_LIMIT bytes are read: a larger file ends there.
std::istream& read_config_stream(std::istream& in, cConfigFile& reader);
constexpr size_t CONFIG_READ_LIMIT = 1 << 20;

void config_reader_destroy(cConfigFile* reader);

#if defined(ZEMBA_REV12_EXTRAS)
// Every entry in key order as "key <delimiter> value", one flushed line each.
std::ostream& write_config(std::ostream& out, const cConfigFile& reader);
#endif
