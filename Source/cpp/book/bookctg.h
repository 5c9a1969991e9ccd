// CTG opening book.
#pragma once
#include "position.h"

class cBook {
 public:
  virtual ~cBook();
};
extern cBook book;

// Closes the ctg and cto files when they are open.
void ctg_close_files();
