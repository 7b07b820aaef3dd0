// Triangle meshes as the generator builds them, and their packing into the
// pack's 36-byte vertex record.
//
// What the vertex fields mean for the renderer:
// - colour rgb multiplies the surface colour; colour w below 1 makes a reef
//   vertex pulse along its normal (anemone tentacles, polyps);
// - motion z is the sway weight of a reef vertex (0 at the anchored base,
//   rising toward free tips) and, on fish, marks fin vertices with the swing
//   weight (0 at the fin's hinge, 1 at its free edge); motion w is a phase
//   offset in turns (0..1); motion x and y carry a small per-vertex
//   random value and the distance along a blade or tentacle (0..1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/asset_gen/vec_math.h"

namespace tidemere::asset_gen {

struct MeshVertex {
  Vec3 position;
  Vec3 normal{0, 1, 0};
  Vec4 tangent{1, 0, 0, 1};
  Vec2 uv;
  Vec4 colour{1, 1, 1, 1};
  Vec4 motion{0, 0, 0, 0};
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;

  uint32_t add(const MeshVertex& v) {
    vertices.push_back(v);
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
};

inline constexpr size_t packed_vertex_size = 36;

// Appends other's vertices and triangles, transformed by m (normals and
// tangents by its upper 3x3, renormalised).
void append_mesh(Mesh& into, const Mesh& other, const Mat4& m);
// Area-weighted smooth normals from the triangles, then vertices that share
// a position (after rounding to 1e-5) share their normal, which closes the
// seams of lofted and wrapped grids.
void compute_normals(Mesh& mesh, bool weld_seams = true);
// Tangents from the texture coordinates (Gram-Schmidt against the normal),
// handedness in w.
void compute_tangents(Mesh& mesh);
// A grid of (rows + 1) x (cols + 1) vertices already in mesh, starting at
// first, as quads split into two triangles; flip reverses the winding.
void grid_triangles(Mesh& mesh, uint32_t first, int rows, int cols, bool flip = false);
// Reverses any triangle (from index first_index on) whose winding disagrees
// with its vertices' normals, so the right-hand rule gives the front face.
void orient_to_normals(Mesh& mesh, size_t first_index = 0);
// Reverses every triangle and negates every normal.
void flip_inside_out(Mesh& mesh);
// Axis-aligned bounds of the positions (min, max).
std::array<Vec3, 2> mesh_bounds(const Mesh& mesh);
// Bounds after transforming every vertex by m.
std::array<Vec3, 2> transformed_bounds(const Mesh& mesh, const Mat4& m);

// One vertex in the pack's 36-byte layout.
void pack_vertex(const MeshVertex& v, uint8_t* out);

}  // namespace tidemere::asset_gen
