#include "tools/asset_gen/reef_rocks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/asset_gen/noise.h"
#include "tools/asset_gen/reef_shapes.h"

namespace tidemere::asset_gen {

namespace {

// Rocks never sway; a little solid-noise tone keeps neighbouring lumps
// from matching.
VertexStyle stone_style(uint32_t seed) {
  return [seed](MeshVertex& v, float along) {
    const Vec3 p = v.position * 14.0f;
    const float t = 0.88f + 0.12f * fbm3(p.x, p.y, p.z, seed, 3);
    v.colour = {t, t, t, 1};
    v.motion = {cell_random(static_cast<int>(v.position.x * 1e4f), static_cast<int>(v.position.z * 1e4f), 0, seed),
                along, 0, 0};
  };
}

// How far a superellipsoid of exponent k reaches past the sphere along d,
// as a fraction of the radius: a k above 2 squares the shape off into a
// block with rounded edges.
float squared_off(Vec3 d, float k) {
  const float h = std::sqrt(d.x * d.x + d.z * d.z);
  return 1.0f / std::pow(std::pow(h, k) + std::pow(std::fabs(d.y), k), 1.0f / k) - 1.0f;
}

Mesh slab() {
  Mesh m;
  // Two thick beds, squared off into blocks with eroded edges; the upper
  // one reaches further than the one below, so the rock overhangs its own
  // foot the way soft lower beds wear back first. Bedding lines step the
  // rims in and out.
  struct Bed {
    Vec3 centre;
    float rx, ry, rz;
    uint32_t seed;
  };
  constexpr std::array<Bed, 2> beds = {{
      {{0.0f, 0.026f, 0.0f}, 0.13f, 0.03f, 0.088f, 2101},
      {{0.014f, 0.064f, -0.006f}, 0.158f, 0.028f, 0.106f, 2111},
  }};
  for (const Bed& s : beds) {
    const float plan = s.rx / s.ry;  // displacement comes in units of ry
    auto erode = [s, plan](Vec3 d) {
      const float side = 1.0f - std::fabs(d.y);
      const float block = squared_off(d, 4.0f);
      // Bays and headlands around the rim, broken along vertical joints
      // into flat faces, crumbling, and bedding steps.
      float bays = fbm3(d.x * 1.7f, d.z * 1.7f, d.y * 0.6f, s.seed, 3);
      bays = (std::floor(bays * 6.0f) / 6.0f * 0.6f + bays * 0.4f) * 0.22f;
      const float ridge = 1.0f - std::fabs(fbm3(d.x * 5.0f, d.y * 5.0f, d.z * 5.0f, s.seed + 1, 3));
      const float crumble = (ridge * ridge - 0.5f) * 0.08f;
      const float steps = std::floor(d.y * 2.5f + 0.5f + 0.6f * fbm3(d.x * 3, d.z * 3, 0, s.seed + 2, 2)) * 0.04f;
      const float top = std::max(d.y, 0.0f);
      return block * (side * plan + (1.0f - side)) + side * plan * (bays + crumble + steps) +
             (0.45f * fbm3(d.x * 3.5f, d.y, d.z * 3.5f, s.seed + 3, 3) + 0.3f * crumble) * top;
    };
    add_blob(m, s.centre, {s.rx, s.ry, s.rz}, 12, 32, erode, 0.0f, stone_style(s.seed + 5));
  }
  compute_tangents(m);
  return m;
}

Mesh pinnacle() {
  Mesh m;
  // Lumps grown into one another up a leaning axis, narrowing toward the
  // top, their sides craggy and fluted by the runnels currents scour.
  struct Lump {
    Vec3 centre;
    float r, h;
  };
  constexpr std::array<Lump, 5> lumps = {{
      {{0.0f, 0.05f, 0.0f}, 0.08f, 0.07f},
      {{-0.03f, 0.03f, 0.03f}, 0.05f, 0.04f},
      {{0.016f, 0.12f, -0.01f}, 0.062f, 0.065f},
      {{0.006f, 0.185f, 0.008f}, 0.05f, 0.055f},
      {{0.03f, 0.232f, -0.004f}, 0.036f, 0.038f},
  }};
  uint32_t seed = 2201;
  for (const Lump& l : lumps) {
    auto crag = [seed](Vec3 d) {
      const float az = std::atan2(d.z, d.x);
      const float warp = fbm3(d.x * 1.3f, d.y * 1.3f, d.z * 1.3f, seed, 4);
      const float runnel = std::fabs(std::sin(az * 4.0f + warp * 3.0f));
      const float side = 1.0f - d.y * d.y;
      const float ridge = 1.0f - std::fabs(fbm3(d.x * 3.3f, d.y * 3.3f, d.z * 3.3f, seed + 1, 3));
      float n = 0.42f * warp + 0.1f * (runnel - 0.6f) * side + 0.12f * (ridge * ridge - 0.5f);
      return std::floor(n * 6.0f) / 6.0f * 0.3f + n * 0.7f;  // a few flat fracture faces
    };
    add_blob(m, l.centre, {l.r, l.h, l.r * 0.9f}, 10, 16, crag, 0.0f, stone_style(seed + 2));
    seed += 10;
  }
  compute_tangents(m);
  return m;
}

Mesh cobbles() {
  Mesh m;
  Rng rng(2301);
  // Each stone is the intersection of a few half-spaces around its centre
  // (a fractured block), rounded a little by the sphere it is cut from.
  constexpr int stones = 6;
  for (int i = 0; i < stones; ++i) {
    const float a = rng.range(0, two_pi), r = i == 0 ? 0.0f : rng.range(0.035f, 0.1f);
    const float size = i == 0 ? 0.055f : rng.range(0.022f, 0.042f);
    std::array<Vec3, 7> planes;
    std::array<float, 7> reach;
    for (size_t p = 0; p < planes.size(); ++p) {
      planes[p] = normalize(Vec3{rng.range(-1, 1), rng.range(-0.6f, 1.0f), rng.range(-1, 1)});
      reach[p] = rng.range(0.72f, 0.95f);
    }
    const uint32_t seed = 2310 + static_cast<uint32_t>(i);
    auto facets = [planes, reach, seed](Vec3 d) {
      float rad = 1.0f;
      for (size_t p = 0; p < planes.size(); ++p) {
        const float c = dot(d, planes[p]);
        if (c > 0.2f) rad = std::min(rad, reach[p] / c);
      }
      return (rad - 1.0f) + 0.04f * fbm3(d.x * 5, d.y * 5, d.z * 5, seed, 3);
    };
    const float flat = rng.range(0.55f, 0.75f);
    const Vec3 centre{r * std::cos(a), size * flat * 0.55f, r * std::sin(a) * 0.8f};
    add_blob(m, centre, {size * rng.range(1.0f, 1.35f), size * flat, size}, 7, 12, facets, 0.0f, stone_style(seed));
  }
  compute_tangents(m);
  return m;
}

}  // namespace

Mesh build_rock(RockShape shape) {
  switch (shape) {
    case RockShape::slab: return slab();
    case RockShape::pinnacle: return pinnacle();
    case RockShape::cobbles: return cobbles();
  }
  return {};
}

}  // namespace tidemere::asset_gen
