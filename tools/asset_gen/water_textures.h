// The textures of the water and sand pass and the shared surface maps.
// Colour paintings are stored display-encoded; data maps document their
// channels below.
#pragma once

#include "tools/asset_gen/image.h"

namespace tidemere::asset_gen {

// Screen-space painting of the open water, row 0 at the top of the screen.
Image water_column_painting();
// The water surface seen from below (tiling).
Image surface_ripple_map();
// Sand colour, tiling.
Image sand_grain_map();
// Caustic pattern, tiling: r and g two patterns half a loop apart, b a soft
// version, a = 1; also the surfaces' light map.
Image caustic_map();
// Tiling noise: r broad, g medium, b fine fractal noise (0.5 = zero),
// a cellular ridges.
Image water_detail_map();
// Sand normal and response, tiling: rg normal xy (0.5 flat), b albedo
// response (0.5 neutral, darker in the gaps between grains), a = 1.
Image sand_grain_response();
// Moonlit glints of the surface, tiling: display-encoded glint colour
// (cool white sparks over a faint sheen), a = 1.
Image night_ripple_map();
// Screen-space painting of the distant sand (row 0 near the horizon).
Image sand_plate_painting();
// Sand ripple relief, tiling: rg normal xy (0.5 flat), b cavity (0.5
// neutral, troughs lower), a sparkle mask on the ridge crests.
Image sand_relief_map();
// Default stone of the surfaces, tiling rock with coralline crust.
Image stone_map();

}  // namespace tidemere::asset_gen
