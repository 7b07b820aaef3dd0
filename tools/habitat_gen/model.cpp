#include "tools/habitat_gen/model.h"

#include <algorithm>
#include <cmath>

namespace tidemere::habitat_gen {

uint32_t full_mip_count(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t e = std::max(width, height); e > 1; e /= 2) ++levels;
  return std::min(levels, max_biome_mips);
}

CoarsePoint coarse_point(const HabitatVertex& v) {
  const float wave = 4 * 0.1f * v.weight, along = 5.5f * v.position[0];
  return {v.position[0], v.position[1], 4 * v.position[2], wave * std::sin(along), wave * std::cos(along)};
}

BiomeModelInput to_model_input(const Model& model) {
  const Bounds b = bounds(model.mesh);
  BiomeModelInput input;
  input.kind = model.kind;
  input.depth = model.depth;
  input.length = b.hi.x - b.lo.x;
  input.height = b.hi.y - b.lo.y;
  input.vertices = model.mesh.vertices;
  // Scenery built in place is re-centred on its own depth, so that drawing
  // back to front by placement puts it among the animals where it stands.
  if (is_scenery_kind(model.kind) && model.depth == 0) {
    input.depth = std::round(0.5f * (b.lo.z + b.hi.z));
    for (HabitatVertex& v : input.vertices) v.position[2] -= input.depth;
  }
  input.indices = model.mesh.indices;
  input.coarse = model.coarse;
  input.texture.image = model.image;
  input.texture.mip_count = full_mip_count(model.image.width, model.image.height);
  input.texture.format = TextureChoice::WebP;
  input.texture.webp_quality = 88;
  return input;
}

}  // namespace tidemere::habitat_gen
