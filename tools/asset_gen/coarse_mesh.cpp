#include "tools/asset_gen/coarse_mesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

#include "life/fish_kinds.h"
#include "render/camera.h"
#include "tools/asset_gen/reef_layout_table.h"

namespace tidemere::asset_gen {

namespace {

Vec3 from_camera(tidemere::Vec3 v) { return {v.x, v.y, v.z}; }

const Vec3 eye = from_camera(camera_eye);
const Vec3 forward = from_camera(camera_forward);

// Depth along the camera's view of a world point.
float depth_of(Vec3 p) { return dot(p - eye, forward); }

// The nearest depth of a world box (the nearest corner; the camera looks
// nearly straight along -z, so that is the front face).
float box_depth(const std::array<float, 3>& low, const std::array<float, 3>& high) {
  float nearest = 1e9f;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1], corner & 4 ? high[2] : low[2]};
    nearest = std::min(nearest, depth_of(p));
  }
  return nearest;
}

// The largest factor a row-vector model matrix stretches a direction by,
// bounded by its longest axis row (placements scale per axis and turn).
float largest_scale(const std::array<float, 16>& m) {
  float s = 0;
  for (int row = 0; row < 3; ++row)
    s = std::max(s, std::sqrt(m[row * 4] * m[row * 4] + m[row * 4 + 1] * m[row * 4 + 1] + m[row * 4 + 2] * m[row * 4 + 2]));
  return s;
}

// The nearest a fish of the school comes: its centre at the front glass,
// its largest size. (The close-up specimen of --inspect-fish stands nearer
// and is drawn with the full meshes.)
float nearest_fish_depth() { return depth_of(Vec3{0, 0.3f, 0.276f}) - 0.05f; }

float largest_fish_size() {
  float s = 0;
  for (const FishKind& k : fish_kinds) s = std::max(s, k.size);
  return s;
}

}  // namespace

float pixel_extent(float depth) {
  return 2.0f * std::max(depth, 0.05f) * std::tan(camera_half_fov) / static_cast<float>(coarse_reference_rows);
}

std::vector<float> coarse_tolerances(const AquariumContent& content) {
  std::vector<float> tolerance(content.batches.size(), 0.0f);
  for (const ReefLayout& layout : content.layouts) {
    for (const ReefModule& m : layout.modules) {
      if (m.batch >= tolerance.size()) continue;
      const float t = module_error_pixels * pixel_extent(box_depth(m.box_min, m.box_max)) / largest_scale(m.model);
      tolerance[m.batch] = tolerance[m.batch] == 0 ? t : std::min(tolerance[m.batch], t);
    }
  }
  const float fish = fish_error_pixels * pixel_extent(nearest_fish_depth()) / largest_fish_size();
  for (size_t b = 0; b < content.batches.size(); ++b) {
    const ContentBatch& batch = content.batches[b];
    // Fish bodies and fins; not the eyes, which are tiny already and whose
    // glint follows the sphere's normals. The fins are flat sheets whose
    // outline is the paint's: they lose most of their triangles.
    const bool fish_part = batch.kind == 1 || batch.kind >= 30;
    const bool eyes = batch.blended == 0 && batch.material[0] < 0.01f;
    if (fish_part && !eyes) tolerance[b] = fish;
  }
  return tolerance;
}

std::vector<uint32_t> simplify_mesh(const Mesh& mesh, float tolerance) {
  if (mesh.indices.empty() || mesh.vertices.empty() || tolerance <= 0) return {};
  const float* positions = &mesh.vertices[0].position.x;
  const float scale = meshopt_simplifyScale(positions, mesh.vertices.size(), sizeof(MeshVertex));
  if (!(scale > 0)) return {};
  std::vector<uint32_t> out(mesh.indices.size());
  float reached = 0;
  const size_t count = meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(), positions,
                                        mesh.vertices.size(), sizeof(MeshVertex), 0, tolerance / scale, 0, &reached);
  if (count == 0 || count * 10 > mesh.indices.size() * 9) return {};
  out.resize(count);
  meshopt_optimizeVertexCache(out.data(), out.data(), out.size(), mesh.vertices.size());
  return out;
}

void add_coarse_meshes(AquariumContent& content) {
  const std::vector<float> tolerance = coarse_tolerances(content);
  for (size_t b = 0; b < content.batches.size(); ++b)
    content.batches[b].coarse_indices = simplify_mesh(content.batches[b].mesh, tolerance[b]);
}

}  // namespace tidemere::asset_gen
