// The habitat animals that are not fish: jellyfish and comb jellies, a ray,
// a crab, snails, a frog, a seahorse, a crayfish and a shrimp. Each faces
// +x and is about one unit long; its flex weights tell the vertex stage
// which parts pulse, flap or trail.
#pragma once

#include <cstdint>

#include "tools/habitat_gen/model.h"

namespace tidemere::habitat_gen {

enum class JellyPattern { Moon, Compass, Striped };

struct JellyStyle {
  float bell_height = 0.34f;  // the bell's radius is 0.5
  int tentacles = 16;
  float tentacle_length = 0.9f;
  int arms = 4;
  float arm_length = 0.45f;
  uint32_t bell = 0xdde8ff, mark = 0xb58ad8, tentacle = 0xf0e8ff;
  float alpha = 0.42f;
  JellyPattern pattern = JellyPattern::Moon;
  uint32_t seed = 1;
};

Model jelly_model(uint32_t kind, const JellyStyle& style);
Model comb_jelly_model(uint32_t kind, uint32_t seed);
Model ray_model(uint32_t kind, uint32_t back, uint32_t spots, uint32_t seed);
Model crab_model(uint32_t kind, uint32_t shell, uint32_t seed);
Model snail_model(uint32_t kind, uint32_t shell, uint32_t band, uint32_t seed);
Model frog_model(uint32_t kind, uint32_t seed);
Model seahorse_model(uint32_t kind, uint32_t body, uint32_t seed);
Model crayfish_model(uint32_t kind, uint32_t shell, uint32_t seed);
Model shrimp_model(uint32_t kind, uint32_t body, uint32_t stripe, uint32_t seed);

}  // namespace tidemere::habitat_gen
