/*
 * Turns the rows of a layout plan into module records and bakes the shadow those modules throw on
 * the sand. Each record carries its batch number, which later picks the same mesh again, so both
 * steps need the same mesh list in batch order. The bake projects the triangles along the day
 * light, softens the result, then adds contact darkening from the boxes stored in the records.
 */
#include "tools/asset_gen/reef_layouts.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/raster.h"

namespace tidemere::asset_gen {

Mat4 placement_matrix(const Placement& p) {
  return scale_matrix({p.sx, p.sy, p.sz}) * rotation_y(p.turn) * translation_matrix({p.x, p.lift, p.z});
}

std::vector<ReefModule> build_layout_modules(const LayoutPlan& plan, const std::vector<Mesh>& meshes) {
  std::vector<ReefModule> modules;
  for (size_t i = 0; i < plan.count; ++i) {
    const Placement& p = plan.rows[i];
    ReefModule m;
    m.batch = p.batch;
    m.model = placement_matrix(p).m;
    m.tint = {p.r, p.g, p.b};
    // The box is taken from the placed mesh, so it is in world space; the contact pass of the bake
    // relies on that. The batch number is a direct index, so meshes must reach the highest batch
    // in the plan.
    const auto box = transformed_bounds(meshes[p.batch], placement_matrix(p));
    m.box_min = {box[0].x, box[0].y, box[0].z};
    m.box_max = {box[1].x, box[1].y, box[1].z};
    modules.push_back(m);
  }
  return modules;
}

// Weakens both the cast shadow and the contact darkening. A batch without a case counts as fully
// opaque.
float shadow_opacity(uint32_t batch) {
  switch (batch) {
    case batch_sea_fan: return 0.45f;
    case batch_sea_grass: return 0.55f;
    case batch_kelp: return 0.6f;
    case batch_anemone: return 0.85f;
    default: return 1.0f;
  }
}

Image bake_floor_shadow(const std::vector<ReefModule>& modules, const std::vector<Mesh>& meshes, int width,
                        int height) {
  // Hard shadows at twice the resolution, then box-filtered down and
  // softened: the light comes through water, never a point.
  const int sw = width * 2, sh = height * 2;
  std::vector<float> occlusion(static_cast<size_t>(sw) * sh, 0.0f);
  const Vec3 l = day_light;
  auto to_texel = [&](Vec3 p) {
    // Slides the point against the light direction down to y = 0: from a height of 0.1 it moves
    // about 0.051 in x and -0.041 in z. Points below the sand keep their x and z.
    const Vec3 q = p - l * (std::max(p.y, 0.0f) / l.y);
    return Vec2{(q.x - floor_x0) / (floor_x1 - floor_x0) * static_cast<float>(sw),
                (q.z - floor_z0) / (floor_z1 - floor_z0) * static_cast<float>(sh)};
  };
  for (const ReefModule& m : modules) {
    Mat4 model;
    model.m = m.model;
    const Mesh& mesh = meshes[m.batch];
    const float opacity = shadow_opacity(m.batch);
    std::vector<Vec2> projected;
    projected.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) projected.push_back(to_texel(transform_point(model, v.position)));
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      rasterise_triangle(projected[mesh.indices[t]], projected[mesh.indices[t + 1]], projected[mesh.indices[t + 2]], sw,
                         sh, [&](int x, int y, float, float, float) {
                           float& o = occlusion[static_cast<size_t>(y) * sw + x];
                           // Taking the maximum keeps overlapping triangles from adding up: a sea
                           // fan stays at 0.45 however many of its faces cover the texel.
                           o = std::max(o, opacity);
                         });
    }
  }
  Image shadow(width, height, {0, 0, 0, 1});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float o = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) o += occlusion[static_cast<size_t>(y * 2 + dy) * sw + x * 2 + dx];
      shadow.at(x, y)[0] = o * 0.25f;
    }
  }
  blur(shadow, 1.6f, false);
  // Contact darkening around each module's footprint.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float px = floor_x0 + (static_cast<float>(x) + 0.5f) / width * (floor_x1 - floor_x0);
      const float pz = floor_z0 + (static_cast<float>(y) + 0.5f) / height * (floor_z1 - floor_z0);
      float contact = 0;
      for (const ReefModule& m : modules) {
        if (m.box_min[1] > 0.02f) continue;  // lifted modules do not touch the sand
        const float cx = 0.5f * (m.box_min[0] + m.box_max[0]), cz = 0.5f * (m.box_min[2] + m.box_max[2]);
        // The 0.03 margin also keeps the divisors below above zero for a flat box.
        const float hx = 0.5f * (m.box_max[0] - m.box_min[0]) + 0.03f, hz = 0.5f * (m.box_max[2] - m.box_min[2]) + 0.03f;
        const float d = std::sqrt(((px - cx) / hx) * ((px - cx) / hx) + ((pz - cz) / hz) * ((pz - cz) / hz));
        contact = std::max(contact, (1.0f - smoothstepf(0.6f, 1.25f, d)) * 0.45f * shadow_opacity(m.batch));
      }
      float* p = shadow.at(x, y);
      // The stronger of the two wins, so they never add up: full occlusion leaves 0.08 of the
      // light. Channel 0 holds occlusion until here and must be read before the next line
      // overwrites it.
      const float light = 1.0f - std::max(p[0] * 0.92f, contact);
      p[0] = p[1] = p[2] = saturate(light);
      p[3] = 1;
    }
  }
  return shadow;
}

}  // namespace tidemere::asset_gen
