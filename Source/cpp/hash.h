// Transposition table.
#pragma once
#include "position.h"

// Declares one shared table object, with sizing and release as free functions.
class cHash {
 public:
  virtual ~cHash();
};
extern cHash hash_table;

void hash_free();
void hash_resize(uint32_t megabytes);
