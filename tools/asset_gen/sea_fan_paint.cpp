#include "tools/asset_gen/sea_fan_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/asset_gen/noise.h"

namespace tidemere::asset_gen {

float fan_rim(float angle) { return 0.23f * (1.0f + 0.06f * std::sin(angle * 7 + 1.3f)); }

namespace {

constexpr float fan_angle_lo = 0.12f * pi, fan_angle_hi = 0.88f * pi;

// Model-space point of the fan sheet for a texture coordinate, and back.
Vec2 sheet_point(Vec2 uv) { return {(uv.x - 0.5f) / 2.2f, (1.0f - uv.y) / 2.2f}; }
Vec2 sheet_uv(Vec2 p) { return {p.x * 2.2f + 0.5f, 1.0f - p.y * 2.2f}; }

// Where a sheet point lies relative to the fan's outline: its angle around
// the holdfast and its radius as a fraction of the rim there.
struct FanPolar {
  float angle = 0;
  float reach = 0;
};

FanPolar polar(Vec2 p) {
  const float x = p.x, y = (p.y - 0.012f) / 1.05f;
  FanPolar f;
  f.angle = std::atan2(y, x);
  f.reach = std::sqrt(x * x + y * y) / fan_rim(f.angle);
  return f;
}

struct Stroke {
  Vec2 a, b;      // sheet points
  float ra, rb;   // radii there (sheet units)
  float order;    // 0 trunk .. 1 finest twig
};

// A branch walks outward in short, wavering steps and forks in two until
// it nears the rim; the forks spread apart and bend back toward the
// direction away from the holdfast, as gorgonians grow into the current.
void grow(std::vector<Stroke>& out, Rng& rng, Vec2 p, float heading, float radius, int depth, float order) {
  const int steps = 3 + rng.below(3);
  const float step = 0.007f + 0.004f * rng.uniform();
  for (int s = 0; s < steps; ++s) {
    const FanPolar here = polar(p);
    if (here.reach > 0.9f) return;
    // Lean toward the radial direction so branches fill the fan evenly.
    const float radial = std::atan2(p.y - 0.012f, p.x);
    float diff = radial - heading;
    heading += 0.16f * smoothstepf(0.3f, 0.6f, here.reach) * std::atan2(std::sin(diff), std::cos(diff));
    heading += rng.range(-0.18f, 0.18f);
    heading = clampf(heading, fan_angle_lo + 0.05f, fan_angle_hi - 0.05f);
    const Vec2 q = p + Vec2{std::cos(heading), std::sin(heading)} * step;
    const float r2 = radius * 0.975f;
    out.push_back({p, q, radius, r2, order});
    p = q;
    radius = r2;
  }
  if (depth <= 0 || polar(p).reach > 0.84f) {
    // The last twig runs on to the rim.
    for (int s = 0; s < 12 && polar(p).reach < 0.9f; ++s) {
      heading += rng.range(-0.15f, 0.15f);
      const Vec2 q = p + Vec2{std::cos(heading), std::sin(heading)} * 0.012f;
      out.push_back({p, q, radius, radius * 0.97f, 1.0f});
      p = q;
      radius *= 0.97f;
    }
    return;
  }
  const float spread = 0.26f + 0.16f * rng.uniform();
  const float next = std::min(1.0f, order + 0.22f);
  grow(out, rng, p, heading - spread, radius * 0.8f, depth - 1, next);
  grow(out, rng, p, heading + spread, radius * 0.8f, depth - 1, next);
}

float segment_distance(Vec2 p, Vec2 a, Vec2 b, float& along) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  along = len2 > 0 ? clampf((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec2 d = ap - ab * along;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

}  // namespace

ReefSkin paint_sea_fan(int size) {
  // The skeleton: a short trunk from the holdfast, then primary branches
  // fanning out, each forking about five times.
  std::vector<Stroke> strokes;
  Rng rng(1404);
  const Vec2 holdfast{0, 0.012f};
  const Vec2 crown{0.004f, 0.04f};
  strokes.push_back({holdfast, crown, 0.0042f, 0.0036f, 0.0f});
  constexpr int primaries = 7;
  for (int i = 0; i < primaries; ++i) {
    const float heading = lerpf(fan_angle_lo + 0.1f, fan_angle_hi - 0.1f, (i + 0.5f) / primaries) + rng.range(-0.06f, 0.06f);
    grow(strokes, rng, crown, heading, 0.0030f, 5, 0.15f);
  }

  // Stamp the strokes: coverage and branch order per texel.
  const float texel = 1.0f / (2.2f * static_cast<float>(size));  // sheet units per texel
  std::vector<float> branch(static_cast<size_t>(size) * size, 0.0f);
  std::vector<float> branch_order(static_cast<size_t>(size) * size, 1.0f);
  for (const Stroke& s : strokes) {
    const float rmax = std::max(s.ra, s.rb) + 1.5f * texel;
    const Vec2 ua = sheet_uv(s.a), ub = sheet_uv(s.b);
    const float pad = rmax * 2.2f;
    const int x0 = std::max(0, static_cast<int>((std::min(ua.x, ub.x) - pad) * size));
    const int x1 = std::min(size - 1, static_cast<int>((std::max(ua.x, ub.x) + pad) * size) + 1);
    const int y0 = std::max(0, static_cast<int>((std::min(ua.y, ub.y) - pad) * size));
    const int y1 = std::min(size - 1, static_cast<int>((std::max(ua.y, ub.y) + pad) * size) + 1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Vec2 p = sheet_point({(static_cast<float>(x) + 0.5f) / size, (static_cast<float>(y) + 0.5f) / size});
        float along = 0;
        const float d = segment_distance(p, s.a, s.b, along);
        // Never thinner than about a texel and a half, so twigs survive
        // the cut-out threshold in the first mip levels.
        const float r = std::max(lerpf(s.ra, s.rb, along), 0.75f * texel);
        const float c = 1.0f - smoothstepf(r - 0.6f * texel, r + 0.6f * texel, d);
        const size_t i = static_cast<size_t>(y) * size + x;
        if (c > branch[i]) {
          branch[i] = c;
          branch_order[i] = s.order;
        }
      }
    }
  }

  ReefSkin skin{Image(size, size), Image(size, size)};
  const int cells_x = size / 7, cells_y = size / 10;  // cells stretched along the branches
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / size, v = (static_cast<float>(y) + 0.5f) / size;
      const FanPolar f = polar(sheet_point({u, v}));
      const size_t i = static_cast<size_t>(y) * size + x;
      // The fine net between the branches thins out toward an irregular rim.
      const float edge_noise = 0.05f * fbm2(u * 6, v * 6, 1405, 3, 6, 6);
      const float inside = (1.0f - smoothstepf(0.87f + edge_noise, 0.94f + edge_noise, f.reach)) *
                           smoothstepf(fan_angle_lo + 0.02f, fan_angle_lo + 0.08f, f.angle) *
                           (1.0f - smoothstepf(fan_angle_hi - 0.08f, fan_angle_hi - 0.02f, f.angle)) *
                           smoothstepf(0.12f, 0.25f, f.reach);
      const CellularSample c = cellular2(u * cells_x, v * cells_y, 1406, cells_x, cells_y, 0.9f);
      const float net = (1.0f - smoothstepf(0.16f, 0.26f, c.f2 - c.f1)) * inside;
      const float cover = std::max(branch[i], net);
      const float order = branch[i] >= net ? branch_order[i] : 1.0f;

      const float hue_noise = 0.5f + 0.5f * fbm2(u * 5, v * 5, 1403, 3, 5, 5);
      Vec3 colour = mix(hex_colour(0x5e2168), hex_colour(0x9a4596), 0.35f + 0.65f * order);
      colour = mix(colour, hex_colour(0xc06aa8), 0.35f * smoothstepf(0.6f, 1.0f, f.reach) * hue_noise);
      colour = colour * (0.85f + 0.2f * hue_noise);
      // Pale polyp specks dot the branches.
      const float speck = (1.0f - smoothstepf(0.12f, 0.2f, cellular2(u * 96, v * 96, 1407, 96, 96).f1)) * branch[i];
      colour = mix(colour, hex_colour(0xe3b6d6), 0.55f * speck);

      skin.pigment.set(x, y, with_alpha(colour, saturate(cover)));
      skin.response.set(x, y, {0.18f, 0.7f + 0.3f * branch[i], 0.15f + 0.25f * speck, 0.55f - 0.25f * branch[i] * (1 - order)});
    }
  }
  return skin;
}

}  // namespace tidemere::asset_gen
