// Option table and parameter block. Every option is kept as text; apply_options
// turns the texts into search_params and acts on the resources at every "go".
#pragma once
#include <cstdint>
#include <string>

#include "core/position.h"
#include "eval/search_params.h"

enum OPTION_TYPE : uint32_t {
  OPTION_SPIN = 0,
  OPTION_COMBO = 1,
  OPTION_CHECK = 2,
  OPTION_STRING = 3,
  OPTION_BUTTON = 4
};

constexpr int OPTION_NAME_SIZE = 64;
constexpr int OPTION_TEXT_SIZE = 128;
constexpr int OPTION_VAR_COUNT = 16;
constexpr int OPTION_VAR_SIZE = 32;
constexpr int MAX_OPTIONS = 128;

struct ST_OPTION {
  char name[OPTION_NAME_SIZE];
  char default_value[OPTION_TEXT_SIZE];
  char value[OPTION_TEXT_SIZE];
  uint32_t type;
  uint32_t min;
  uint32_t max;  // a combo's number of values
  char vars[OPTION_VAR_COUNT][OPTION_VAR_SIZE];
  uint8 visible;
};

class cConfigFile;

class cOptions {
 public:
  cOptions();
  virtual ~cOptions();
  // vars: the value texts of a combo (max of them), else unused.
  void add(bool visible, const char* name, const char* default_value, uint32_t type, uint32_t min,
           uint32_t max, const char* const* vars = nullptr);
  void print_uci();
  // First option whose name equals `name` byte for byte, or null.
  ST_OPTION* find(const char* name);
  // Stores a text, cut to the field.
  static void set_value(ST_OPTION* option, const char* text);
#if defined(ZEMBA_REV12_EXTRAS)
  // The configuration file's value of `key` (or the default when the file
  // has none) becomes the text of the option named `key`: its first line,
  // cut to the field.
  void set_from_config(const std::string& key, const std::string& default_value);
  void set_nullmove_from_config();
#endif

  ST_OPTION options[MAX_OPTIONS];
  int32_t count;
  cConfigFile* config;
};
extern cOptions options;

void register_search_parameters();
void register_engine_options();
// Converts every option for a search with `side` to move and applies the
// resource options. Runs at every "go" before any helper thread works.
void apply_options(int side);
// Makes the tables that the next "go" will ask for by the present option
// values while no search runs (at "isready", which an interface sends to
// wait for the engine after setting options and before a game), so that
// the search does not spend its time on allocating and mapping them in.
void prepare_resources();

// The resource steps of apply_options, in the order they run. Tests replace
// them to watch what a "go" does to the resources.
struct ST_OPTION_RESOURCES {
  void (*alloc_pawn_tables)(int32_t threads);
  bool (*init_book)(const char* ctg_file);
  void (*close_book)();
  void (*hash_resize)(uint32_t megabytes);
  void (*tablebase_init)(const char* paths, int cache_mb);
  void (*hash_clear)();
  void (*eval_cache_resize)();
};
extern ST_OPTION_RESOURCES option_resources;
// The real steps (what option_resources holds from start-up).
extern const ST_OPTION_RESOURCES default_option_resources;

// Number conversions of the 32-bit builds, on every host: leading white space
// skipped, optional sign, digits up to the first other character. Out-of-range
// values saturate; `digits` (when given) tells whether any digit was read.
int32_t parse_int32(const char* text, bool* digits = nullptr);
// Unsigned: a leading minus negates modulo 2^32, as the standard unsigned
// conversion does.
uint32_t parse_uint32(const char* text, bool* digits = nullptr);
