// Reader of the key = value configuration file. The entries are kept for the
// life of the process; no option takes its value from them.
#pragma once
#include <istream>
#include <map>
#include <string>

class cConfigFile {
 public:
  // Reads the file when it can be opened; reports nothing either way.
  cConfigFile(const std::string& file_name, const std::string& delimiter,
              const std::string& comment, const std::string& sentry);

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
