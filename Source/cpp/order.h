// Move ordering, history and killers.
#pragma once
#include "position.h"

class cOrder {
 public:
  virtual ~cOrder();
};
extern cOrder order;
