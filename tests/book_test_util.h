// Test helpers for the opening book: a tiny JSON reader for the book oracle,
// and a writer of small (and deliberately broken) CTG books built from the
// file layout alone. Nothing here uses the engine's book code.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace booktest {

inline std::string data_path(const std::string& name) {
  return std::string(ZEMBA_TESTDATA_DIR) + "/" + name;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back((uint8_t)std::stoul(hex.substr(i, 2), nullptr, 16));
  return out;
}

// --- JSON: enough for the oracle file (objects, arrays, strings, numbers,
// true/false/null).
struct Json {
  enum Kind { NUL, BOOL, NUM, STR, ARR, OBJ } kind = NUL;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<Json> arr;
  std::map<std::string, Json> obj;
  const Json& operator[](const std::string& k) const { return obj.at(k); }
  const Json& operator[](size_t i) const { return arr.at(i); }
  bool is_null() const { return kind == NUL; }
};

class JsonParser {
 public:
  explicit JsonParser(const std::string& t) : t_(t) {}
  Json parse() {
    Json v;
    value(v);
    return v;
  }

 private:
  void ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
      i_++;
  }
  void value(Json& v) {
    ws();
    char c = t_.at(i_);
    if (c == '{') {
      v.kind = Json::OBJ;
      i_++;
      ws();
      if (t_[i_] == '}') {
        i_++;
        return;
      }
      for (;;) {
        ws();
        Json key;
        value(key);
        ws();
        i_++;  // ':'
        value(v.obj[key.str]);
        ws();
        if (t_[i_++] == '}') return;
      }
    } else if (c == '[') {
      v.kind = Json::ARR;
      i_++;
      ws();
      if (t_[i_] == ']') {
        i_++;
        return;
      }
      for (;;) {
        v.arr.emplace_back();
        value(v.arr.back());
        ws();
        if (t_[i_++] == ']') return;
      }
    } else if (c == '"') {
      v.kind = Json::STR;
      for (i_++; t_[i_] != '"'; i_++) {
        if (t_[i_] == '\\') i_++;
        v.str += t_[i_];
      }
      i_++;
    } else if (t_.compare(i_, 4, "true") == 0) {
      v.kind = Json::BOOL, v.b = true, i_ += 4;
    } else if (t_.compare(i_, 5, "false") == 0) {
      v.kind = Json::BOOL, i_ += 5;
    } else if (t_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      size_t used = 0;
      v.kind = Json::NUM;
      v.num = std::stod(t_.substr(i_, 32), &used);
      i_ += used;
    }
  }
  const std::string& t_;
  size_t i_ = 0;
};

inline const Json& book_oracle() {
  static std::unique_ptr<Json> j;
  if (!j) {
    static std::string text = read_file(data_path("lines.expect.json"));
    j.reset(new Json(JsonParser(text).parse()));
  }
  return *j;
}

// Lowers the soft limit on open files while it lives (child processes
// inherit it), so that a handle leak shows within a thousand opens.
class FileLimit {
 public:
  explicit FileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit r = saved_;
    if (r.rlim_cur > soft) r.rlim_cur = soft;
    setrlimit(RLIMIT_NOFILE, &r);
  }
  ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_;
};

// --- CTG writer.
struct Entry {
  std::vector<uint8_t> signature;  // header byte first
  std::vector<uint8_t> moves;      // move byte, annotation byte, ...
  uint32_t games = 0, losses = 0, wins = 0, draws = 0;
  uint8_t recommendation = 0;
  int length_byte = -1;  // the move-list length byte as stored, when not 1 + moves
};

struct Files {
  std::vector<uint8_t> ctg, cto, ctb;

  // Writes the three files; `ctg_path` ends in the .ctg name's last letter.
  void write(const std::string& ctg_path) const {
    std::string base = ctg_path.substr(0, ctg_path.size() - 1);
    put(ctg_path, ctg);
    put(base + "o", cto);
    put(base + "b", ctb);
  }
  static void put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
};

inline void put_be(std::vector<uint8_t>& v, size_t at, uint64_t value, int bytes) {
  if (v.size() < at + bytes) v.resize(at + bytes, 0);
  for (int i = 0; i < bytes; i++) v[at + i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
}

// One 4,096-byte page; `count` overrides the stored number of entries.
inline std::vector<uint8_t> page_bytes(const std::vector<Entry>& entries, int count = -1) {
  std::vector<uint8_t> p(4, 0);
  put_be(p, 0, count < 0 ? entries.size() : (uint64_t)count, 2);
  for (const Entry& e : entries) {
    p.insert(p.end(), e.signature.begin(), e.signature.end());
    p.push_back((uint8_t)(e.length_byte >= 0 ? e.length_byte : 1 + (int)e.moves.size()));
    p.insert(p.end(), e.moves.begin(), e.moves.end());
    size_t s = p.size();
    p.resize(s + 33, 0);
    put_be(p, s + 0, e.games, 3);
    put_be(p, s + 3, e.losses, 3);
    put_be(p, s + 6, e.wins, 3);
    put_be(p, s + 9, e.draws, 3);
    p[s + 30] = e.recommendation;
  }
  p.resize(4096, 0);  // a page that overflows is cut: the tests make such pages on purpose
  return p;
}

// A book of the given pages. `slots` maps page-index slots to pages; by
// default slots 1 and 2 both name page 0, so that every hash finds page 0 in
// the first round of the walk.
inline Files make_book(const std::vector<std::vector<uint8_t>>& pages, uint32_t low = 0,
                       uint32_t high = 1000, std::map<uint64_t, int64_t> slots = {}) {
  Files f;
  f.ctg.assign(4096, 0);
  for (const auto& p : pages) f.ctg.insert(f.ctg.end(), p.begin(), p.end());
  if (slots.empty()) slots = {{1, 0}, {2, 0}};
  uint64_t last = 0;
  for (auto& s : slots) last = s.first > last ? s.first : last;
  f.cto.assign(16 + 4 * (last + 1), 0xFF);
  for (auto& s : slots) put_be(f.cto, 16 + 4 * s.first, (uint64_t)s.second & 0xFFFFFFFF, 4);
  f.ctb.assign(12, 0xFF);
  put_be(f.ctb, 4, low, 4);
  put_be(f.ctb, 8, high, 4);
  return f;
}

}  // namespace booktest
