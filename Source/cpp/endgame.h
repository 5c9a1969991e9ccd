// Endgame recognition.
#pragma once
#include "position.h"

// It holds no data; the virtual destructor makes it a polymorphic type.
class cEndGame {
 public:
  virtual ~cEndGame();
};
extern cEndGame endgame;
