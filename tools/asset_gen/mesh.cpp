/*
 * Assembles triangle meshes, derives their shading vectors and packs vertices into bytes.
 * Positions and indices come first: grids are triangulated, then winding is matched to rough
 * normals where needed. Smooth normals are next summed from that winding, and tangents are built
 * last because they depend on the finished normals and the texture coordinates. Triangles are read
 * as consecutive index triples throughout, and a trailing incomplete triple is ignored.
 */
#include "tools/asset_gen/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace tidemere::asset_gen {

// The vertex count taken before appending shifts the copied indices: with 10 vertices already in
// into, index 2 of other becomes 12. The two meshes must be distinct objects, since into's vectors
// grow while other's are being walked. Texture coordinates, colour, motion and the tangent's
// handedness are carried over unchanged.
void append_mesh(Mesh& into, const Mesh& other, const Mat4& m) {
  const uint32_t base = static_cast<uint32_t>(into.vertices.size());
  for (MeshVertex v : other.vertices) {
    v.position = transform_point(m, v.position);
    v.normal = normalize(transform_direction(m, v.normal));
    const Vec3 t = normalize(transform_direction(m, {v.tangent.x, v.tangent.y, v.tangent.z}), {1, 0, 0});
    v.tangent = {t.x, t.y, t.z, v.tangent.w};
    into.vertices.push_back(v);
  }
  for (uint32_t i : other.indices) into.indices.push_back(base + i);
}

void compute_normals(Mesh& mesh, bool weld_seams) {
  std::vector<Vec3> acc(mesh.vertices.size());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    // The cross product is left unnormalised: its length is twice the triangle's area, which is
    // what gives larger triangles more weight in the sum.
    const Vec3 n = cross(mesh.vertices[b].position - mesh.vertices[a].position,
                         mesh.vertices[c].position - mesh.vertices[a].position);
    acc[a] += n;
    acc[b] += n;
    acc[c] += n;
  }
  if (weld_seams) {
    using Key = std::tuple<long, long, long>;
    // Sums are pooled by rounded position, so x = 0.123451 and x = 0.123454 both give key 12345.
    // The first loop must finish before any sum is read back, or early vertices would miss later
    // contributions. Only normals are shared; the vertices stay separate and keep their own
    // texture coordinates.
    std::map<Key, Vec3> shared;
    auto key_of = [](Vec3 p) {
      return Key{std::lround(p.x * 1e5f), std::lround(p.y * 1e5f), std::lround(p.z * 1e5f)};
    };
    for (size_t i = 0; i < mesh.vertices.size(); ++i) shared[key_of(mesh.vertices[i].position)] += acc[i];
    for (size_t i = 0; i < mesh.vertices.size(); ++i) acc[i] = shared[key_of(mesh.vertices[i].position)];
  }
  for (size_t i = 0; i < mesh.vertices.size(); ++i)
    mesh.vertices[i].normal = normalize(acc[i], mesh.vertices[i].normal);
}

void compute_tangents(Mesh& mesh) {
  std::vector<Vec3> tan(mesh.vertices.size()), bit(mesh.vertices.size());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    const MeshVertex &a = mesh.vertices[ia], &b = mesh.vertices[ib], &c = mesh.vertices[ic];
    const Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
    const float du1 = b.uv.x - a.uv.x, dv1 = b.uv.y - a.uv.y;
    const float du2 = c.uv.x - a.uv.x, dv2 = c.uv.y - a.uv.y;
    const float det = du1 * dv2 - du2 * dv1;
    // Triangles whose texture coordinates span almost no area have no defined gradient, and
    // dividing by det would blow up, so they contribute nothing.
    if (std::fabs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    // Solves e1 = s * du1 + u * dv1 and e2 = s * du2 + u * dv2 for the directions in which the two
    // texture coordinates grow. With du1 = dv2 = 1 and dv1 = du2 = 0, s is e1 and u is e2.
    const Vec3 s = (e1 * dv2 - e2 * dv1) * r;
    const Vec3 u = (e2 * du1 - e1 * du2) * r;
    for (uint32_t i : {ia, ib, ic}) {
      tan[i] += s;
      bit[i] += u;
    }
  }
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 n = mesh.vertices[i].normal;
    Vec3 t = tan[i] - n * dot(n, tan[i]);
    if (length(t) < 1e-9f) {
      // No usable texture gradient: any direction across the normal.
      t = std::fabs(n.x) < 0.9f ? cross(n, Vec3{1, 0, 0}) : cross(n, Vec3{0, 1, 0});
      // The second cross product turns the helper into the chosen axis's part across the normal: n
      // = (0, 1, 0) gives (0, 0, -1) first, then (1, 0, 0). The 0.9 test avoids an axis nearly
      // parallel to n, whose cross product would almost vanish.
      t = cross(t, n);
    }
    t = normalize(t, {1, 0, 0});
    // Mirrored texture coordinates make the summed second direction oppose cross(n, t), which is
    // recorded as -1; a zero dot product counts as +1.
    const float w = dot(cross(n, t), bit[i]) < 0 ? -1.0f : 1.0f;
    mesh.vertices[i].tangent = {t.x, t.y, t.z, w};
  }
}

// Vertices must be stored row by row, cols + 1 to a row. With first = 0 and cols = 3 the cell at
// row 1, column 2 has a = 6, b = 7, d = 10 and e = 11, giving triangles 6, 11, 7 and 6, 10, 11.
// Both windings split the cell along the same a-e diagonal. Unflipped, columns along +x and rows
// along +z face +y.
void grid_triangles(Mesh& mesh, uint32_t first, int rows, int cols, bool flip) {
  const uint32_t stride = static_cast<uint32_t>(cols + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(c);
      const uint32_t b = a + 1, d = a + stride, e = d + 1;
      if (flip) {
        mesh.triangle(a, b, e);
        mesh.triangle(a, e, d);
      } else {
        mesh.triangle(a, e, b);
        mesh.triangle(a, d, e);
      }
    }
  }
}

// The vertex normals must already point roughly outward, so this belongs before compute_normals,
// which takes its direction from the winding. first_index has to fall on the start of a triangle.
void orient_to_normals(Mesh& mesh, size_t first_index) {
  for (size_t t = first_index; t + 2 < mesh.indices.size(); t += 3) {
    const MeshVertex &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                     &c = mesh.vertices[mesh.indices[t + 2]];
    const Vec3 n = cross(b.position - a.position, c.position - a.position);
    if (dot(n, a.normal + b.normal + c.normal) < 0) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
  }
}

// Tangents are not touched, and their handedness depends on the normal, so compute_tangents
// belongs after this call.
void flip_inside_out(Mesh& mesh) {
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
  for (MeshVertex& v : mesh.vertices) v.normal = -v.normal;
}

std::array<Vec3, 2> mesh_bounds(const Mesh& mesh) { return transformed_bounds(mesh, Mat4{}); }

std::array<Vec3, 2> transformed_bounds(const Mesh& mesh, const Mat4& m) {
  // The inverted start values let the first vertex set both corners. An empty mesh returns them as
  // they are, with min above max.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const MeshVertex& v : mesh.vertices) {
    const Vec3 p = transform_point(m, v.position);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return {lo, hi};
}

namespace {
// Scaling by 127 keeps the range symmetric: -1 and 1 become -127 and 127, and -128 is never
// produced.
int8_t snorm8(float v) { return static_cast<int8_t>(std::lround(clampf(v, -1.0f, 1.0f) * 127.0f)); }
uint8_t unorm8(float v) { return static_cast<uint8_t>(std::lround(saturate(v) * 255.0f)); }
void put_float(uint8_t* out, float f) { std::memcpy(out, &f, 4); }
}  // namespace

// Writes exactly 36 bytes, so out must have room for them. Positions take bytes 0-11, the normal
// 12-15 with a zero fourth byte, the tangent 16-19, texture coordinates 20-27, colour 28-31 and
// motion 32-35. Floats are copied in the machine's own byte order, and memcpy spares out any
// alignment requirement. Colour and motion outside 0..1 are clamped.
void pack_vertex(const MeshVertex& v, uint8_t* out) {
  put_float(out + 0, v.position.x);
  put_float(out + 4, v.position.y);
  put_float(out + 8, v.position.z);
  const int8_t n[4] = {snorm8(v.normal.x), snorm8(v.normal.y), snorm8(v.normal.z), 0};
  const int8_t t[4] = {snorm8(v.tangent.x), snorm8(v.tangent.y), snorm8(v.tangent.z), snorm8(v.tangent.w)};
  std::memcpy(out + 12, n, 4);
  std::memcpy(out + 16, t, 4);
  put_float(out + 20, v.uv.x);
  put_float(out + 24, v.uv.y);
  const uint8_t c[4] = {unorm8(v.colour.x), unorm8(v.colour.y), unorm8(v.colour.z), unorm8(v.colour.w)};
  const uint8_t m[4] = {unorm8(v.motion.x), unorm8(v.motion.y), unorm8(v.motion.z), unorm8(v.motion.w)};
  std::memcpy(out + 28, c, 4);
  std::memcpy(out + 32, m, 4);
}

}  // namespace tidemere::asset_gen
