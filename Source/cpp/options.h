// Option table and parameter block.
#pragma once
#include "position.h"

class cOptions {
 public:
  cOptions();
  virtual ~cOptions();
  void print_uci();
};
extern cOptions options;

void register_search_parameters();
void register_engine_options();
