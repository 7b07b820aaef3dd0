// How nearly a batch's triangles close around their inside. Where a surface
// is closed, only its front faces can be seen from outside, so its back
// faces may be culled without changing the picture; the reef's and the
// fish's meshes are closed but for a few small openings (where a rock sits
// in the sand, the mouth, a seam hidden under another part).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemere {

struct SurfaceClosure {
  // Of the directed edges (vertices at one position taken as one), the
  // share not met as often in the other direction: 0 for a closed,
  // consistently wound surface.
  double open_edges = 1;
  size_t open_count = 0;  // how many directed edges that is
  // Enclosed volume, positive when the counter-clockwise faces point out.
  double volume = 0;
};

// vertices: the pack's 36-byte vertices (position first, three floats);
// indices: 32-bit indices; the triangles first .. first + count.
// Degenerate triangles are ignored; an empty range or an index out of range
// gives the default (fully open).
SurfaceClosure surface_closure(std::span<const uint8_t> vertices, std::span<const uint32_t> indices, uint32_t first,
                               uint32_t count);

// Whether a surface may be drawn with its back faces culled: closed but for
// a few openings, and facing out.
bool cull_back_faces(const SurfaceClosure& closure);

// The same for a coarser mesh of a surface over its vertices. Collapsing
// inner edges raises the share of the openings' edges without opening
// anything, so the coarse mesh may be culled where the full one may, as long
// as it has no more open edges and still faces out.
bool cull_coarse_back_faces(const SurfaceClosure& full, const SurfaceClosure& coarse);

}  // namespace tidemere
