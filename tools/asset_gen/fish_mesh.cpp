#include "tools/asset_gen/fish_mesh.h"

#include "tools/asset_gen/image.h"

#include <algorithm>
#include <cmath>

namespace tidemere::asset_gen {

namespace {

// Catmull-Rom through nine stations, t in 0..1.
float profile(const std::array<float, 9>& p, float t) {
  const float f = clampf(t, 0, 1) * 8.0f;
  const int i = std::min(7, static_cast<int>(f));
  const float s = f - static_cast<float>(i);
  const float p0 = p[std::max(0, i - 1)], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(8, i + 2)];
  const float v = 0.5f * (2 * p1 + (-p0 + p2) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                          (-p0 + 3 * p1 - 3 * p2 + p3) * s * s * s);
  return std::max(0.0005f, v);
}

float fin_height(const MedianFin& fin, float s) {
  const float f = clampf(s, 0, 1) * 4.0f;
  const int i = std::min(3, static_cast<int>(f));
  const float u = smooth01(f - static_cast<float>(i));
  return fin.height[i] + (fin.height[i + 1] - fin.height[i]) * u;
}

Vec2 project(const SideProjection& p, Vec3 pos) {
  return {(pos.x - p.x_min) / (p.x_max - p.x_min) * p.u_span, (p.y_max - pos.y) / (p.y_max - p.y_min)};
}

void loft_body(const FishSpecies& sp, FishModel& m) {
  // Enough rings for the outline and the three bending joints, and a
  // section with a vertex on the top and bottom ridge, where the side
  // silhouette is; the flanks between are carried by the normals.
  constexpr int rings = 26, segments = 18;
  Mesh& mesh = m.body;
  const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    // Denser rings near the snout, where the outline turns fastest.
    const float t = static_cast<float>(r) / rings;
    const float tt = t * t * (1.25f - 0.25f * t) * 0.8f + t * 0.2f;
    const float x = sp.snout_x + (sp.stalk_x - sp.snout_x) * tt;
    const BodySection s = body_section(sp, x);
    for (int k = 0; k <= segments; ++k) {
      const float phi = two_pi * static_cast<float>(k) / segments;
      const float c = std::cos(phi), sn = std::sin(phi);
      // A slightly boxy section: flanks flatter than an ellipse.
      const float cy = std::copysign(std::pow(std::fabs(c), 0.85f), c);
      const float sz = std::copysign(std::pow(std::fabs(sn), 0.8f), sn);
      MeshVertex v;
      v.position = {x, (cy >= 0 ? s.top * cy : s.bottom * cy) + snout_drop(sp, x), s.width * sz};
      v.uv = project(m.body_uv, v.position);
      mesh.add(v);
    }
  }
  grid_triangles(mesh, first, rings, segments, true);
  // Close the snout and the stalk with a centre vertex each.
  const uint32_t stride = segments + 1;
  auto cap = [&](float x, uint32_t ring_first, bool front) {
    MeshVertex v;
    v.position = {x, 0, 0};
    v.uv = project(m.body_uv, v.position);
    const uint32_t c = mesh.add(v);
    for (int k = 0; k < segments; ++k) {
      const uint32_t a = ring_first + static_cast<uint32_t>(k), b = a + 1;
      if (front)
        mesh.triangle(c, a, b);
      else
        mesh.triangle(c, b, a);
    }
  };
  cap(sp.snout_x + 0.0005f, first, true);
  cap(sp.stalk_x - 0.002f, first + rings * stride, false);
}

// One membrane as a grid of rows (base to tip), written twice with
// opposite windings so both faces survive back-face culling. Rows only
// matter where the membrane bends: a fin that swings curls from its hinge,
// a fixed one is flat between base and tip and its rays are paint.
void add_membrane(FishModel& m, const std::vector<Vec3>& base, const std::vector<Vec3>& tip, FinId id,
                  const SideProjection* projection, Vec2 atlas_origin, Vec2 atlas_size, float swing_weight,
                  float phase, Vec3 side_normal) {
  const int rows = swing_weight > 0 ? 3 : 2;
  const int cols = static_cast<int>(base.size()) - 1;
  for (int face = 0; face < 2; ++face) {
    const float sign = face == 0 ? 1.0f : -1.0f;
    const uint32_t first = static_cast<uint32_t>(m.fins.vertices.size());
    for (int j = 0; j <= rows; ++j) {
      const float t = static_cast<float>(j) / rows;
      for (int i = 0; i <= cols; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(cols);
        MeshVertex v;
        v.position = lerp(base[i], tip[i], t) + side_normal * (0.0005f * sign);
        v.normal = side_normal * sign;
        if (projection) {
          v.uv = project(*projection, v.position);
        } else {
          v.uv = {atlas_origin.x + atlas_size.x * t, atlas_origin.y + atlas_size.y * s};
        }
        v.motion = {0, t, swing_weight * t, phase};
        m.fins.add(v);
        m.fin_paint.push_back({s, t, static_cast<float>(id)});
      }
    }
    const size_t first_index = m.fins.indices.size();
    grid_triangles(m.fins, first, rows, cols, face == 0);
    orient_to_normals(m.fins, first_index);
  }
}

void median_fin(const FishSpecies& sp, const MedianFin& fin, bool top, FishModel& m) {
  constexpr int stations = 10;
  float tallest = 0;
  for (float h : fin.height) tallest = std::max(tallest, h);
  std::vector<Vec3> base, tip;
  for (int i = 0; i <= stations; ++i) {
    const float s = static_cast<float>(i) / stations;
    const float x = fin.base_front + (fin.base_back - fin.base_front) * s;
    const BodySection sec = body_section(sp, x);
    const float y0 = top ? sec.top * 0.82f : -sec.bottom * 0.82f;
    // Round the fin's corners: the soft rays shorten toward the back of
    // the base, and toward the front unless the front is the fin's banner.
    const float back = std::max(0.0f, s - 0.8f) / 0.2f;
    const float front = std::max(0.0f, 0.12f - s) / 0.12f;
    const bool banner = fin.height[0] >= tallest;
    const float h = fin_height(fin, s) * (0.3f + 0.7f * std::sqrt(1.0f - back * back)) *
                    (banner ? 1.0f : 0.45f + 0.55f * std::sqrt(1.0f - front * front));
    base.push_back({x, y0, 0});
    tip.push_back({x + fin.rake * (h / tallest), (top ? 1.0f : -1.0f) * (std::fabs(y0) / 0.82f + h), 0});
  }
  add_membrane(m, base, tip, top ? FinId::Dorsal : FinId::Anal, &m.fin_uv, {}, {}, 0, 0, {0, 0, 1});
}

void caudal_fin(const FishSpecies& sp, FishModel& m) {
  constexpr int stations = 10;  // even, so a forked tail keeps its notch
  const float bx = sp.stalk_x + 0.006f;
  const float stalk_half = body_section(sp, bx).top;
  const float span = sp.caudal_spread * sp.caudal_length * 0.6f;
  std::vector<Vec3> base, tip;
  for (int i = 0; i <= stations; ++i) {
    const float sigma = 1.0f - 2.0f * static_cast<float>(i) / stations;  // top lobe first
    const float len = sp.caudal_fork >= 0 ? sp.caudal_length * (1 - sp.caudal_fork * (1 - std::fabs(sigma)))
                                          : sp.caudal_length * (1 + sp.caudal_fork * sigma * sigma);
    base.push_back({bx, sigma * stalk_half * 0.9f, 0});
    tip.push_back({sp.stalk_x - len, sigma * span, 0});
  }
  add_membrane(m, base, tip, FinId::Caudal, &m.fin_uv, {}, {}, 0, 0, {0, 0, 1});
}

// A paddle fin hinged on the flank; side +1 is the +z flank.
void paired_fin(const FishSpecies& sp, FishModel& m, bool pectoral, float side) {
  constexpr int stations = 4;
  const float x = pectoral ? sp.pectoral_x : sp.pelvic_x;
  const BodySection sec = body_section(sp, x);
  const float len = pectoral ? sp.pectoral_length : sp.pelvic_length;
  const float wid = pectoral ? sp.pectoral_width : sp.pelvic_length * 0.35f;
  const Vec3 hinge = pectoral ? Vec3{x, sp.pectoral_y, side * sec.width * 0.92f}
                              : Vec3{x, -sec.bottom * 0.85f, side * sec.width * 0.35f};
  const Vec3 along = pectoral ? normalize({-1.0f, -0.12f, side * 0.5f}) : normalize({-0.8f, -0.7f, side * 0.35f});
  const Vec3 across = normalize(cross(along, pectoral ? Vec3{0, 0, side} : Vec3{side, 0, 0}));
  std::vector<Vec3> base, tip;
  for (int i = 0; i <= stations; ++i) {
    const float s = static_cast<float>(i) / stations;  // across the fin
    const float c = s * 2 - 1;
    // Rounded paddle: the leading rays are longest.
    const float ray = len * (0.55f + 0.45f * std::sqrt(std::max(0.0f, 1 - c * c))) * (1.0f - 0.15f * c);
    const Vec3 b = hinge + across * (c * wid * 0.35f);
    base.push_back(b);
    tip.push_back(b + along * ray + across * (c * wid * 0.5f));
  }
  const Vec3 n = normalize(cross(along, across));
  add_membrane(m, base, tip, pectoral ? FinId::Pectoral : FinId::Pelvic, nullptr,
               pectoral ? Vec2{0.76f, 0.02f} : Vec2{0.76f, 0.52f}, {0.22f, 0.46f}, pectoral ? 1.0f : 0.45f,
               side > 0 ? 0.0f : 0.5f, n);
}

void eye(const FishSpecies& sp, FishModel& m, float side) {
  constexpr int rings = 3, segments = 12;
  const BodySection sec = body_section(sp, sp.eye_x);
  // Set into the head: only the cornea's dome stands proud of the skin.
  // The skin's depth at the eye's height follows the loft's section shape.
  const float h = clampf(sp.eye_y / (sp.eye_y >= 0 ? sec.top : sec.bottom), -0.99f, 0.99f);
  const float c = std::pow(std::fabs(h), 1 / 0.85f);
  const float skin = sec.width * std::pow(std::sqrt(std::max(0.0f, 1 - c * c)), 0.8f);
  const Vec3 centre{sp.eye_x, sp.eye_y + snout_drop(sp, sp.eye_x), side * (skin - sp.eye_radius * 0.25f)};
  const uint32_t first = static_cast<uint32_t>(m.eyes.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float polar = 0.5f * pi * static_cast<float>(r) / rings;  // 0 at the pupil
    for (int k = 0; k <= segments; ++k) {
      const float a = two_pi * static_cast<float>(k) / segments;
      const Vec3 local{std::sin(polar) * std::cos(a), std::sin(polar) * std::sin(a), std::cos(polar)};
      MeshVertex v;
      v.position = centre + Vec3{local.x, local.y, side * local.z * 0.45f} * sp.eye_radius;
      v.normal = normalize({local.x, local.y, side * local.z});
      v.uv = {0.5f + 0.5f * local.x, 0.5f - 0.5f * local.y};
      v.colour = with_alpha(hex_colour(sp.iris), 1);
      m.eyes.add(v);
    }
  }
  const size_t first_index = m.eyes.indices.size();
  grid_triangles(m.eyes, first, rings, segments, side < 0);
  orient_to_normals(m.eyes, first_index);
}

}  // namespace

BodySection body_section(const FishSpecies& sp, float x) {
  const float t = (sp.snout_x - x) / (sp.snout_x - sp.stalk_x);
  BodySection s{profile(sp.top, t), profile(sp.bottom, t), profile(sp.width, t)};
  // The snout rounds off like the end of an egg instead of stopping in a
  // flat disc, over a length that is each species' own; the brow fills or
  // hollows the forehead behind it.
  const float n = clampf(t / std::max(sp.nose, 0.01f), 0, 1);
  const float round = std::sqrt(n * (2 - n));
  const float forehead = 1 + sp.brow * std::sin(pi * clampf(t / 0.34f, 0, 1)) * (1 - n * 0.3f);
  s.top = std::max(0.0005f, s.top * round * forehead);
  s.bottom = std::max(0.0005f, s.bottom * round);
  s.width = std::max(0.0005f, s.width * std::sqrt(round));
  return s;
}

float snout_drop(const FishSpecies& sp, float x) {
  const float t = (sp.snout_x - x) / (sp.snout_x - sp.stalk_x);
  return sp.mouth * (1 - smoothstepf(0, 0.3f, t));
}

FishModel build_fish(const FishSpecies& sp) {
  FishModel m;
  float top = 0, bottom = 0;
  for (int i = 0; i < 9; ++i) {
    top = std::max(top, sp.top[i]);
    bottom = std::max(bottom, sp.bottom[i]);
  }
  m.body_uv = {sp.stalk_x - 0.003f, sp.snout_x + 0.004f, -bottom * 1.02f, top * 1.02f, 1.0f};
  float fin_top = top, fin_bottom = bottom;
  for (float h : sp.dorsal.height) fin_top = std::max(fin_top, top + h);
  for (float h : sp.anal.height) fin_bottom = std::max(fin_bottom, bottom + h);
  const float caudal_span = sp.caudal_spread * sp.caudal_length * 0.6f;
  fin_top = std::max(fin_top, caudal_span) * 1.03f;
  fin_bottom = std::max(fin_bottom, caudal_span) * 1.03f;
  float fin_back = sp.stalk_x - sp.caudal_length * 1.02f;
  fin_back = std::min(fin_back, sp.dorsal.base_back + sp.dorsal.rake - 0.002f);
  m.fin_uv = {fin_back, sp.snout_x + 0.004f, -fin_bottom, fin_top, 0.74f};

  loft_body(sp, m);
  compute_normals(m.body);
  float outward = 0;
  for (const MeshVertex& v : m.body.vertices) outward += dot(v.normal, v.position - Vec3{v.position.x, 0, 0});
  if (outward < 0) flip_inside_out(m.body);
  compute_tangents(m.body);

  median_fin(sp, sp.dorsal, true, m);
  median_fin(sp, sp.anal, false, m);
  caudal_fin(sp, m);
  for (float side : {1.0f, -1.0f}) {
    paired_fin(sp, m, true, side);
    paired_fin(sp, m, false, side);
  }
  compute_tangents(m.fins);

  eye(sp, m, 1.0f);
  eye(sp, m, -1.0f);
  compute_tangents(m.eyes);
  return m;
}

}  // namespace tidemere::asset_gen
