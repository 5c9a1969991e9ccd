// Configuration reader: any text parses without fault, and every stored key
// and value is trimmed and holds neither the comment text nor the sentry; a
// key holds no delimiter and no line end.
#include <cstdint>
#include <sstream>

#include "support.h"
#include "uci/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const white_space = " \n\t\v\r\f";
  // No file of that name: the reader starts empty, then parses the input.
  cConfigFile reader("", "=", ";", "EndConfig");
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  read_config_stream(in, reader);
  for (const auto& [key, value] : reader.contents) {
    for (const std::string* t : {&key, &value}) {
      if (t->empty()) continue;
      if (std::string(white_space).find(t->front()) != std::string::npos ||
          std::string(white_space).find(t->back()) != std::string::npos)
        fuzz_fail("an entry is not trimmed", *t);
      if (t->find(';') != std::string::npos) fuzz_fail("a comment survived", *t);
      if (t->find("EndConfig") != std::string::npos) fuzz_fail("the sentry was stored", *t);
    }
    if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos)
      fuzz_fail("a key holds a delimiter or a line end", key);
  }
  return 0;
}
