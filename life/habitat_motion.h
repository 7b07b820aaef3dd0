// The motion of habitat animals: each follows a point that swings around its
// home along a curve of its kind, blended toward a running response's target,
// pulled by a damped spring; swimmers keep apart.
#pragma once

#include "life/habitat_life.h"

namespace tidemere {

// One fixed step of every animal; `clock` is the simulation clock.
void habitat_step(HabitatLife& life, float dt, double clock);

// Kind groups used by motion and responses.
bool is_swimmer_kind(uint32_t kind);
bool is_tethered_kind(uint32_t kind);
bool is_startle_prone_kind(uint32_t kind);

}  // namespace tidemere
