// Caustic light patterns: light refracted by a moving, periodic wave
// surface and gathered on a flat bed, computed by scattering "photons"
// through the surface slope. The waves are periodic in space and in time,
// so both the tiles and the 64-frame animation loop without a seam.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/asset_gen/image.h"

namespace tidemere::asset_gen {

struct CausticField {
  int width = 0;
  int height = 0;
  std::vector<float> density;  // relative irradiance, mean 1
};

struct CausticWaves {
  float extent_x = 1;    // physical size of the periodic cell
  float extent_z = 1;
  float min_cycles = 3;  // physical wavenumber range, cycles per unit
  float max_cycles = 7;
  int wave_count = 7;
  float focus = 0.35f;   // per-wave focusing strength (cusps form above ~1 in sum)
  uint32_t seed = 1;
};

// The field at loop phase t (0..1 is one loop) on a width x height grid.
CausticField caustic_field(const CausticWaves& waves, int width, int height, float t, int supersample);

// The animated bed irradiance atlas: 1024 x 1024, 64 frames in 8 x 8 cells
// of 128 px (4 px border, 120 px content), red day and green night signed
// irradiance change stored as (128 + 115 d) / 255.
Image bed_irradiance_atlas();

// Encodes a signed irradiance change as stored in the atlas.
float encode_irradiance(float change);

}  // namespace tidemere::asset_gen
