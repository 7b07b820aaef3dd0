// Shape primitives the reef module builders share: tubes along a path,
// displaced blobs and double-sided ribbons.
#pragma once

#include <functional>
#include <vector>

#include "tools/asset_gen/mesh.h"

namespace tidemere::asset_gen {

// Per-vertex finishing touch: gets the vertex after its position, normal
// and uv are set, and the fraction along the shape (0 base, 1 tip).
using VertexStyle = std::function<void(MeshVertex& v, float along)>;

// A tube of `sides` around a polyline with a radius per point, closed with
// a rounded tip. uv: u around (0..u_repeat), v along (path length x v_scale).
void add_tube(Mesh& mesh, const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
              float u_repeat, float v_scale, const VertexStyle& style, bool cap = true);

// A sphere of radii r around centre, each point moved along its normal by
// displace(unit direction) x r.y, every point below floor_y pulled up to it and
// the triangles left lying flat on floor_y dropped.
void add_blob(Mesh& mesh, Vec3 centre, Vec3 radii, int rings, int segments,
              const std::function<float(Vec3)>& displace, float floor_y, const VertexStyle& style);

// A flat strip along a path, `width` per point, facing `facing` (kept
// perpendicular to the path), written with both faces.
void add_ribbon(Mesh& mesh, const std::vector<Vec3>& path, const std::vector<float>& width, Vec3 facing,
                float u_left, float u_right, const VertexStyle& style);

// Keeps every other point of a path and its radii, always the first and
// the last: the same curve, traced by a coarser tube.
void thin_path(std::vector<Vec3>& path, std::vector<float>& radii);

// Points of a gently bending path from base along dir, length len, bending
// by bend per unit length toward bend_dir.
std::vector<Vec3> bent_path(Vec3 base, Vec3 dir, float len, int points, Vec3 bend_dir, float bend);

}  // namespace tidemere::asset_gen
