// Coarser meshes for the software rasteriser. llvmpipe pays for every
// triangle (vertex work and set-up on the submitting thread, and a 4 x 4
// block shaded again for every small triangle that touches it), so the
// software device draws a coarser copy of the reef modules and the fish
// bodies (the floor tile is a handful of triangles already). Each copy reuses its batch's vertices (normals,
// texture coordinates and motion weights stay as they are) and is made by
// edge collapses until the surface would move by more than a fraction of a
// pixel where the batch comes nearest to the fixed camera.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/asset_gen/aquarium_content.h"
#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

// How far a coarse surface may lie from the full one, in pixels of a
// frame this many rows tall (the software device's largest frame), for
// the reef modules and for the fish bodies and fins.
inline constexpr float module_error_pixels = 0.75f;
inline constexpr float fish_error_pixels = 0.5f;
inline constexpr int coarse_reference_rows = 540;

// The world extent of one pixel at a depth in front of the reef camera.
float pixel_extent(float depth);

// How far each batch's coarse mesh may lie from its full mesh, in the
// batch's model units: the pixel bound at the nearest depth any placement
// brings the batch to, divided by that placement's largest scale. 0 for a
// batch that gets no coarse mesh (floor tile, eyes, fins).
std::vector<float> coarse_tolerances(const AquariumContent& content);

// A coarser triangle list over mesh's vertices, no further than tolerance
// from the mesh; empty when it would not save at least a tenth of the
// triangles.
std::vector<uint32_t> simplify_mesh(const Mesh& mesh, float tolerance);

// Fills every batch's coarse_indices by the tolerances above.
void add_coarse_meshes(AquariumContent& content);

}  // namespace tidemere::asset_gen
