#include "uci/options.h"

#include <cstdio>
#include <cstring>

#include "book/bookctg.h"
#include "eval/eval.h"
#include "eval/pawns.h"
#include "search/hash.h"
#include "tablebase/nalimov.h"
#include "uci/config_file.h"
#include "uci/engine_init.h"

namespace {

// Copies at most size - 1 bytes and always ends the text.
void copy_text(char* dst, const char* src, size_t size) {
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Magnitude of the digits at s, saturated at `limit`; s is left after the digits.
uint64_t read_digits(const char*& s, uint64_t limit, bool* digits) {
  uint64_t v = 0;
  bool any = false;
  for (; *s >= '0' && *s <= '9'; s++) {
    any = true;
    v = v * 10 + (uint64_t)(*s - '0');
    if (v > limit) v = limit + 1;  // stays above the limit, never overflows
  }
  if (digits) *digits = any;
  return v;
}

void tablebase_init(const char* paths, int cache_mb) { nalimov.init(paths, cache_mb); }

}  // namespace

int32_t parse_int32(const char* s, bool* digits) {
  while (is_blank(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint64_t v = read_digits(s, 0x80000000u, digits);
  if (negative) return v >= 0x80000000u ? INT32_MIN : -(int32_t)v;
  return v > 0x7fffffffu ? INT32_MAX : (int32_t)v;
}

uint32_t parse_uint32(const char* s, bool* digits) {
  while (is_blank(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint64_t v = read_digits(s, 0xffffffffu, digits);
  if (v > 0xffffffffu) return 0xffffffffu;
  return negative ? (uint32_t)(0u - (uint32_t)v) : (uint32_t)v;
}

const ST_OPTION_RESOURCES default_option_resources = {
    keep_pawn_tables, init_ctg_book, ctg_close_files,  hash_resize,
    tablebase_init,   hash_clear,    eval_cache_resize};
ST_OPTION_RESOURCES option_resources = default_option_resources;

cOptions::cOptions() : count(0), config(nullptr) {
  std::memset(&search_params, 0, sizeof search_params);
  config = new cConfigFile("zemba.cfg", "=", ";", build::config_sentry);
}

cOptions::~cOptions() {
  config_reader_destroy(config);
  config = nullptr;
}

void cOptions::add(bool visible, const char* name, const char* default_value, uint32_t type,
                   uint32_t min, uint32_t max, const char* const* vars) {
  if (count >= MAX_OPTIONS) {
    std::fputs("Demasiadas opciones\n", stdout);
    engine_shutdown();
  }
  ST_OPTION* o = &options[count];
  std::memset(o, 0, sizeof *o);
  o->visible = visible ? 1 : 0;
  copy_text(o->name, name, sizeof o->name);
  copy_text(o->default_value, default_value, sizeof o->default_value);
  copy_text(o->value, default_value, sizeof o->value);
  o->type = type;
  o->min = min;
  o->max = max;
  if (type == OPTION_COMBO && vars) {
    // The last slot stays empty: it ends the list.
    uint32_t n = max < OPTION_VAR_COUNT - 1 ? max : OPTION_VAR_COUNT - 1;
    for (uint32_t i = 0; i < n; i++) copy_text(o->vars[i], vars[i], sizeof o->vars[i]);
  }
  count++;
}

ST_OPTION* cOptions::find(const char* name) {
  for (int i = 0; i < count; i++)
    if (std::strcmp(options[i].name, name) == 0) return &options[i];
  return nullptr;
}

void cOptions::set_value(ST_OPTION* option, const char* text) {
  copy_text(option->value, text, sizeof option->value);
}

#if defined(ZEMBA_REV12_EXTRAS)
void cOptions::set_from_config(const std::string& key, const std::string& default_value) {
  std::string value = default_value;
  if (config) config->get_value(value, key, default_value);
  // Option names hold no NUL, so a key with one names no option.
  ST_OPTION* o = key.find('\0') == std::string::npos ? find(key.c_str()) : nullptr;
  if (o) set_value(o, value.substr(0, value.find('\n')).c_str());
}

void cOptions::set_nullmove_from_config() { set_from_config("NULLMOVE", "true"); }
#endif

void cOptions::print_uci() {
  static const char* const type_names[] = {"spin", "combo", "check", "string", "button"};
  for (int i = 0; i < count; i++) {
    const ST_OPTION* o = &options[i];
    if (!o->visible) continue;
    std::printf("option name %s ", o->name);
    std::printf("type %s ", o->type <= OPTION_BUTTON ? type_names[o->type] : "");
    if (o->type != OPTION_BUTTON) std::printf("default %s ", o->default_value);
    if (o->type == OPTION_SPIN) {
      std::printf("min %u max %u", o->min, o->max);
    } else if (o->type == OPTION_COMBO) {
      for (int k = 0; k < OPTION_VAR_COUNT && o->vars[k][0]; k++)
        std::printf("var %s ", o->vars[k]);
    }
    std::fputs("\n", stdout);
  }
}

void register_search_parameters() {
  static const char* const reduction_modes[] = {"ALL", "NON_PV", "OFF"};
  static const char* const reduce_on[] = {"KNOWLEDGE", "HISTORY", "KNOWLEDGE_AND_HISTORY"};
  cOptions& o = options;
  o.add(false, "AGGRESSIVENESS", "130", OPTION_SPIN, 0, 300);
  o.add(false, "COWARDICE", "100", OPTION_SPIN, 0, 300);
  o.add(false, "PASSED_PAWNS_MIDDLE", "100", OPTION_SPIN, 0, 300);
  o.add(false, "PASSED_PAWNS_END", "140", OPTION_SPIN, 0, 300);
  o.add(false, "PAWN_STRUCTURE_MIDDLE", "150", OPTION_SPIN, 0, 300);
  o.add(false, "PAWN_STRUCTURE_END", "150", OPTION_SPIN, 0, 300);
  o.add(false, "MOBILITY_MIDDLE", "160", OPTION_SPIN, 0, 300);
  o.add(false, "MOBILITY_END", "150", OPTION_SPIN, 0, 300);
  o.add(false, "DEVELOPMENT", "130", OPTION_SPIN, 0, 300);
  o.add(false, "STATIC_EVAL_CACHE", "true", OPTION_CHECK, 0, 0);
  o.add(false, "STATIC_EVAL_CACHE_SIZE", "8", OPTION_SPIN, 1, 128);
  o.add(false, "NULLMOVE", "true", OPTION_CHECK, 0, 0);
  o.add(false, "STATIC_PRUNING_DEPTH", "3", OPTION_SPIN, 1, 6);
  o.add(false, "NULL_MOVE_REDUCTION_MIDDLE", "3", OPTION_SPIN, 1, 3);
  o.add(false, "NULL_MOVE_REDUCTION_END", "2", OPTION_SPIN, 1, 3);
  o.add(false, "LATE_MOVE_REDUCTION", "ALL", OPTION_COMBO, 0, 3, reduction_modes);
  o.add(false, "REDUCE_ON", "KNOWLEDGE_AND_HISTORY", OPTION_COMBO, 0, 3, reduce_on);
  o.add(false, "FUTILITY_PRUNING", "ALL", OPTION_COMBO, 0, 3, reduction_modes);
  o.add(false, "FUTILITY_MARGIN0", "100", OPTION_SPIN, 0, 1000);
  o.add(false, "FUTILITY_MARGIN1", "150", OPTION_SPIN, 0, 1000);
  o.add(false, "FUTILITY_MARGIN2", "300", OPTION_SPIN, 0, 1000);
  o.add(false, "CHECK_EXTENSION", "60", OPTION_SPIN, 0, 60);
  o.add(false, "REPLAY_TO_CHECK_EXTENSION_1", "45", OPTION_SPIN, 0, 60);
  o.add(false, "REPLAY_TO_CHECK_EXTENSION_2", "20", OPTION_SPIN, 0, 60);
  o.add(false, "MATE_THREAT_EXTENSION", "45", OPTION_SPIN, 0, 60);
  o.add(false, "PAWN_ON_7TH_RANK_EXTENSION", "45", OPTION_SPIN, 0, 60);
  o.add(false, "THREAT_DEPTH", "5", OPTION_SPIN, 0, 20);
  o.add(false, "CHECKS_IN_QUIESCENCE_SEARCH", "3", OPTION_SPIN, 0, 20);
  o.add(false, "HASH_QUIESCENCE_SEARCH", "true", OPTION_CHECK, 0, 0);
  // The earlier revision registers a hidden "Max CPUs" in this slot, which
  // "setoption" and apply_options find before the visible one.
  if (build::rev12)
    o.add(false, "Max CPUs", "2", OPTION_SPIN, 1, 8);
  else
    o.add(false, "SPACE", "100", OPTION_SPIN, 0, 1000);
  o.add(false, "MINIMUM_TREE_SPLIT_DEPTH", "5", OPTION_SPIN, 4, 7);
}

void register_engine_options() {
  cOptions& o = options;
  o.add(true, "NalimovPath", build::default_tb_path, OPTION_STRING, 0, 0);
  o.add(true, "NalimovCache", "4", OPTION_SPIN, 1, 128);
  o.add(true, "Hash", "64", OPTION_SPIN, 4, 1024);
  o.add(true, "Clear Hash", "false", OPTION_BUTTON, 0, 0);
  o.add(true, "Ponder", "false", OPTION_CHECK, 0, 0);
  o.add(true, "Max CPUs", "2", OPTION_SPIN, 1, 8);
  o.add(true, "OwnBook", "true", OPTION_CHECK, 0, 0);
  o.add(true, "BookFile", build::default_book_file, OPTION_STRING, 0, 0);
}

namespace {

// Pawn tables allocated by the last "go"; none before the first, so that the
// first "go" replaces the eight tables of start-up.
int32_t pawn_table_count = 0;

// A missing option reads as the empty text, that is 0 or false.
const char* option_text(const char* name) {
  const ST_OPTION* o = options.find(name);
  return o ? o->value : "";
}

int32_t number(const char* name) { return parse_int32(option_text(name)); }

// Hidden parameters take any number, but the search multiplies and adds the
// ones below: they are held to bounds far outside any useful setting, so that
// no value can overflow the search's arithmetic. Plies and depths stay within
// 1,000 plies, extensions within 10,000 depth units (a move sums up to four
// of them), margins within 100,000 (far beyond that a margin already prunes
// always or never, as any larger one would).
constexpr int32_t PLY_BOUND = 1000;
constexpr int32_t EXTENSION_BOUND = 10000;
constexpr int32_t MARGIN_BOUND = 100000;

int32_t bounded(const char* name, int32_t low, int32_t high) {
  const int32_t v = number(name);
  return v < low ? low : v > high ? high : v;
}

// Percent weight: v * 128 / 100, in 32-bit arithmetic as the engine always did.
int32_t percent_weight(int32_t v) { return (int32_t)((uint32_t)v * 128u) / 100; }
int32_t weight(const char* name) { return percent_weight(number(name)); }
int32_t margin(const char* name) {
  return percent_weight(bounded(name, -MARGIN_BOUND, MARGIN_BOUND));
}

int32_t plies(const char* name) { return bounded(name, -PLY_BOUND, PLY_BOUND); }
int32_t depth_units(const char* name) { return plies(name) * ONE_PLY; }
int32_t extension(const char* name) { return bounded(name, -EXTENSION_BOUND, EXTENSION_BOUND); }

int32_t boolean(const char* name) { return option_text(name)[0] == 't' ? 1 : 0; }

int32_t reduction_mode(const char* name) {
  const char* t = option_text(name);
  if (std::strcmp(t, "ALL") == 0) return MODE_ALL;
  if (std::strcmp(t, "NON_PV") == 0) return MODE_NON_PV;
  return MODE_OFF;
}

// Resource sizes never leave their printed range: a text without digits takes
// the default, anything else is clamped.
int32_t resource_number(const char* name, int32_t low, int32_t high) {
  const ST_OPTION* o = options.find(name);
  bool digits = false;
  int32_t v = o ? parse_int32(o->value, &digits) : 0;
  if (!digits && o) v = parse_int32(o->default_value);
  return v < low ? low : v > high ? high : v;
}

}  // namespace

void apply_options(int side) {
  ST_SEARCH_PARAMS& p = search_params;
  p.king_attack_weight[side ^ 1] = weight("AGGRESSIVENESS");
  p.king_attack_weight[side] = weight("COWARDICE");

  p.PASSED_PAWNS_MIDDLE = weight("PASSED_PAWNS_MIDDLE");
  p.PASSED_PAWNS_END = weight("PASSED_PAWNS_END");
  p.PAWN_STRUCTURE_MIDDLE = weight("PAWN_STRUCTURE_MIDDLE");
  p.PAWN_STRUCTURE_END = weight("PAWN_STRUCTURE_END");
  p.MOBILITY_MIDDLE = weight("MOBILITY_MIDDLE");
  p.MOBILITY_END = weight("MOBILITY_END");
  p.SPACE = weight("SPACE");
  p.DEVELOPMENT = weight("DEVELOPMENT");

  p.STATIC_EVAL_CACHE = boolean("STATIC_EVAL_CACHE");
  p.STATIC_EVAL_CACHE_SIZE = resource_number("STATIC_EVAL_CACHE_SIZE", 1, 128);
  p.NULLMOVE = boolean("NULLMOVE");
  p.STATIC_PRUNING_DEPTH = depth_units("STATIC_PRUNING_DEPTH");

  p.LATE_MOVE_REDUCTION = reduction_mode("LATE_MOVE_REDUCTION");
  {
    const char* t = option_text("REDUCE_ON");
    if (std::strncmp(t, "KNOWLEDGE_AND_HISTORY", 21) == 0)
      p.REDUCE_ON = REDUCE_KNOWLEDGE | REDUCE_HISTORY;
    else if (std::strncmp(t, "KNOWLEDGE", 9) == 0)
      p.REDUCE_ON = REDUCE_KNOWLEDGE;
    else
      p.REDUCE_ON = REDUCE_HISTORY;
  }
  p.FUTILITY_PRUNING = reduction_mode("FUTILITY_PRUNING");

  p.FUTILITY_MARGIN0 = margin("FUTILITY_MARGIN0");
  p.FUTILITY_MARGIN1 = margin("FUTILITY_MARGIN1");
  p.FUTILITY_MARGIN2 = margin("FUTILITY_MARGIN2");
  // A null move always searches less deep than its node: no negative reduction.
  p.NULL_MOVE_REDUCTION_MIDDLE = bounded("NULL_MOVE_REDUCTION_MIDDLE", 0, PLY_BOUND);
  p.NULL_MOVE_REDUCTION_END = bounded("NULL_MOVE_REDUCTION_END", 0, PLY_BOUND);
  p.CHECK_EXTENSION = extension("CHECK_EXTENSION");
  p.REPLAY_TO_CHECK_EXTENSION_1 = extension("REPLAY_TO_CHECK_EXTENSION_1");
  p.REPLAY_TO_CHECK_EXTENSION_2 = extension("REPLAY_TO_CHECK_EXTENSION_2");
  p.MATE_THREAT_EXTENSION = extension("MATE_THREAT_EXTENSION");
  p.PAWN_ON_7TH_RANK_EXTENSION = extension("PAWN_ON_7TH_RANK_EXTENSION");
  p.THREAT_DEPTH = depth_units("THREAT_DEPTH");
  p.CHECKS_IN_QUIESCENCE_SEARCH = plies("CHECKS_IN_QUIESCENCE_SEARCH");
  p.HASH_QUIESCENCE_SEARCH = boolean("HASH_QUIESCENCE_SEARCH");

  // 8 thread records and 8 pawn-table slots exist.
  p.Max_CPUs = resource_number("Max CPUs", 1, MAX_THREADS);
  if (p.Max_CPUs != pawn_table_count) {
    option_resources.alloc_pawn_tables(p.Max_CPUs);
    pawn_table_count = p.Max_CPUs;
  }

  p.MINIMUM_TREE_SPLIT_DEPTH = plies("MINIMUM_TREE_SPLIT_DEPTH");
  p.Ponder = boolean("Ponder");
  p.OwnBook = boolean("OwnBook");

  // Opened again at every "go", so a book replaced on disk is picked up.
  if (p.OwnBook) {
    const char* file = option_text("BookFile");
    if (file[0])
      option_resources.init_book(file);
    else
      option_resources.close_book();  // no name, no book
  }

  option_resources.hash_resize((uint32_t)resource_number("Hash", 4, 1024));
  option_resources.tablebase_init(option_text("NalimovPath"),
                                  resource_number("NalimovCache", 1, 128));

  if (ST_OPTION* clear = options.find("Clear Hash")) {
    if (clear->value[0] == 't') {
      option_resources.hash_clear();
      cOptions::set_value(clear, "false");  // a press clears the table once
    }
  }

  option_resources.eval_cache_resize();
}

void prepare_resources() {
  prepare_pawn_tables(resource_number("Max CPUs", 1, MAX_THREADS));
  hash_prepare((uint32_t)resource_number("Hash", 4, 1024));
  eval_cache_prepare(boolean("STATIC_EVAL_CACHE"),
                     resource_number("STATIC_EVAL_CACHE_SIZE", 1, 128));
}
