// King shelter, pawn storms and king attacks.
#pragma once
#include "position.h"

void init_king_zone_tables();
