// How many triangles a reef frame submits from the generated content: the
// floor mosaic, every module of a layout and a full school of the heaviest
// fish species. On a software rasteriser triangle setup, not pixels, is what
// limits the frame rate, so this is the figure the content is tuned against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/asset_gen/aquarium_content.h"

namespace tidemere::asset_gen {

// The floor mosaic of a 16:9 view; wider views lay more tiles.
inline constexpr int floor_mosaic_tiles = 24;

struct PassTriangles {
  size_t floor = 0;    // the floor tile x the mosaic
  size_t modules = 0;  // every module of the layout
  size_t fish = 0;     // fish_count x the heaviest species (body, eyes, fins)
  size_t clock = 0;    // the clock furnishing: its two quads and the bubbles of the busiest time
  size_t main_pass() const { return floor + modules + fish + clock; }
  size_t shadow_pass() const { return modules + fish; }  // the floor casts nothing
};

// coarse: what the software device draws (a batch's coarse mesh where it
// has one).
size_t batch_triangles(const ContentBatch& batch, bool coarse = false);

// Triangles of the heaviest fish species (all its batches together).
size_t heaviest_fish_triangles(const AquariumContent& content, bool coarse = false);

// The clock furnishing in any scene: the contact shadow and the face (two
// quads) and two triangles per time bubble of the time with most bubbles.
size_t clock_triangles();

PassTriangles layout_triangles(const AquariumContent& content, int layout, int fish_count,
                               size_t floor_tiles = floor_mosaic_tiles, bool coarse = false);

// A habitat frame draws every scenery model once and every placed animal's
// model once; its shadow cast leaves out the floaters (jellies), the light
// shafts and the backdrop.
struct HabitatModelTriangles {
  uint32_t kind = 0;
  size_t triangles = 0;
};
struct HabitatPassTriangles {
  size_t scenery = 0;
  size_t animals = 0;
  size_t cast = 0;
  size_t main_pass() const { return scenery + animals; }
};
// animal_models: the model position of every placed animal.
HabitatPassTriangles habitat_triangles(std::span<const HabitatModelTriangles> models,
                                       std::span<const uint64_t> animal_models);

}  // namespace tidemere::asset_gen
