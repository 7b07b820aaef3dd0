#include "tools/asset_gen/reef_modules.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/noise.h"
#include "tools/asset_gen/reef_shapes.h"
#include "tools/asset_gen/sea_fan_paint.h"

namespace tidemere::asset_gen {

namespace {

// Colour variation from solid noise, so neighbouring parts differ a little.
float tone_at(Vec3 p, uint32_t seed, float freq = 14.0f) {
  return 0.88f + 0.12f * fbm3(p.x * freq, p.y * freq, p.z * freq, seed, 3);
}

VertexStyle swaying(float weight, float phase, uint32_t seed, float exponent = 1.0f) {
  return [=](MeshVertex& v, float along) {
    const float t = tone_at(v.position, seed);
    v.colour = {t, t, t, 1};
    v.motion = {cell_random(static_cast<int>(v.position.x * 1e4f), static_cast<int>(v.position.z * 1e4f), 0, seed),
                along, weight * std::pow(along, exponent), phase};
  };
}

VertexStyle still(uint32_t seed) { return swaying(0, 0, seed); }

void finish(Mesh& m) { compute_tangents(m); }

// Turns the part of the mesh from first_vertex on inside out (an inward
// facing wall).
void flip_inside_out_from(Mesh& m, size_t first_vertex) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    if (m.indices[t] < first_vertex) continue;
    std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
  for (size_t i = first_vertex; i < m.vertices.size(); ++i) m.vertices[i].normal = -m.vertices[i].normal;
}

Mesh brain_coral() {
  Mesh m;
  auto disp = [](Vec3 d) {
    // Meandering ridges: the absolute value of warped noise folds it into valleys.
    const float w = fbm3(d.x * 2, d.y * 2, d.z * 2, 1011, 2) * 1.5f;
    const float ridge = std::fabs(std::sin((d.x * 9 + w * 3) * 1.7f + std::cos(d.z * 8 + w * 2) * 2.2f));
    return 0.05f * (1.0f - ridge) + 0.03f * fbm3(d.x * 3, d.y * 3, d.z * 3, 1012, 3) - 0.03f;
  };
  // The meanders are mostly paint and normal detail; the mesh only needs
  // enough of them for a bumpy outline.
  add_blob(m, {0, 0.012f, 0}, {0.095f, 0.07f, 0.088f}, 24, 40, disp, 0.0f, still(1013));
  finish(m);
  return m;
}

Mesh table_coral() {
  Mesh m;
  // The stem.
  add_tube(m, bent_path({0, 0, 0}, {0.05f, 1, 0}, 0.1f, 6, {1, 0, 0}, 0.2f), {0.024f, 0.018f, 0.015f, 0.014f, 0.016f, 0.022f},
           8, 1, 6, still(1102));
  // The plate: rings of a slightly cupped disc, lobed rim, top and bottom.
  constexpr int rings = 6, segs = 48;
  const float plate_y = 0.1f;
  for (int face = 0; face < 2; ++face) {
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    const size_t first_index = m.indices.size();
    for (int r = 0; r <= rings; ++r) {
      for (int k = 0; k <= segs; ++k) {
        const float a = two_pi * static_cast<float>(k) / segs;
        const float lobes = 1.0f + 0.08f * std::sin(a * 5 + 0.7f) + 0.05f * std::sin(a * 11 + 2.1f);
        const float rad = 0.16f * lobes * static_cast<float>(r) / rings;
        const float rr = rad / 0.16f;
        MeshVertex v;
        v.position = {0.01f + rad * std::cos(a), plate_y + 0.03f * rr * rr - (face ? 0.008f : 0.0f) * (1 - rr * 0.6f),
                      rad * std::sin(a) * 0.9f};
        v.normal = {0, face ? -1.0f : 1.0f, 0};
        v.uv = {v.position.x * 5, v.position.z * 5};
        still(1103)(v, rr);
        v.motion.z = 0.12f * rr;  // the rim breathes a little in the current
        m.add(v);
      }
    }
    grid_triangles(m, first, rings, segs);
    orient_to_normals(m, first_index);
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

void branch_tree(Mesh& m, Rng& rng, Vec3 base, Vec3 dir, float len, float radius, int depth, float spread,
                 float sway, uint32_t seed, bool staghorn) {
  const int points = 6;
  Vec3 bend = normalize(Vec3{rng.range(-1, 1), staghorn ? 0.3f : 1.0f, rng.range(-1, 1)});
  auto path = bent_path(base, dir, len, points, bend, staghorn ? 1.5f : 2.5f);
  std::vector<float> radii;
  for (int i = 0; i < points; ++i) radii.push_back(radius * (1.0f - 0.35f * static_cast<float>(i) / (points - 1)));
  const float phase = rng.uniform();
  // Outer twigs sway more than the trunk they grow from.
  // The tube follows every other point: twigs are thin and barely bend.
  auto tube_path = path;
  auto tube_radii = radii;
  thin_path(tube_path, tube_radii);
  add_tube(m, tube_path, tube_radii, depth > 1 ? 6 : 4, 1, 12, [&](MeshVertex& v, float along) {
    swaying(0, phase, seed)(v, along);
    v.motion.z = saturate(0.05f + sway * (0.3f + 0.7f * along) / static_cast<float>(1 + depth));
    // Growing tips are pale, short of the colour the zooxanthellae give the
    // older branch; staghorn tips show a violet cast.
    const float tip = depth == 0 ? smoothstepf(0.5f, 1.0f, along) : 0.0f;
    const Vec3 older = staghorn ? Vec3{0.78f, 0.76f, 0.7f} : Vec3{0.84f, 0.8f, 0.82f};
    const Vec3 young = staghorn ? Vec3{0.95f, 0.95f, 1.0f} : Vec3{1.0f, 0.96f, 0.98f};
    v.colour.x *= lerpf(older.x, young.x, tip);
    v.colour.y *= lerpf(older.y, young.y, tip);
    v.colour.z *= lerpf(older.z, young.z, tip);
  });
  if (depth <= 0) return;
  const int children = staghorn ? 2 : 3;
  for (int c = 0; c < children; ++c) {
    const float at = staghorn ? rng.range(0.55f, 0.9f) : rng.range(0.45f, 0.95f);
    const int idx = std::min(points - 1, static_cast<int>(at * (points - 1)));
    const Vec3 d = normalize(path[std::min(points - 1, idx + 1)] - path[idx]);
    Vec3 side = normalize(cross(d, {rng.range(-1, 1), rng.range(-0.3f, 0.3f), rng.range(-1, 1)}));
    const Vec3 nd = normalize(d + side * spread + Vec3{0, staghorn ? 0.2f : 0.5f, 0});
    branch_tree(m, rng, path[idx], nd, len * rng.range(0.6f, 0.8f), radii[idx] * 0.8f, depth - 1, spread, sway, seed,
                staghorn);
  }
}

Mesh branching_coral() {
  Mesh m;
  Rng rng(1201);
  for (int i = 0; i < 7; ++i) {
    const float a = two_pi * static_cast<float>(i) / 7 + rng.range(-0.3f, 0.3f);
    const float r = i == 0 ? 0 : 0.03f;
    branch_tree(m, rng, {r * std::cos(a), 0, r * std::sin(a)}, {std::cos(a) * 0.5f, 1, std::sin(a) * 0.5f}, 0.06f,
                0.0085f, 2, 0.7f, 0.15f, 1202, false);
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh staghorn_coral() {
  Mesh m;
  Rng rng(1301);
  for (int i = 0; i < 7; ++i) {
    const float a = two_pi * static_cast<float>(i) / 7 + rng.range(-0.4f, 0.4f);
    branch_tree(m, rng, {0.015f * std::cos(a), 0, 0.015f * std::sin(a)}, {std::cos(a), 1.0f, std::sin(a)}, 0.1f,
                0.014f, 2, 0.55f, 0.12f, 1302, true);
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh sea_fan() {
  Mesh m;
  // A fan-shaped sheet in the x-y plane; the lattice holes are cut by the
  // alpha of its pigment map.
  constexpr int rings = 8, segs = 28;
  const uint32_t first = static_cast<uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float rr = static_cast<float>(r) / rings;
    for (int k = 0; k <= segs; ++k) {
      const float a = pi * (0.12f + 0.76f * static_cast<float>(k) / segs);
      const float rim = fan_rim(a);
      const float rad = rim * rr;
      MeshVertex v;
      v.position = {rad * std::cos(a), 0.012f + rad * std::sin(a) * 1.05f,
                    0.018f * std::sin(rr * 3.1f + a * 2.0f) * rr};
      v.normal = {0, 0, 1};
      v.uv = {v.position.x * 2.2f + 0.5f, 1.0f - v.position.y * 2.2f};
      swaying(0.55f, 0.13f, 1401, 1.2f)(v, rr);
      m.add(v);
    }
  }
  grid_triangles(m, first, rings, segs);
  compute_normals(m, false);
  // A short trunk.
  add_tube(m, bent_path({0, 0, 0}, {0, 1, 0}, 0.03f, 4, {0, 0, 1}, 0), {0.01f, 0.008f, 0.007f, 0.006f}, 6, 1, 4,
           still(1402));
  finish(m);
  return m;
}

Mesh pillar_coral() {
  Mesh m;
  Rng rng(1501);
  for (int i = 0; i < 8; ++i) {
    const float a = rng.range(0, two_pi), r = i == 0 ? 0 : rng.range(0.02f, 0.06f);
    const float h = rng.range(0.08f, 0.19f);
    const float rad = rng.range(0.011f, 0.017f);
    auto path = bent_path({r * std::cos(a), 0, r * std::sin(a)}, {rng.range(-0.15f, 0.15f), 1, rng.range(-0.15f, 0.15f)},
                          h, 7, {1, 0, 0}, rng.range(-0.4f, 0.4f));
    std::vector<float> radii;
    for (int p = 0; p < 7; ++p) radii.push_back(rad * (1.15f - 0.2f * static_cast<float>(p) / 6));
    thin_path(path, radii);
    add_tube(m, path, radii, 9, 2, 10, [&](MeshVertex& v, float along) {
      swaying(0.05f, 0, 1502)(v, along);
      v.colour.w = 0.55f + 0.45f * (1 - along);  // the polyp fuzz breathes
    });
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh cup_coral() {
  Mesh m;
  Rng rng(1601);
  // A clump of sun-coral cups, each flaring at the rim into the open
  // crown of its polyp.
  for (int i = 0; i < 16; ++i) {
    const float a = rng.range(0, two_pi), r = std::sqrt(rng.uniform()) * 0.055f;
    const Vec3 base{r * std::cos(a), 0, r * std::sin(a)};
    const float h = rng.range(0.018f, 0.05f), rad = rng.range(0.007f, 0.012f);
    const Vec3 dir{std::cos(a) * (0.15f + r * 8), 1, std::sin(a) * (0.15f + r * 8)};
    auto path = bent_path(base, dir, h, 5, {0, 1, 0}, 0.5f);
    // The crown: a short, wide step over the rim.
    const Vec3 axis = normalize(path[4] - path[3]);
    path.push_back(path[4] + axis * (rad * 0.25f));
    path.push_back(path[4] + axis * (rad * 0.4f));
    const float len = h + rad * 0.4f;
    // The stem is nearly straight: every other ring of it is enough, the
    // crown keeps all of its rings.
    path.erase(path.begin() + 3);
    path.erase(path.begin() + 1);
    add_tube(m, path, {rad * 0.8f, rad * 0.9f, rad * 1.1f, rad * 1.45f, rad * 1.2f}, 8, 1, 1.0f / len,
             [&](MeshVertex& v, float along) {
               still(1602)(v, along);
               // The polyp crown pulses.
               if (along > 0.9f) v.colour.w = 0.35f;
               v.motion.z = 0.04f * along;
             });
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh rock() {
  Mesh m;
  // A main boulder with two lesser lumps grown into it: weathered limestone
  // with crags (ridged noise) and a few flat fracture faces.
  auto crag = [](uint32_t seed, float amount) {
    return [seed, amount](Vec3 d) {
      float n = fbm3(d.x * 1.4f, d.y * 1.4f, d.z * 1.4f, seed, 5) * 0.42f;
      const float ridge = 1.0f - std::fabs(fbm3(d.x * 3.1f, d.y * 3.1f, d.z * 3.1f, seed + 7, 4));
      n += (ridge * ridge - 0.5f) * 0.12f;
      n = std::floor(n * 7.0f) / 7.0f * 0.35f + n * 0.65f;
      return n * amount;
    };
  };
  // The crown carries the outline the eye follows, so the main boulder
  // keeps the finest grid; the crags between are paint and normals.
  add_blob(m, {0, 0.03f, 0}, {0.15f, 0.1f, 0.12f}, 26, 44, crag(1701, 1.0f), 0.0f, still(1702));
  add_blob(m, {0.1f, 0.02f, 0.04f}, {0.075f, 0.06f, 0.07f}, 12, 20, crag(1703, 0.9f), 0.0f, still(1704));
  add_blob(m, {-0.09f, 0.015f, -0.05f}, {0.08f, 0.055f, 0.065f}, 12, 20, crag(1705, 0.9f), 0.0f, still(1706));
  // A shoulder and a low spur in front break the dome's outline; both stay
  // below the crown, where other modules are set on the rock.
  add_blob(m, {-0.075f, 0.065f, 0.0f}, {0.065f, 0.045f, 0.055f}, 12, 20, crag(1707, 1.0f), 0.0f, still(1708));
  add_blob(m, {0.03f, 0.005f, 0.085f}, {0.065f, 0.04f, 0.045f}, 10, 16, crag(1709, 0.9f), 0.0f, still(1710));
  finish(m);
  return m;
}

Mesh rubble() {
  Mesh m;
  Rng rng(1801);
  // Broken branch coral, bleached and lying where it fell, some pieces
  // still forked, with a few small stones among them.
  for (int i = 0; i < 11; ++i) {
    const float a = rng.range(0, two_pi), r = std::sqrt(rng.uniform()) * 0.12f;
    const float rad = rng.range(0.0045f, 0.0085f);
    const Vec3 base{r * std::cos(a), rad * 0.8f, r * std::sin(a) * 0.8f};
    const float heading = rng.range(0, two_pi);
    const Vec3 dir{std::cos(heading), rng.range(-0.05f, 0.25f), std::sin(heading)};
    const float len = rng.range(0.03f, 0.065f);
    auto path = bent_path(base, dir, len, 4, {-std::sin(heading), 0, std::cos(heading)}, rng.range(-6.0f, 6.0f));
    const uint32_t seed = 1802 + static_cast<uint32_t>(i);
    add_tube(m, path, {rad, rad * 0.95f, rad * 0.88f, rad * 0.8f}, 5, 1, 10, still(seed));
    if (rng.uniform() < 0.5f) {
      // A side branch from part way along.
      const Vec3 from = path[1] + (path[2] - path[1]) * rng.uniform();
      const float turn = heading + (rng.uniform() < 0.5f ? -0.7f : 0.7f);
      auto twig = bent_path(from, {std::cos(turn), 0.35f, std::sin(turn)}, len * 0.5f, 3, {0, -1, 0}, 4.0f);
      add_tube(m, twig, {rad * 0.75f, rad * 0.65f, rad * 0.55f}, 4, 1, 10, still(seed + 50));
    }
  }
  for (int i = 0; i < 5; ++i) {
    const float a = rng.range(0, two_pi), r = std::sqrt(rng.uniform()) * 0.12f;
    const Vec3 c{r * std::cos(a), 0, r * std::sin(a) * 0.8f};
    const float s = rng.range(0.01f, 0.022f);
    const uint32_t seed = 1830 + static_cast<uint32_t>(i);
    add_blob(m, c + Vec3{0, s * 0.3f, 0}, {s * rng.range(0.9f, 1.5f), s * 0.7f, s}, 6, 10,
             [seed](Vec3 d) { return fbm3(d.x * 2, d.y * 2, d.z * 2, seed, 3) * 0.3f; }, 0.0f, still(seed));
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh sea_grass() {
  Mesh m;
  Rng rng(1901);
  for (int i = 0; i < 42; ++i) {
    const float a = rng.range(0, two_pi), r = std::sqrt(rng.uniform()) * 0.12f;
    const Vec3 base{r * std::cos(a), 0, r * std::sin(a) * 0.8f};
    const float h = rng.range(0.07f, 0.16f);
    const Vec3 lean{rng.range(-0.25f, 0.25f), 1, rng.range(-0.25f, 0.25f)};
    constexpr int points = 6;
    auto path = bent_path(base, lean, h, points, normalize({lean.x, 0, lean.z}), rng.range(1, 4));
    std::vector<float> w;
    for (int p = 0; p < points; ++p)
      w.push_back(0.007f * (1.0f - 0.6f * std::pow(static_cast<float>(p) / (points - 1), 3.0f)));
    const float phase = rng.uniform();
    const float u0 = static_cast<float>(rng.below(4)) * 0.25f;
    add_ribbon(m, path, w, {std::cos(a + 1.2f), 0, std::sin(a + 1.2f)}, u0, u0 + 0.22f,
               swaying(1.0f, phase, 1902, 1.3f));
  }
  finish(m);
  return m;
}

Mesh anemone() {
  Mesh m;
  // Column and oral disc: a squat, furrowed column of a duller orange-red
  // than the tentacles, mostly hidden under them.
  add_blob(m, {0, 0.018f, 0}, {0.038f, 0.023f, 0.038f}, 8, 32,
           [](Vec3 d) {
             const float furrows = 0.09f * std::cos(std::atan2(d.z, d.x) * 16.0f) * (1.0f - d.y * d.y);
             return 0.15f * d.y * d.y - 0.05f + furrows;
           },
           0.0f, [](MeshVertex& v, float along) {
             v.colour = {0.78f, 0.48f, 0.38f, 1};
             v.motion = {0, along, 0.1f * along, 0.3f};
           });
  Rng rng(2001);
  // Bubble-tip tentacles crowd the disc: each swells into a bulb below its
  // tip, and the outer ones arch over and droop, pulsing as they sway.
  for (int i = 0; i < 120; ++i) {
    const float a = rng.range(0, two_pi), spread = std::sqrt(rng.uniform());
    const float r = 0.006f + spread * 0.032f;
    const Vec3 base{r * std::cos(a), 0.041f + 0.003f * (1 - r / 0.038f), r * std::sin(a)};
    const Vec3 out = normalize({std::cos(a) * (0.2f + spread * 1.2f), 1.0f, std::sin(a) * (0.2f + spread * 1.2f)});
    const float len = rng.range(0.032f, 0.056f);
    const float twist = rng.range(-0.6f, 0.6f);
    const Vec3 droop{std::cos(a + twist), -0.6f, std::sin(a + twist)};
    // Tentacles are a few pixels wide: five sides and four segments keep
    // the bulb and the droop, the pulse in the shading does the rest.
    auto path = bent_path(base, out, len, 5, normalize(droop), rng.range(4.0f, 8.0f) + 20.0f * spread);
    const float rad = rng.range(0.0028f, 0.0036f);
    const float phase = rng.uniform();
    add_tube(m, path, {rad * 0.85f, rad * 1.02f, rad * 1.2f, rad * 1.38f, rad * 0.7f}, 5, 1,
             0.96f / len, [&](MeshVertex& v, float along) {
               v.colour = {1, 1, 1, 1.0f - 0.75f * along};
               v.motion = {phase, along, 0.55f * along, phase};
             });
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh sponges() {
  Mesh m;
  Rng rng(2101);
  const Vec3 spots[3] = {{0, 0, 0}, {0.045f, 0, 0.02f}, {-0.035f, 0, 0.03f}};
  const float heights[3] = {0.13f, 0.08f, 0.06f};
  for (int i = 0; i < 3; ++i) {
    // Barrel sponge: a wall widening upward, open at the top, its dark
    // throat reaching half way down.
    auto path = bent_path(spots[i], {rng.range(-0.25f, 0.25f), 1, rng.range(-0.25f, 0.25f)}, heights[i], 8,
                          {rng.range(-1, 1), 0, rng.range(-1, 1)}, 0.7f);
    const float r0 = 0.018f + 0.006f * static_cast<float>(2 - i);
    std::vector<float> radii;
    for (int p = 0; p < 8; ++p) {
      const float t = static_cast<float>(p) / 7;
      radii.push_back(r0 * (0.85f + 0.45f * t - 0.1f * t * t) * (1 + 0.04f * std::sin(t * 13)));
    }
    // A red-brown barrel with a purple and a yellow tube sponge beside it.
    const Vec3 hue = i == 0 ? Vec3{1.0f, 0.8f, 0.78f} : (i == 1 ? Vec3{0.78f, 0.5f, 1.1f} : Vec3{1.1f, 1.02f, 0.5f});
    const uint32_t seed = 2102 + static_cast<uint32_t>(i);
    auto tinted = [&](float shade) {
      return [&, shade](MeshVertex& v, float along) {
        still(seed)(v, along);
        v.colour = {v.colour.x * hue.x * shade, v.colour.y * hue.y * shade, v.colour.z * hue.z * shade, 1};
      };
    };
    // The outer wall is ribbed: radial ridges run up it and smooth out
    // toward the rim, where the wall meets the lip.
    const int ribs = 7 + 2 * i;
    auto ribbed = [&, r0, ribs](MeshVertex& v, float along) {
      tinted(1.0f)(v, along);
      const float ang = v.uv.x / 3.0f * two_pi;
      const float rib = std::pow(0.5f + 0.5f * std::cos(ang * static_cast<float>(ribs)), 2.0f);
      v.position = v.position + v.normal * (r0 * 0.26f * rib * (1.0f - smoothstepf(0.8f, 0.98f, along)));
      v.colour.x *= 0.9f + 0.12f * rib;
      v.colour.y *= 0.9f + 0.12f * rib;
      v.colour.z *= 0.9f + 0.12f * rib;
    };
    add_tube(m, path, radii, 24, 3, 9, ribbed, false);
    // The throat: a narrower tube from the rim down, facing inward.
    std::vector<Vec3> throat(path.rbegin(), path.rbegin() + 5);
    std::vector<float> inner;
    for (size_t p = 0; p < throat.size(); ++p) inner.push_back(radii[path.size() - 1 - p] * 0.8f);
    const size_t first_vertex = m.vertices.size();
    add_tube(m, throat, inner, 12, 3, 9, tinted(0.35f), true);
    flip_inside_out_from(m, first_vertex);
    // The lip joining wall and throat.
    const size_t lip_first = m.vertices.size();
    constexpr int lip_segments = 12;
    const Vec3 top = path.back();
    const Vec3 axis = normalize(path.back() - path[path.size() - 2]);
    Vec3 a = normalize(cross(axis, std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}));
    const Vec3 b = normalize(cross(a, axis));
    for (int ring = 0; ring < 2; ++ring) {
      for (int k = 0; k <= lip_segments; ++k) {
        const float ang = two_pi * static_cast<float>(k) / lip_segments;
        MeshVertex v;
        v.position = top + (a * std::cos(ang) + b * std::sin(ang)) * (radii.back() * (ring ? 0.8f : 1.0f)) + axis * 0.002f;
        v.normal = axis;
        v.uv = {3.0f * static_cast<float>(k) / lip_segments, ring * 0.05f};
        tinted(ring ? 0.6f : 1.0f)(v, 1);
        m.add(v);
      }
    }
    const size_t before = m.indices.size();
    grid_triangles(m, static_cast<uint32_t>(lip_first), 1, lip_segments);
    orient_to_normals(m, before);
  }
  compute_normals(m, false);
  finish(m);
  return m;
}

Mesh kelp() {
  Mesh m;
  Rng rng(2201);
  for (int s = 0; s < 4; ++s) {
    const float a = rng.range(0, two_pi), r = rng.range(0, 0.04f);
    const Vec3 base{r * std::cos(a), 0, r * std::sin(a)};
    const float h = rng.range(0.3f, 0.46f);
    auto stipe = bent_path(base, {rng.range(-0.1f, 0.1f), 1, rng.range(-0.1f, 0.1f)}, h, 14, {1, 0, 0.3f},
                           rng.range(-0.5f, 0.5f));
    const float phase = rng.uniform();
    std::vector<float> radii(stipe.size(), 0.0035f);
    add_tube(m, stipe, radii, 4, 1, 8, swaying(1.0f, phase, 2202, 1.1f));
    // Blades leave the stipe at irregular intervals on every side, rise a
    // little and then trail off in the current: long, narrow and tapering,
    // each from a small gas bladder.
    for (size_t p = 2; p + 1 < stipe.size(); ++p) {
      if (rng.uniform() < 0.2f) continue;
      const float t = static_cast<float>(p) / static_cast<float>(stipe.size() - 1);
      const float fa = a + rng.range(0, two_pi);
      const Vec3 out{std::cos(fa), 0, std::sin(fa)};
      const Vec3 dir = out * 0.9f + Vec3{0, 0.75f, 0};
      const float len = rng.range(0.09f, 0.15f) * (1.1f - 0.35f * t);
      constexpr int frond_points = 6;
      auto frond = bent_path(stipe[p] + out * 0.006f, dir, len, frond_points, normalize(out * 0.6f + Vec3{0, -1, 0}),
                             rng.range(6.0f, 11.0f));
      std::vector<float> w;
      for (int q = 0; q < frond_points; ++q) {
        const float u = static_cast<float>(q) / (frond_points - 1);
        w.push_back(0.02f * std::pow(std::max(0.0f, std::sin(pi * (0.1f + 0.9f * u))), 0.7f) * (1.0f - 0.45f * u) + 0.0015f);
      }
      add_ribbon(m, frond, w, {-std::sin(fa), 0.2f, std::cos(fa)}, 0.0f, 1.0f, [&](MeshVertex& v, float along) {
        swaying(1.0f, phase, 2203)(v, t);
        v.motion.z = saturate(std::pow(t, 1.1f) + 0.25f * along);
        v.motion.y = along;
      });
      add_blob(m, stipe[p] + out * 0.005f, {0.0045f, 0.0045f, 0.0045f}, 3, 6, [](Vec3) { return 0.0f; }, 0.0f,
               [&](MeshVertex& v, float) {
                 swaying(1.0f, phase, 2204, 1.1f)(v, t);
                 v.colour = {0.85f, 0.8f, 0.6f, 1};
               });
    }
  }
  finish(m);
  return m;
}

Mesh leather_coral() {
  Mesh m;
  add_tube(m, bent_path({0, 0, 0}, {0.1f, 1, 0}, 0.06f, 5, {1, 0, 0}, 0.5f), {0.035f, 0.03f, 0.027f, 0.026f, 0.028f},
           10, 2, 8, swaying(0.1f, 0.7f, 2301));
  // The cap: a fleshy disc whose rim is thrown into irregular folds and
  // droops a little, its edge rolled; polyps pulse over the top.
  auto fold = [](float a) {
    return 0.016f * std::sin(a * 5 + 0.4f) + 0.007f * std::sin(a * 9 + 1.7f) + 0.004f * std::sin(a * 14 + 0.9f);
  };
  auto cap_point = [&](float rr, float a, float drop) {
    const float rad = 0.11f * rr * (1.0f + 0.06f * std::sin(a * 3 + 0.5f));
    return Vec3{0.006f + rad * std::cos(a),
                0.062f + 0.024f * rr - 0.02f * rr * rr + std::pow(rr, 1.5f) * fold(a) - drop, rad * std::sin(a)};
  };
  constexpr int rings = 6, segs = 48;
  constexpr float thickness = 0.006f;
  for (int face = 0; face < 2; ++face) {
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    const size_t first_index = m.indices.size();
    for (int r = 0; r <= rings; ++r) {
      const float rr = static_cast<float>(r) / rings;
      for (int k = 0; k <= segs; ++k) {
        const float a = two_pi * static_cast<float>(k) / segs;
        MeshVertex v;
        v.position = cap_point(rr, a, face ? thickness : 0.0f);
        v.normal = {0, face ? -1.0f : 1.0f, 0};
        v.uv = {v.position.x * 6, v.position.z * 6};
        swaying(0.35f, 0.7f, 2302)(v, rr);
        v.colour.w = face ? 1.0f : 0.45f;
        m.add(v);
      }
    }
    grid_triangles(m, first, rings, segs);
    orient_to_normals(m, first_index);
  }
  // The rolled edge closes the gap between the two faces.
  std::vector<Vec3> rim;
  for (int k = 0; k <= segs; ++k) rim.push_back(cap_point(1.0f, two_pi * static_cast<float>(k) / segs, thickness * 0.5f));
  add_tube(m, rim, std::vector<float>(rim.size(), thickness * 0.6f), 4, 1, 6, [](MeshVertex& v, float) {
    swaying(0.35f, 0.7f, 2302)(v, 1.0f);
  }, false);
  compute_normals(m, false);
  finish(m);
  return m;
}

}  // namespace

namespace {

Mesh reef_geometry(uint32_t kind) {
  switch (kind) {
    case 10: return brain_coral();
    case 11: return table_coral();
    case 12: return branching_coral();
    case 13: return staghorn_coral();
    case 14: return sea_fan();
    case 15: return pillar_coral();
    case 16: return cup_coral();
    case 17: return rock();
    case 18: return rubble();
    case 19: return sea_grass();
    case 20: return anemone();
    case 21: return sponges();
    case 22: return kelp();
    case 23: return leather_coral();
    default: return {};
  }
}

}  // namespace

Mesh build_reef_module(uint32_t kind) {
  Mesh m = reef_geometry(kind);
  // Bases sink into the sand rather than poke through below it.
  for (MeshVertex& v : m.vertices) v.position.y = std::max(v.position.y, 0.0f);
  return m;
}

}  // namespace tidemere::asset_gen
