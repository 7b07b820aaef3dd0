// Geometry of the reef modules, one mesh per module kind 10..23, in module
// space: base on y = 0, centred on the y axis, in tank units. Layouts place
// and scale them with their model matrices.
//
//   10 brain coral      11 table coral      12 branching coral  13 staghorn coral
//   14 sea fan          15 pillar coral     16 cup coral        17 rock
//   18 rubble           19 sea grass (fish push it aside)       20 anemone
//   21 sponges          22 kelp (strong sway)                   23 leather coral
#pragma once

#include <cstdint>

#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

inline constexpr uint32_t first_reef_kind = 10;
inline constexpr uint32_t last_reef_kind = 23;

Mesh build_reef_module(uint32_t kind);

}  // namespace tidemere::asset_gen
