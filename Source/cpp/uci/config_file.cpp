/*
 * Parses text of keys and values into a map and, under a build switch, looks entries up and writes
 * them out. The constructor stores the three marker texts before it parses, because the parser
 * reads them from the object. A byte-limited line source feeds the parser, which lets a value run
 * on over following lines.
 */
#include "uci/config_file.h"

#include <fstream>

namespace {

const char* const WHITE_SPACE = " \n\t\v\r\f";

std::string trim(const std::string& s) {
  size_t first = s.find_first_not_of(WHITE_SPACE);
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(WHITE_SPACE);
  return s.substr(first, last - first + 1);
}

bool is_blank(const std::string& s) {
  return s.find_first_not_of(WHITE_SPACE) == std::string::npos;
}

// Line source with a byte budget, so that a huge file (or one long binary
// "line") cannot exhaust memory.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  bool next(std::string& line) {
    line.clear();
    if (done_) return false;
    bool any = false;
    for (;;) {
      // A line cut off by the budget is still returned once; the next call then fails through
      // done_.
      if (budget_ == 0) {
        done_ = true;
        return any;
      }
      int c = in_.get();
      if (c == std::char_traits<char>::eof()) {
        done_ = true;
        return any;
      }
      budget_--;
      any = true;
      if (c == '\n') {
        // Text mode reads a CR LF line end as LF on every host.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line.push_back((char)c);
    }
  }

 private:
  std::istream& in_;
  size_t budget_ = CONFIG_READ_LIMIT;
  bool done_ = false;
};

}  // namespace

cConfigFile::cConfigFile(const std::string& file_name, const std::string& delimiter_text,
                         const std::string& comment_text, const std::string& sentry_text)
    : delimiter(delimiter_text), comment(comment_text), sentry(sentry_text) {
  std::ifstream in(file_name);
  if (in.is_open()) read_config_stream(in, *this);
}

std::istream& read_config_stream(std::istream& in, cConfigFile& reader) {
  const std::string& delim = reader.delimiter;
  const std::string& sentry = reader.sentry;
  auto text_of = [&reader](const std::string& line) {
    // An empty marker would be found at position 0 and cut every line to nothing.
    if (reader.comment.empty()) return line;
    size_t c = line.find(reader.comment);
    return c == std::string::npos ? line : line.substr(0, c);
  };
  auto holds_sentry = [&sentry](const std::string& text) {
    // find matches an empty sentry in any text, which would end the parse at the first line.
    return !sentry.empty() && text.find(sentry) != std::string::npos;
  };

  LineReader lines(in);
  std::string line;
  bool pending = false;
  for (;;) {
    // A pending line was already read while collecting the previous value, so it is parsed before
    // another is fetched.
    if (!pending && !lines.next(line)) break;
    pending = false;
    std::string text = text_of(line);
    if (holds_sentry(text)) break;
    size_t d = text.find(delim);
    if (d == std::string::npos) continue;
    std::string key = text.substr(0, d);
    std::string value = text.substr(d + delim.size());
    while (lines.next(line)) {
      // The raw line is tested here: a line holding only a comment does not end the value, an
      // empty one does.
      if (is_blank(line)) break;
      std::string more = text_of(line);
      if (more.find(delim) != std::string::npos || holds_sentry(more)) {
        pending = true;
        break;
      }
      if (!is_blank(more)) value += '\n';
      value += more;
    }
    // Only the outer ends are trimmed, and a repeated key keeps its last value. With delimiter
    // "=", the lines "a = 1" and "b" store "1\nb" under "a".
    reader.contents[trim(key)] = trim(value);
  }
  return in;
}

void config_reader_destroy(cConfigFile* reader) { delete reader; }

#if defined(ZEMBA_REV12_EXTRAS)
cConfigFile::cConfigFile() : delimiter("="), comment("#") {}

void cConfigFile::remove_key(const std::string& key) { contents.erase(key); }

bool cConfigFile::key_exists(const std::string& key) const { return contents.count(key) != 0; }

bool cConfigFile::get_value(std::string& value, const std::string& key,
                            const std::string& default_value) const {
  auto it = contents.find(key);
  value = it == contents.end() ? default_value : it->second;
  return it != contents.end();
}

std::ostream& write_config(std::ostream& out, const cConfigFile& reader) {
  // Line breaks inside a value are written unchanged.
  for (const auto& entry : reader.contents)
    out << entry.first << ' ' << reader.delimiter << ' ' << entry.second << std::endl;
  return out;
}
#endif
