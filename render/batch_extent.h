// Where a batch's vertices rest and whether they stay there. The object
// stage moves reef vertices only by their sway weight (motion z) and their
// pulse (colour alpha below 1); a batch with neither keeps every vertex at
// its rest place, and its rest box under a model matrix bounds every point
// the draw can reach.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "render/camera.h"

namespace tidemere {

struct BatchExtent {
  bool empty = true;                     // no vertex used (or an index out of range)
  std::array<float, 3> low{0, 0, 0};     // least position of the vertices the triangles use
  std::array<float, 3> high{0, 0, 0};    // greatest
  bool still = false;                    // no used vertex sways or pulses
};

// vertices: the pack's 36-byte vertices (position three floats at 0, colour
// four bytes at 28, motion four bytes at 32); indices: 32-bit indices; the
// triangles first .. first + count.
BatchExtent batch_extent(std::span<const uint8_t> vertices, std::span<const uint32_t> indices, uint32_t first,
                         uint32_t count);

// The least height (world y) the extent's box reaches under `model` (row
// vectors times the matrix, as the programs place them); an empty extent
// reaches nowhere (+infinity).
float lowest_height(const BatchExtent& extent, const Mat4& model);

}  // namespace tidemere
