// The sand floor tile: a 0.3 x 0.3 patch spanning 0..0.3 in x and z, laid as
// a mosaic in which every other tile is turned half a turn. Its relief is
// point-symmetric about the tile centre and periodic, so turned neighbours
// meet edge to edge. It lies a little above the sand ripples of the water
// pass so the two never fight over depth.
#pragma once

#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

inline constexpr float floor_tile_size = 0.3f;
inline constexpr float floor_tile_lift = 0.0082f;

Mesh build_floor_tile();

// The tile's height above the floor plane at (x, z) inside the tile.
float floor_tile_height(float x, float z);

}  // namespace tidemere::asset_gen
