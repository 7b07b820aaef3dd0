#include "tools/asset_gen/reef_paint.h"

#include <cmath>
#include <functional>

#include "tools/asset_gen/noise.h"

namespace tidemere::asset_gen {

namespace {

struct Texel {
  Vec3 colour;
  float alpha = 1;
  float gloss = 0.2f;
  float fluorescence = 0;
  float cavity = 1;
  float translucency = 0;
};

ReefSkin paint(int size, const std::function<Texel(float u, float v)>& f) {
  ReefSkin s{Image(size, size), Image(size, size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / size, v = (static_cast<float>(y) + 0.5f) / size;
      const Texel t = f(u, v);
      s.pigment.set(x, y, with_alpha(t.colour, t.alpha));
      s.response.set(x, y, {t.gloss, t.cavity, t.fluorescence, t.translucency});
    }
  }
  return s;
}

// Dots of polyps on a staggered grid of n x n cells: 1 at a polyp's mouth.
float polyps(float u, float v, int n, uint32_t seed, float size = 0.32f) {
  const CellularSample c = cellular2(u * n, v * n, seed, n, n, 0.6f);
  return 1.0f - smoothstepf(size * 0.6f, size, c.f1);
}

Texel stone_texel(float u, float v, Vec3 rock, Vec3 dark, Vec3 crust, uint32_t seed) {
  const float n = fbm2(u * 8, v * 8, seed, 6, 8, 8);
  const float patches = fbm2(u * 4, v * 4, seed + 1, 4, 4, 4);
  const CellularSample pits = cellular2(u * 64, v * 64, seed + 2, 64, 64);
  const float grit = fbm2(u * 96, v * 96, seed + 3, 2, 96, 96);
  Texel t;
  t.colour = mix(dark, rock, saturate(0.55f + n));
  t.colour = mix(t.colour, crust, smoothstepf(0.0f, 0.25f, patches) * 0.7f);
  const float pit = (1.0f - smoothstepf(0.04f, 0.22f, pits.f1)) * (cell_random(static_cast<int>(pits.id & 0xfff), 0, 0, seed) > 0.6f ? 1.0f : 0.0f);
  t.colour = t.colour * (1.0f - 0.22f * pit) * (0.94f + 0.06f * grit);
  t.cavity = 1.0f - 0.5f * pit;
  t.gloss = 0.12f;
  return t;
}

}  // namespace

ReefSkin paint_reef_module(uint32_t kind) {
  switch (kind) {
    case 10:  // brain coral: meandering valleys between ridges
      return paint(512, [](float u, float v) {
        const float w = fbm2(u * 6, v * 3, 1001, 4, 6, 3);
        const float meander = std::fabs(std::sin((u * 40 + w * 6) * pi + std::cos(v * 18 * pi + w * 4) * 1.8f));
        Texel t;
        const float valley = smoothstepf(0.55f, 0.85f, meander);
        t.colour = mix(hex_colour(0xb4a866), hex_colour(0x4f6636), valley);
        t.colour = t.colour * (0.9f + 0.1f * fbm2(u * 20, v * 10, 1002, 3, 20, 10));
        t.cavity = 1.0f - 0.55f * valley;
        t.fluorescence = 0.35f * valley;
        t.gloss = 0.25f;
        return t;
      });
    case 11:  // table coral: fine corallites on a blue-green plate
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v, 14, 1101);
        t.colour = mix(hex_colour(0x86a796), hex_colour(0xd6e3c6), p * 0.8f);
        t.colour = t.colour * (0.9f + 0.1f * fbm2(u * 4, v * 4, 1102, 3, 4, 4));
        t.cavity = 1.0f - 0.3f * (1 - p);
        t.fluorescence = 0.3f * p;
        return t;
      });
    case 12:  // branching coral: pink with pale radial corallites
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v * 0.5f, 8, 1201, 0.38f);
        t.colour = mix(hex_colour(0xc26f9f), hex_colour(0xf2cfe0), p);
        t.colour = mix(t.colour, hex_colour(0x7f5f8f), 0.25f * (0.5f + 0.5f * fbm2(u * 3, v * 2, 1202, 3, 3, 2)));
        t.cavity = 0.7f + 0.3f * p;
        t.fluorescence = 0.5f * p;
        t.gloss = 0.3f;
        return t;
      });
    case 13:  // staghorn: cream-tan with pale tips and corallite bumps
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v * 0.5f, 7, 1301, 0.35f);
        t.colour = mix(hex_colour(0xb69268), hex_colour(0xeedcb8), p * 0.8f);
        t.colour = mix(t.colour, hex_colour(0x8fc1d8), 0.12f);
        t.cavity = 0.75f + 0.25f * p;
        t.fluorescence = 0.2f;
        return t;
      });
    case 14:  // sea fan: a purple lattice of veins, open between them
      return paint(512, [](float u, float v) {
        Texel t;
        const CellularSample c = cellular2(u * 52, v * 52, 1401, 52, 52, 0.9f);
        const CellularSample d = cellular2(u * 12, v * 12, 1402, 12, 12, 0.9f);
        const float vein = std::max(1.0f - smoothstepf(0.09f, 0.16f, c.f2 - c.f1),
                                    1.0f - smoothstepf(0.07f, 0.13f, d.f2 - d.f1));
        t.colour = mix(hex_colour(0x7a2f8a), hex_colour(0xb45fae), 0.5f + 0.5f * fbm2(u * 5, v * 5, 1403, 3, 5, 5));
        t.alpha = vein;
        t.translucency = 0.5f;
        t.fluorescence = 0.2f;
        return t;
      });
    case 15:  // pillar coral: cream columns furred with polyps
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u * 2, v * 0.5f, 12, 1501, 0.45f);
        const float fur = 0.5f + 0.5f * fbm2(u * 32, v * 16, 1502, 2, 32, 16);
        t.colour = mix(hex_colour(0xa28f5e), hex_colour(0xe4d7a8), p * 0.6f + fur * 0.3f);
        t.translucency = 0.35f * p;
        t.cavity = 0.7f + 0.3f * fur;
        return t;
      });
    case 16:  // cup coral: orange cups, yellow polyp crowns at the rims
      return paint(256, [](float u, float v) {
        Texel t;
        const float ridges = 0.5f + 0.5f * std::sin(u * two_pi * 12);
        t.colour = mix(hex_colour(0xd9641c), hex_colour(0xf2a43a), ridges * 0.6f);
        const float crown = smoothstepf(0.6f, 0.85f, std::fmod(v * 2.0f, 1.0f));
        t.colour = mix(t.colour, hex_colour(0xffd75a), crown * polyps(u, v, 8, 1601, 0.45f));
        t.fluorescence = 0.6f * crown;
        t.cavity = 0.75f + 0.25f * ridges;
        t.gloss = 0.35f;
        return t;
      });
    case 17:  // rock (also its stone map)
      return paint(512, [](float u, float v) {
        return stone_texel(u, v, hex_colour(0x8b8272), hex_colour(0x4b463e), hex_colour(0xae6f88), 1701);
      });
    case 18:  // rubble: bleached fragments with coralline crust
      return paint(256, [](float u, float v) {
        return stone_texel(u, v, hex_colour(0xcfc3aa), hex_colour(0x8c8270), hex_colour(0xc48196), 1801);
      });
    case 19:  // sea grass blades: green, paler toward the tips, with specks
      return paint(256, [](float u, float v) {
        Texel t;
        const float edge = std::fabs(std::fmod(u * 4.0f, 1.0f) / 0.88f - 0.5f) * 2.0f;
        t.colour = mix(hex_colour(0x3f7a32), hex_colour(0x9aa84a), smoothstepf(0.55f, 1.0f, v));
        t.colour = t.colour * (0.85f + 0.15f * (1 - edge));
        const float speck = polyps(u, v, 24, 1901, 0.18f) * smoothstepf(0.4f, 0.9f, v);
        t.colour = mix(t.colour, hex_colour(0xd9d2b0), speck * 0.6f);
        t.translucency = 0.6f;
        t.gloss = 0.3f;
        return t;
      });
    case 20:  // anemone: magenta tentacles with pale tips; the column shares it
      return paint(256, [](float u, float v) {
        Texel t;
        const float tip = smoothstepf(0.55f, 0.95f, std::fmod(v * 1.0f, 1.0f));
        const float stripes = 0.5f + 0.5f * std::sin(u * two_pi * 3);
        t.colour = mix(hex_colour(0xc24f8a), hex_colour(0xf6d6e4), tip);
        t.colour = mix(t.colour, hex_colour(0x9a3a76), 0.2f * stripes * (1 - tip));
        t.fluorescence = 0.8f * tip;
        t.translucency = 0.5f;
        t.gloss = 0.5f;
        return t;
      });
    case 21:  // sponges: orange-red, pitted with pores
      return paint(256, [](float u, float v) {
        Texel t;
        const CellularSample c = cellular2(u * 18, v * 6, 2101, 18, 6, 0.7f);
        const float pore = 1.0f - smoothstepf(0.12f, 0.28f, c.f1);
        t.colour = mix(hex_colour(0xd0622c), hex_colour(0xe48a3c), 0.5f + 0.5f * fbm2(u * 6, v * 3, 2102, 3, 6, 3));
        t.colour = t.colour * (1.0f - 0.55f * pore);
        t.cavity = 1.0f - 0.7f * pore;
        t.gloss = 0.08f;
        return t;
      });
    case 22:  // kelp: golden-brown blades with a darker midrib
      return paint(256, [](float u, float v) {
        Texel t;
        const float mid = 1.0f - smoothstepf(0.02f, 0.08f, std::fabs(u - 0.5f));
        const float veins = 0.5f + 0.5f * std::sin((v * 30 + std::fabs(u - 0.5f) * 8) * two_pi);
        t.colour = mix(hex_colour(0xa0822c), hex_colour(0x6b5016), mid * 0.7f);
        t.colour = t.colour * (0.92f + 0.08f * veins);
        t.translucency = 0.75f * (1 - mid);
        t.gloss = 0.4f;
        return t;
      });
    case 23:  // leather coral: tissue dotted with polyps (also the tissue map)
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v, 20, 2301, 0.3f);
        const float base = 0.5f + 0.5f * fbm2(u * 4, v * 4, 2302, 4, 4, 4);
        t.colour = mix(hex_colour(0xb7b482), hex_colour(0xd8d3a6), base);
        t.colour = mix(t.colour, hex_colour(0xf4f0d6), p * 0.7f);
        t.translucency = 0.4f + 0.3f * p;
        t.fluorescence = 0.25f * p;
        t.cavity = 0.8f + 0.2f * base;
        return t;
      });
    default:
      return paint(16, [](float, float) { return Texel{{0.5f, 0.5f, 0.5f}}; });
  }
}

ReefSkin paint_floor_tile() {
  // f(p) and f(-p) summed: periodic and symmetric under a half turn, so
  // the rotated neighbours of the mosaic meet without a seam.
  auto field = [](float u, float v) {
    const float a = fbm2(u * 8, v * 8, 3001, 5, 8, 8);
    const float b = fbm2((1 - u) * 8, (1 - v) * 8, 3001, 5, 8, 8);
    return 0.5f * (a + b);
  };
  auto nearest = [](float u, float v, float cells, uint32_t seed) {
    const int n = static_cast<int>(cells);
    const CellularSample a = cellular2(u * cells, v * cells, seed, n, n);
    const CellularSample b = cellular2((1 - u) * cells, (1 - v) * cells, seed, n, n);
    return a.f1 < b.f1 ? a : b;
  };
  return paint(512, [&](float u, float v) {
    Texel t;
    const float n = field(u, v);
    // Fine sand grains, and coarser shell grit scattered over them.
    const CellularSample g = nearest(u, v, 160, 3004);
    const float grain = cell_random(static_cast<int>(g.id & 0xffff), static_cast<int>(g.id >> 16), 0, 3005);
    const CellularSample s = nearest(u, v, 40, 3002);
    const float shell = cell_random(static_cast<int>(s.id & 0xffff), static_cast<int>(s.id >> 16), 0, 3003);
    t.colour = mix(hex_colour(0xdcc9a3), hex_colour(0xc8ad83), saturate(0.5f + n));
    t.colour = mix(t.colour, hex_colour(0xefe6cf), grain > 0.8f ? 0.5f : 0.0f);
    if (grain < 0.06f) t.colour = t.colour * 0.65f;
    t.colour = t.colour * (0.88f + 0.12f * saturate((g.f2 - g.f1) * 6.0f));
    const float pebble = (shell > 0.9f ? 1.0f : 0.0f) * (1.0f - smoothstepf(0.15f, 0.26f, s.f1));
    t.colour = mix(t.colour, shell > 0.96f ? hex_colour(0xf2ddd3) : hex_colour(0xa89c8a), pebble);
    t.cavity = 0.85f + 0.15f * saturate(0.5f + n) - 0.25f * pebble * smoothstepf(0.12f, 0.26f, s.f1);
    t.gloss = 0.1f + 0.2f * pebble;
    return t;
  });
}

}  // namespace tidemere::asset_gen
