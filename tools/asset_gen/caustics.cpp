/*
 * Builds periodic light-density fields and packs 64 phases of two of them into one looping atlas.
 * A seeded set of waves with whole cycle counts gives each sample point a sideways shift, and the
 * shifted samples are added into wrapped texels. The atlas step puts the day and night fields in
 * separate channels, blurs them together, compresses the contrast and copies each frame into its
 * cell with a wrapped border. Wave sets are rebuilt for every frame, so continuity depends on the
 * seed reproducing the same set.
 */
#include "tools/asset_gen/caustics.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/noise.h"

namespace tidemere::asset_gen {

namespace {

struct Wave {
  int ku = 0, kv = 0;  // integer cycles over the cell, so the field tiles
  int m = 1;           // integer cycles per loop, so the animation loops
  float phase = 0;
  float kx = 0, kz = 0;  // physical wavevector (radians per unit)
  float focus = 0;
};

std::vector<Wave> make_waves(const CausticWaves& params) {
  Rng rng(params.seed * 2654435761u + 17u);
  std::vector<Wave> waves;
  int guard = 0;
  // The guard ends the search when the cycle range holds too few distinct waves, so the result can
  // be shorter than wave_count.
  while (static_cast<int>(waves.size()) < params.wave_count && guard++ < 10000) {
    const float angle = rng.range(0, two_pi);
    const float cycles = rng.range(params.min_cycles, params.max_cycles);
    Wave w;
    // Rounding to whole cycles makes the wave tile: 5 cycles per unit at angle 0 over an extent of
    // 2.4 gives ku = 12, kv = 0. A zero vector is rejected below because caustic_field divides by
    // its squared length.
    w.ku = static_cast<int>(std::lround(std::cos(angle) * cycles * params.extent_x));
    w.kv = static_cast<int>(std::lround(std::sin(angle) * cycles * params.extent_z));
    if (w.ku == 0 && w.kv == 0) continue;
    bool duplicate = false;
    // Opposite vectors count as duplicates too, since they have the same crest lines and spacing.
    for (const Wave& o : waves) duplicate |= (o.ku == w.ku && o.kv == w.kv) || (o.ku == -w.ku && o.kv == -w.kv);
    if (duplicate) continue;
    w.m = 1 + rng.below(3);
    if (rng.uniform() < 0.5f) w.m = -w.m;
    w.phase = rng.range(0, two_pi);
    w.kx = two_pi * static_cast<float>(w.ku) / params.extent_x;
    w.kz = two_pi * static_cast<float>(w.kv) / params.extent_z;
    w.focus = params.focus * rng.range(0.7f, 1.3f);
    waves.push_back(w);
  }
  return waves;
}

}  // namespace

CausticField caustic_field(const CausticWaves& params, int width, int height, float t, int supersample) {
  const std::vector<Wave> waves = make_waves(params);
  CausticField field{width, height, std::vector<float>(static_cast<size_t>(width) * height, 0.0f)};
  const int sw = width * supersample, sh = height * supersample;
  for (int j = 0; j < sh; ++j) {
    for (int i = 0; i < sw; ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(sw);
      const float v = (static_cast<float>(j) + 0.5f) / static_cast<float>(sh);
      float dx = 0, dz = 0;
      for (const Wave& w : waves) {
        // Since m is whole, going from t = 0 to t = 1 shifts theta by full turns and the loop
        // closes.
        const float theta = two_pi * (static_cast<float>(w.ku) * u + static_cast<float>(w.kv) * v -
                                      static_cast<float>(w.m) * t) + w.phase;
        const float k2 = w.kx * w.kx + w.kz * w.kz;
        // Dividing by k2 makes each wave's peak contribution to the divergence of the shift equal
        // focus, whatever its wavelength.
        const float c = std::cos(theta) * w.focus / k2;
        dx -= w.kx * c;
        dz -= w.kz * c;
      }
      // Landing point in texels, wrapped into the periodic cell.
      float px = (u + dx / params.extent_x) * static_cast<float>(width) - 0.5f;
      float pz = (v + dz / params.extent_z) * static_cast<float>(height) - 0.5f;
      const float fx = std::floor(px), fz = std::floor(pz);
      const float tx = px - fx, tz = pz - fz;
      // C++ remainders keep the sign of the dividend, so n is added back: -1 with n = 120 becomes
      // 119.
      auto wrap = [](int a, int n) { return ((a % n) + n) % n; };
      const int x0 = wrap(static_cast<int>(fx), width), x1 = wrap(x0 + 1, width);
      const int z0 = wrap(static_cast<int>(fz), height), z1 = wrap(z0 + 1, height);
      // The four bilinear weights sum to 1, so no light is lost; dividing by the samples per texel
      // afterwards brings the mean to 1.
      field.density[static_cast<size_t>(z0) * width + x0] += (1 - tx) * (1 - tz);
      field.density[static_cast<size_t>(z0) * width + x1] += tx * (1 - tz);
      field.density[static_cast<size_t>(z1) * width + x0] += (1 - tx) * tz;
      field.density[static_cast<size_t>(z1) * width + x1] += tx * tz;
    }
  }
  const float per_texel = static_cast<float>(supersample * supersample);
  for (float& d : field.density) d /= per_texel;
  return field;
}

// The clamp keeps the stored value between 1.5/255 and 254.5/255, with no change at 128/255.
float encode_irradiance(float change) { return (128.0f + 115.0f * clampf(change, -1.1f, 1.1f)) / 255.0f; }

Image bed_irradiance_atlas() {
  constexpr int cell = 128, border = 4, content = 120, frames = 64;
  Image atlas(1024, 1024, {encode_irradiance(0), encode_irradiance(0), 0.5f, 1});
  // The floor rectangle is 2.4 x 1.6 units; the waves are periodic over it.
  CausticWaves day{2.4f, 1.6f, 2.4f, 5.6f, 10, 0.26f, 4242};
  CausticWaves night = day;
  night.seed = 777;
  night.focus = 0.2f;
  for (int f = 0; f < frames; ++f) {
    // Phase 1 is not stored because it equals frame 0; the last frame is at 63/64.
    const float t = static_cast<float>(f) / static_cast<float>(frames);
    CausticField d = caustic_field(day, content, content, t, 2);
    CausticField n = caustic_field(night, content, content, t, 2);
    Image frame(content, content, {0, 0, 0, 1});
    for (int y = 0; y < content; ++y) {
      for (int x = 0; x < content; ++x) {
        const size_t i = static_cast<size_t>(y) * content + x;
        frame.set(x, y, {d.density[i], n.density[i], 0, 1});
      }
    }
    // A slight softening: the pattern is seen through a little turbidity.
    blur(frame, 0.55f, true);
    const int ox = (f % 8) * cell, oy = (f / 8) * cell;
    for (int y = -border; y < content + border; ++y) {
      for (int x = -border; x < content + border; ++x) {
        // Border texels come from the opposite edge, so filtering across a cell's edge meets the
        // periodic continuation: x = -4 reads 116 and x = 123 reads 3.
        const Vec4 v = frame.get((x + content) % content, (y + content) % content);
        // Density 1 maps to no change, and tanh compresses bright cusps to below 1.05, inside the
        // encoder's clamp; zero density gives about -0.75.
        const float day_change = std::tanh((v.x - 1.0f) * 0.9f) * 1.05f;
        const float night_change = std::tanh((v.y - 1.0f) * 0.8f) * 0.9f;
        atlas.set(ox + border + x, oy + border + y,
                  {encode_irradiance(day_change), encode_irradiance(night_change), 0.5f, 1});
      }
    }
  }
  return atlas;
}

}  // namespace tidemere::asset_gen
