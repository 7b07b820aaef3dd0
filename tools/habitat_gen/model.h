// One habitat model as the generator builds it: its kind, its mesh and its
// painted texture. Length and height come from the mesh.
#pragma once

#include <cstdint>

#include "tools/formats/biome_pack_writer.h"
#include "tools/habitat_gen/mesh.h"
#include "tools/habitat_gen/paint.h"

namespace tidemere::habitat_gen {

struct Model {
  uint32_t kind = 0;
  float depth = 0;  // z placement of scenery
  Mesh mesh;
  RgbaImage image;
};

// The pack record of a model: length and height from the mesh's x and y
// extents, the texture as WebP with a full mip chain.
BiomeModelInput to_model_input(const Model& model);

uint32_t full_mip_count(uint32_t width, uint32_t height);

}  // namespace tidemere::habitat_gen
