// Pigment and response maps of the reef modules, tiling in their texture
// coordinates. Pigment: display-encoded colour, alpha coverage (the sea
// fan's lattice holes are cut where alpha falls below one half). Response:
// r gloss, g ambient occlusion (1 open), b sheen (iridescence, the glow of
// fluorescent tissue), a translucency.
#pragma once

#include <cstdint>

#include "tools/asset_gen/image.h"
#include "tools/asset_gen/reef_rocks.h"

namespace tidemere::asset_gen {

struct ReefSkin {
  Image pigment;
  Image response;
};

ReefSkin paint_reef_module(uint32_t kind);

// The stone of each further rock shape (reef_rocks.h): also its stone map.
ReefSkin paint_rock(RockShape shape);

// The floor tile's sand with shell grit, laid as a mosaic whose
// neighbours are turned half a turn: it repeats and is point-symmetric.
ReefSkin paint_floor_tile();

}  // namespace tidemere::asset_gen
