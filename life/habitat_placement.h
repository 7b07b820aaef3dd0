// Placing habitat animals for a population, keeping wide animals clear of
// the clock furnishing, and posing one specimen for a close-up capture.
#pragma once

#include "life/habitat_life.h"

namespace tidemere {

// Cuts the animals to the population (clamped to 1..28) or appends new ones,
// each from its own slot-seeded stream. Nothing happens without a habitat.
void place_animals(HabitatLife& life, int population);
// Recomputes the clock rectangle in habitat units when the aspect changed and
// shifts the clock-avoiding animals clear of it. `rect` is the clock's
// rectangle for this habitat's scene at that aspect.
void update_keep_out(HabitatLife& life, float aspect, const ClockRect& rect);
// The keep-out shift of one animal against the stored rectangle.
void apply_keep_out(const HabitatLife& life, HabitatAnimal& animal);
// One animal of roster entry `index` at the centre, facing `heading`; -1
// removes all animals. Throws for any other index outside the roster.
void pose_specimen(HabitatLife& life, int index, float heading);

// The pack's model info for an animal, or a neutral one for a bad index.
HabitatModelInfo model_info(const HabitatLife& life, uint64_t model);

}  // namespace tidemere
