/*
 * Turns a generated Model into the record the pack writer takes. to_model_input() measures the
 * mesh, re-centres some scenery, and attaches the texture settings and the coarse lists. Those
 * come from coarse_lists() in the mesh code, with coarse_point() deciding how far apart two
 * vertices count.
 */
#include "tools/habitat_gen/model.h"

#include <algorithm>
#include <cmath>

namespace tidemere::habitat_gen {

uint32_t full_mip_count(uint32_t width, uint32_t height) {
  // Counts halvings down to 1: a longer side of 256 gives 9 levels, unless max_biome_mips is
  // lower.
  uint32_t levels = 1;
  for (uint32_t e = std::max(width, height); e > 1; e /= 2) ++levels;
  return std::min(levels, max_biome_mips);
}

CoarsePoint coarse_point(uint32_t kind, const HabitatVertex& v, float tolerance) {
  const float x = v.position[0], y = v.position[1], z = v.position[2], w = v.weight;
  CoarsePoint p{x, y, 4 * z};
  auto wave = [&](size_t at, float reach, float along) {
    // The pair is a point on a circle of radius reach, so the distance between two pairs is the
    // largest gap the wave can open at any phase.
    p[at] = reach * std::sin(along);
    p[at + 1] = reach * std::cos(along);
  };
  if (kind == 7) {
    wave(3, 0.045f * w, 5 * x);  // a ray's wing ripple, upward
  } else if (kind == 11 || kind == 13 || kind == 14 || kind == 17 || kind == 18) {
    wave(3, 0.012f * w, 9 * x);  // crawlers twitch up and along
    wave(5, 0.02f * w, 6 * y);
  } else {
    wave(3, 4 * 0.1f * w, 5.5f * x);  // the swimming wave, in depth
  }
  const float rx = y, ry = 1.6f * z, length = std::sqrt(rx * rx + ry * ry);
  if (length > 1e-5f) {
    // Scales the unit direction so that a turn of 0.05 radians moves the point by about the
    // tolerance: at 0.01 the factor is 0.2, and 0.05 x 0.2 = 0.01. Near the axis there is no
    // direction, and both entries stay 0.
    const float turn = tolerance / 0.05f / length;
    p[7] = rx * turn;
    p[8] = ry * turn;
  }
  return p;
}

std::vector<BiomeCoarseMesh> animal_coarse_lists(uint32_t kind, const Mesh& mesh) {
  std::vector<BiomeCoarseMesh> out;
  if (is_scenery_kind(kind) || kind == 8 || kind == 9 || kind == 15 || kind == 19) return out;
  std::vector<float> tolerances;
  for (float unit_pixels : coarse_unit_pixels) tolerances.push_back(coarse_error_pixels / unit_pixels);
  const std::vector<std::vector<uint32_t>> lists =
      coarse_lists(mesh, tolerances, [kind](const HabitatVertex& v, float t) { return coarse_point(kind, v, t); });
  for (size_t i = 0; i < lists.size(); ++i)
    if (!lists[i].empty()) out.push_back({coarse_unit_pixels[i], lists[i]});
  return out;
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
    // Moving the vertices back by the same amount keeps depth plus z unchanged. A z range of 10 to
    // 15 gives depth 13, and a vertex at 10 moves to -3.
    input.depth = std::round(0.5f * (b.lo.z + b.hi.z));
    for (HabitatVertex& v : input.vertices) v.position[2] -= input.depth;
  }
  input.indices = model.mesh.indices;
  input.coarse = animal_coarse_lists(model.kind, model.mesh);
  input.texture.image = model.image;
  input.texture.mip_count = full_mip_count(model.image.width, model.image.height);
  input.texture.format = TextureChoice::WebP;
  input.texture.webp_quality = 88;
  return input;
}

}  // namespace tidemere::habitat_gen
