/*
 * Appends tubes, blobs and ribbons to a mesh that may already hold other shapes. Each add_
 * function notes where its own vertices and indices begin, writes rows of vertices, lets
 * grid_triangles join the rows, and passes its first index on so that orient_to_normals starts at
 * its own triangles. The style callback runs on each vertex after position, normal and uv are set
 * and before the vertex is added. bent_path makes point lists that tubes and ribbons can follow,
 * and thin_path coarsens such a list together with its radii.
 */
#include "tools/asset_gen/reef_shapes.h"

#include <algorithm>
#include <cmath>

namespace tidemere::asset_gen {

namespace {

// Two directions perpendicular to d.
void frame_of(Vec3 d, Vec3& a, Vec3& b) {
  // The helper must not run nearly parallel to d, or the cross product shrinks toward zero and a
  // has no direction. For d = (0, 1, 0) the x axis is taken, giving a = (0, 0, -1) and b = (1, 0,
  // 0).
  const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  a = normalize(cross(d, helper));
  b = normalize(cross(a, d));
}

}  // namespace

void add_tube(Mesh& mesh, const std::vector<Vec3>& path, const std::vector<float>& radii, int sides,
              float u_repeat, float v_scale, const VertexStyle& style, bool cap) {
  const int n = static_cast<int>(path.size());
  // A single point has no direction, so nothing is added. radii needs an entry for every path
  // point.
  if (n < 2) return;
  const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
  const size_t first_index = mesh.indices.size();
  float total = 0;
  std::vector<float> dist(n, 0);
  // Each entry takes the running total: segments of length 1 and 2 give 0, 1, 3.
  for (int i = 1; i < n; ++i) dist[i] = total += length(path[i] - path[i - 1]);
  Vec3 a, b;
  frame_of(normalize(path[1] - path[0]), a, b);
  for (int i = 0; i < n; ++i) {
    // The last ring has no segment ahead of it and reuses the direction of the one behind.
    const Vec3 d = normalize(i + 1 < n ? path[i + 1] - path[i] : path[i] - path[i - 1]);
    // Parallel transport of the frame keeps the tube from twisting.
    a = normalize(a - d * dot(a, d), a);
    // b follows from the updated a. Where a path turns straight along a, the normalize above keeps
    // the previous a instead of collapsing.
    b = normalize(cross(a, d));
    // The seam vertex is written twice, once with u = 0 and once with u = u_repeat, so a ring
    // holds sides + 1 vertices.
    for (int k = 0; k <= sides; ++k) {
      const float ang = two_pi * static_cast<float>(k) / sides;
      const Vec3 n0 = a * std::cos(ang) + b * std::sin(ang);
      MeshVertex v;
      v.position = path[i] + n0 * radii[i];
      v.normal = n0;
      v.uv = {u_repeat * static_cast<float>(k) / sides, dist[i] * v_scale};
      style(v, total > 0 ? dist[i] / total : 0);
      mesh.add(v);
    }
  }
  grid_triangles(mesh, first, n - 1, sides);
  if (!cap) {
    orient_to_normals(mesh, first_index);
    return;
  }
  // Rounded tip: one vertex slightly beyond the last ring.
  const Vec3 d = normalize(path[n - 1] - path[n - 2]);
  MeshVertex tip;
  tip.position = path[n - 1] + d * (radii[n - 1] * 0.8f);
  tip.normal = d;
  tip.uv = {0.5f * u_repeat, (total + radii[n - 1]) * v_scale};
  style(tip, 1.0f);
  const uint32_t t = mesh.add(tip);
  // Start of the last ring: 5 points and 6 sides give 4 x 7 = 28 vertices before it.
  const uint32_t last = first + static_cast<uint32_t>((n - 1) * (sides + 1));
  for (int k = 0; k < sides; ++k) mesh.triangle(last + k, last + k + 1, t);
  orient_to_normals(mesh, first_index);
}

void add_blob(Mesh& mesh, Vec3 centre, Vec3 radii, int rings, int segments,
              const std::function<float(Vec3)>& displace, float floor_y, const VertexStyle& style) {
  const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
  const size_t first_index = mesh.indices.size();
  // Rows run from the top pole (r = 0) to the bottom one, so the style's along value falls from 1
  // to 0.
  for (int r = 0; r <= rings; ++r) {
    const float polar = pi * static_cast<float>(r) / rings;
    for (int k = 0; k <= segments; ++k) {
      const float az = two_pi * static_cast<float>(k) / segments;
      const Vec3 dir{std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az)};
      const float dsp = displace(dir);
      MeshVertex v;
      // The displacement is scaled by radii.y in every direction: 0.1 on a blob with radii.y = 0.5
      // moves the point 0.05 along dir.
      v.position = centre + Vec3{dir.x * radii.x, dir.y * radii.y, dir.z * radii.z} + dir * (dsp * radii.y);
      v.position.y = std::max(v.position.y, floor_y);
      v.normal = dir;
      v.uv = {static_cast<float>(k) / segments, static_cast<float>(r) / rings};
      style(v, 1.0f - static_cast<float>(r) / rings);
      mesh.add(v);
    }
  }
  grid_triangles(mesh, first, rings, segments);
  // The part of the sphere pressed flat onto the floor lies under the sand
  // and inside the base's outline: it is never seen and casts nothing the
  // rest does not, so its triangles are dropped.
  size_t kept = first_index;
  // Kept triangles are packed toward the front in place; kept never passes t, so no unread index
  // is overwritten. The clamp above sets y to exactly floor_y, which is why a plain comparison
  // finds the flat ones. Their vertices stay in the mesh.
  for (size_t t = first_index; t + 2 < mesh.indices.size(); t += 3) {
    const bool flat = mesh.vertices[mesh.indices[t]].position.y <= floor_y &&
                      mesh.vertices[mesh.indices[t + 1]].position.y <= floor_y &&
                      mesh.vertices[mesh.indices[t + 2]].position.y <= floor_y;
    if (flat) continue;
    for (size_t k = 0; k < 3; ++k) mesh.indices[kept + k] = mesh.indices[t + k];
    kept += 3;
  }
  mesh.indices.resize(kept);
  orient_to_normals(mesh, first_index);
  // Recompute the normals of this blob from its displaced surface.
  Mesh part;
  // Working on a copy with indices rebased to 0 keeps the normals of shapes added earlier
  // untouched.
  part.vertices.assign(mesh.vertices.begin() + first, mesh.vertices.end());
  for (size_t i = first_index; i < mesh.indices.size(); ++i) part.indices.push_back(mesh.indices[i] - first);
  compute_normals(part);
  std::copy(part.vertices.begin(), part.vertices.end(), mesh.vertices.begin() + first);
}

void add_ribbon(Mesh& mesh, const std::vector<Vec3>& path, const std::vector<float>& width, Vec3 facing,
                float u_left, float u_right, const VertexStyle& style) {
  const int n = static_cast<int>(path.size());
  if (n < 2) return;
  float total = 0;
  std::vector<float> dist(n, 0);
  for (int i = 1; i < n; ++i) dist[i] = total += length(path[i] - path[i - 1]);
  // Each face gets its own vertices because the normals are opposite. The faces sit 0.0004 to
  // either side of the path, so they do not coincide.
  for (int face = 0; face < 2; ++face) {
    const float sign = face == 0 ? 1.0f : -1.0f;
    const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    const size_t first_index = mesh.indices.size();
    for (int i = 0; i < n; ++i) {
      const Vec3 d = normalize(i + 1 < n ? path[i + 1] - path[i] : path[i] - path[i - 1]);
      // Removes the part of facing that runs along the path, so the strip stays perpendicular to
      // it.
      const Vec3 f = normalize(facing - d * dot(facing, d));
      const Vec3 side = normalize(cross(d, f));
      for (int k = 0; k < 2; ++k) {
        MeshVertex v;
        v.position = path[i] + side * (width[i] * (k == 0 ? -0.5f : 0.5f)) + f * (0.0004f * sign);
        v.normal = f * sign;
        v.uv = {k == 0 ? u_left : u_right, total > 0 ? dist[i] / total : 0};
        style(v, total > 0 ? dist[i] / total : 0);
        mesh.add(v);
      }
    }
    grid_triangles(mesh, first, n - 1, 1);
    orient_to_normals(mesh, first_index);
  }
}

void thin_path(std::vector<Vec3>& path, std::vector<float>& radii) {
  const size_t n = std::min(path.size(), radii.size());
  if (n < 3) return;
  std::vector<Vec3> p;
  std::vector<float> r;
  for (size_t i = 0; i < n; i += 2) {
    p.push_back(path[i]);
    r.push_back(radii[i]);
  }
  // The loop takes even indices only, so a last point with an odd index is added here: 5 points
  // keep 0, 2, 4, while 6 points keep 0, 2, 4, 5.
  if ((n - 1) % 2 != 0) {
    p.push_back(path[n - 1]);
    r.push_back(radii[n - 1]);
  }
  path = std::move(p);
  radii = std::move(r);
}

// points must be at least 2, since the step is len / (points - 1). The first point is base itself,
// and the direction already bends before the first step.
std::vector<Vec3> bent_path(Vec3 base, Vec3 dir, float len, int points, Vec3 bend_dir, float bend) {
  std::vector<Vec3> out;
  Vec3 p = base, d = normalize(dir);
  const float step = len / static_cast<float>(points - 1);
  for (int i = 0; i < points; ++i) {
    out.push_back(p);
    d = normalize(d + bend_dir * (bend * step));
    p = p + d * step;
  }
  return out;
}

}  // namespace tidemere::asset_gen
