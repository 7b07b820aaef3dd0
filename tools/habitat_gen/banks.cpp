#include "tools/habitat_gen/banks.h"

#include <cmath>

#include "tools/habitat_gen/habitats.h"
#include "tools/habitat_gen/paint.h"

namespace tidemere::habitat_gen {

namespace {

struct BankLook {
  uint32_t upper, middle, lower;  // water, top to bottom
  uint32_t growth, growth_light;  // the bank's plants, roots or rocks
  uint32_t ground;
  int stems;         // how many vertical elements
  float stem_width;  // in picture widths
  float boulders;    // 0..1 how much of the bank is rounded rock
};

constexpr BankLook looks[bank_count] = {
    {0xb07a36, 0x6a4014, 0x2a1606, 0x2a1808, 0x5a3414, 0x3a2410, 9, 0.02f, 0.2f},
    {0x6aa070, 0x2e5a3a, 0x10261a, 0x1e3a1a, 0x5a8a30, 0x2a3a20, 26, 0.006f, 0.1f},
    {0xb8dce8, 0x5a90a0, 0x24424c, 0x4a5a5a, 0x8a9a90, 0x5a5a50, 4, 0.01f, 0.8f},
    {0x8ad8e0, 0x4aa0b4, 0x2a6a80, 0x4a7a40, 0x9ab860, 0xc8b490, 14, 0.004f, 0.3f},
    {0x9ac8a0, 0x4a7a64, 0x1a3430, 0x6a5018, 0xc09028, 0x3a3020, 8, 0.012f, 0.3f},
};

Rgba water(const BankLook& b, float v) {
  return v < 0.5f ? mix(hex(b.upper), hex(b.middle), v * 2) : mix(hex(b.middle), hex(b.lower), v * 2 - 1);
}

// One bank; out runs 0 at the frame's edge to 1 at the far side.
Rgba bank_texel(const BankLook& b, int habitat, float out, float v, uint32_t seed) {
  Rgba c = water(b, v);
  const float density = 0.15f + 0.85f * out;
  // The bed rises toward the bank.
  const float ground = 0.86f - 0.22f * out * out + 0.04f * (fbm(out * 8, 0.3f, seed, 3) - 0.5f);
  if (v > ground) return shade(hex(b.ground), 0.7f + 0.4f * fbm(out * 40, v * 40, seed + 1, 4));
  // Rounded rocks along the foot of the bank.
  const float rock = fbm(out * 6, v * 5, seed + 2, 4);
  if (rock * b.boulders * 1.6f * density > 0.45f && v > 0.22f + 0.3f * fbm(out * 5, 0.7f, seed + 5, 3)) {
    Rgba r = shade(hex(b.growth), 0.75f + 0.5f * fbm(out * 30, v * 30, seed + 3, 3));
    return mix(r, c, 0.15f * (1 - out));
  }
  // Vertical growth: stems, roots, reeds or kelp, denser outward.
  for (int k = 0; k < b.stems; ++k) {
    const float x = hash01(k, habitat, seed) * 1.0f;
    if (x > density + 0.1f) continue;
    const float sway = 0.03f * std::sin(v * 9 + float(k));
    const float top = 0.1f + 0.6f * hash01(k, 7, seed);
    const float w = b.stem_width * (1 + 2 * out);
    if (std::fabs(out - x - sway) < w && v > top * (habitat == 0 ? 0 : 1)) {
      Rgba s = mix(hex(b.growth), hex(b.growth_light), 0.5f + 0.5f * std::sin(v * 60 + float(k)));
      return mix(s, c, 0.35f * (1 - out));
    }
  }
  // Haze of leaves and fronds between the stems.
  const float haze = fbm(out * 14, v * 10, seed + 4, 4) * density;
  if (haze > 0.42f) c = mix(c, hex(b.growth), std::min(1.0f, (haze - 0.42f) * 4) * 0.8f);
  return c;
}

}  // namespace

std::array<RgbaImage, bank_count> bank_images() {
  std::array<RgbaImage, bank_count> images;
  for (int i = 0; i < int(bank_count); ++i) {
    const BankLook& b = looks[i];
    images[size_t(i)] = paint(bank_width, bank_height, [&](float u, float v) {
      // Left half: u 0 is the far left, u 0.5 the frame's left edge; the right half mirrors it.
      const float out = u < 0.5f ? 1 - u * 2 : (u - 0.5f) * 2;
      Rgba c = bank_texel(b, i, out, v, u < 0.5f ? 200u + uint32_t(i) : 300u + uint32_t(i));
      c.a = 1;
      return c;
    });
  }
  return images;
}

}  // namespace tidemere::habitat_gen
