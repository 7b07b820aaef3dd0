// One habitat model as the generator builds it: its kind, its mesh and its
// painted texture. Length and height come from the mesh.
#pragma once

#include <array>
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

// How far an animal's coarse lists may lie from its full surface, in
// pixels on screen, and the pixels a model unit may cover for each list:
// animals are drawn at 30-240 frame units a model unit, and a frame unit
// is 540 / 394 pixels in the software device's largest frame.
inline constexpr float coarse_error_pixels = 0.5f;
inline constexpr std::array<float, 4> coarse_unit_pixels = {256, 128, 64, 32};

// The point by which a vertex of an animal of this kind is measured
// against a coarse list, as its vertex stage moves and shades it. The
// frame is seen straight on, so depth counts four times over: it decides
// what shows where surfaces pass through one another (a fish's fin sheet
// runs through its body). The kind's travelling wave (its sine and cosine
// parts stand for every phase) bends the parts by their weights. The
// rounded normal, which shades most of an animal, may turn by a twentieth
// of a radian at the tolerance.
CoarsePoint coarse_point(uint32_t kind, const HabitatVertex& v, float tolerance);

// The coarse lists of an animal that is not a floater (floaters are
// translucent and pulse; they keep their meshes), finest first.
std::vector<BiomeCoarseMesh> animal_coarse_lists(uint32_t kind, const Mesh& mesh);

// The pack record of a model: length and height from the mesh's x and y
// extents, the texture as WebP with a full mip chain.
BiomeModelInput to_model_input(const Model& model);

uint32_t full_mip_count(uint32_t width, uint32_t height);

}  // namespace tidemere::habitat_gen
