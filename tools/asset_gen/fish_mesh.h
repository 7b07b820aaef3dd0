// Fish geometry: a body lofted from cross-sections along model-space x,
// double-sided fin membranes and eyes, for one species.
#pragma once

#include <vector>

#include "tools/asset_gen/reef_fish_table.h"
#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

enum class FinId : int { Dorsal = 0, Anal = 1, Caudal = 2, Pectoral = 3, Pelvic = 4 };

// The planar side projection the body and median-fin textures use:
// u = (x - x_min) / (x_max - x_min) * u_span, v = (y_max - y) / (y_max - y_min).
struct SideProjection {
  float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  float u_span = 1;
};

struct FishModel {
  Mesh body;   // opaque: lofted body
  Mesh fins;   // blended: median and paired fins, both faces
  Mesh eyes;   // opaque: two eye caps
  SideProjection body_uv;
  SideProjection fin_uv;                 // median fins use u in [0, 0.75)
  std::vector<Vec3> fin_paint;           // per fin vertex: along base, toward tip, FinId
};

// Outline of the body at x: height above and below the axis and half width.
struct BodySection {
  float top = 0, bottom = 0, width = 0;
};
BodySection body_section(const FishSpecies& species, float x);
// How far the body axis is lowered (negative) or raised toward the snout.
float snout_drop(const FishSpecies& species, float x);

FishModel build_fish(const FishSpecies& species);

}  // namespace tidemere::asset_gen
