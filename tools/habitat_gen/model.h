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
  std::vector<BiomeCoarseMesh> coarse;  // coarser triangle lists over mesh's vertices, finest first
};

// How far a coarse list may lie from the full surface, in pixels on
// screen, at the most pixels a model unit covers while it is drawn.
inline constexpr float coarse_error_pixels = 0.5f;
// The point by which a swimming animal's vertex is measured against a
// coarse list. The frame is seen straight on, so depth counts four times
// over: it decides what shows where surfaces pass through one another
// (the fin sheet runs through the body) and the slant that shades the
// facets. The swimming wave moves a vertex of weight w in depth by up to
// a tenth of a model unit times w, in a wave along the body (the vertex
// stage's sin(phase + 5.5 x)): its sine and cosine parts stand for every
// phase.
CoarsePoint coarse_point(const HabitatVertex& v);

// The pack record of a model: length and height from the mesh's x and y
// extents, the texture as WebP with a full mip chain.
BiomeModelInput to_model_input(const Model& model);

uint32_t full_mip_count(uint32_t width, uint32_t height);

}  // namespace tidemere::habitat_gen
