#include "tools/asset_gen/reef_paint.h"

#include <cmath>
#include <functional>

#include "tools/asset_gen/noise.h"
#include "tools/asset_gen/sea_fan_paint.h"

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

// Live rock: bare limestone grown over by crusts of pink and lilac
// coralline algae with pale growing margins, olive turf in the hollows,
// and small bright polyps and sponges dotted over it. The texture wraps
// once around a boulder and once from pole to pole, so u runs at twice
// the frequency of v to keep the features round.
Texel live_rock_texel(float u, float v, uint32_t seed) {
  const float n = fbm2(u * 16, v * 8, seed, 6, 16, 8);
  const float turf = fbm2(u * 10, v * 5, seed + 1, 4, 10, 5);
  const float crust = fbm2(u * 22, v * 11, seed + 2, 4, 22, 11);
  const float hue = fbm2(u * 6, v * 3, seed + 3, 3, 6, 3);
  Texel t;
  t.colour = mix(hex_colour(0x62504a), hex_colour(0xb89c84), saturate(0.55f + n));
  const float turf_cover = smoothstepf(0.02f, 0.3f, turf) * 0.55f;
  t.colour = mix(t.colour, hex_colour(0x7c5f42) * (0.85f + 0.3f * saturate(0.5f + n)), turf_cover);
  const float cover = smoothstepf(0.13f, 0.19f, crust);
  const Vec3 coralline = mix(hex_colour(0xae7a8e), hex_colour(0x8f7ca4), smoothstepf(-0.2f, 0.3f, hue));
  t.colour = mix(t.colour, coralline * (0.9f + 0.2f * saturate(0.5f + n)), cover * 0.7f);
  const float margin = smoothstepf(0.12f, 0.15f, crust) * (1.0f - smoothstepf(0.17f, 0.22f, crust));
  t.colour = mix(t.colour, hex_colour(0xd2b4bc), margin * 0.35f);
  // Encrusting polyps: rare bright specks in a handful of colours.
  const CellularSample dots = cellular2(u * 64, v * 32, seed + 4, 64, 32, 0.8f);
  const float pick = cell_random(static_cast<int>(dots.id & 0xffff), static_cast<int>(dots.id >> 16), 1, seed);
  const float dot = (1.0f - smoothstepf(0.16f, 0.3f, dots.f1)) * (pick > 0.93f ? 1.0f : 0.0f);
  static const Vec3 dot_colours[4] = {hex_colour(0x79b26a), hex_colour(0xde8d3c), hex_colour(0x8a56a6),
                                      hex_colour(0xd8c860)};
  t.colour = mix(t.colour, dot_colours[static_cast<int>(pick * 1000) % 4], dot * 0.6f);
  const CellularSample pits = cellular2(u * 48, v * 24, seed + 5, 48, 24);
  const float pit = (1.0f - smoothstepf(0.05f, 0.24f, pits.f1)) *
                    (cell_random(static_cast<int>(pits.id & 0xfff), 0, 0, seed) > 0.55f ? 1.0f : 0.0f) * (1 - cover);
  t.colour = t.colour * (1.0f - 0.3f * pit);
  t.cavity = (1.0f - 0.55f * pit) * (1.0f - 0.2f * turf_cover);
  t.gloss = 0.1f + 0.1f * cover;
  t.fluorescence = 0.25f * dot;
  return t;
}

// Sandstone laid down in beds: warm sandy buff with faint darker
// partings, a little olive turf and orange-pink coralline crusts over it.
Texel sandstone_texel(float u, float v, uint32_t seed) {
  const float n = fbm2(u * 16, v * 8, seed, 5, 16, 8);
  const float warp = fbm2(u * 4, v * 2, seed + 1, 3, 4, 2);
  const float bed = v * 9.0f + 1.2f * warp;
  const float layer = cell_random(static_cast<int>(std::floor(bed)), 0, 0, seed);
  Texel t;
  t.colour = mix(hex_colour(0x8c7660), hex_colour(0xcfb592), saturate(0.5f + n));
  t.colour = t.colour * (0.92f + 0.12f * layer);
  const float parting = 1.0f - smoothstepf(0.0f, 0.06f, std::fabs(bed - std::floor(bed + 0.5f)));
  t.colour = t.colour * (1.0f - 0.18f * parting);
  const float turf = smoothstepf(0.0f, 0.3f, fbm2(u * 9, v * 4.5f, seed + 2, 4, 9, 4));
  t.colour = mix(t.colour, hex_colour(0x7a6f4a), turf * 0.22f);
  const float crust = smoothstepf(0.1f, 0.18f, fbm2(u * 20, v * 10, seed + 3, 4, 20, 10));
  t.colour = mix(t.colour, hex_colour(0xc48a86), crust * 0.6f);
  const CellularSample pits = cellular2(u * 56, v * 28, seed + 4, 56, 28);
  const float pit = (1.0f - smoothstepf(0.05f, 0.2f, pits.f1)) *
                    (cell_random(static_cast<int>(pits.id & 0xfff), 0, 0, seed) > 0.6f ? 1.0f : 0.0f);
  t.colour = t.colour * (1.0f - 0.3f * pit);
  t.cavity = (1.0f - 0.25f * parting) * (1.0f - 0.5f * pit);
  t.gloss = 0.08f;
  return t;
}

// Brown-grey reef limestone thickly grown over: mauve coralline with pale rims,
// orange encrusting sponge and dark borings.
Texel encrusted_texel(float u, float v, uint32_t seed) {
  const float n = fbm2(u * 16, v * 8, seed, 6, 16, 8);
  const float crust = fbm2(u * 14, v * 7, seed + 1, 4, 14, 7);
  const float hue = fbm2(u * 5, v * 2.5f, seed + 2, 3, 5, 2);
  Texel t;
  t.colour = mix(hex_colour(0x5c5148), hex_colour(0xa08f7c), saturate(0.55f + n));
  const float cover = smoothstepf(0.05f, 0.14f, crust);
  const Vec3 coralline = mix(hex_colour(0x86708f), hex_colour(0x9c7482), smoothstepf(-0.2f, 0.3f, hue));
  t.colour = mix(t.colour, coralline * (0.85f + 0.3f * saturate(0.5f + n)), cover * 0.65f);
  const float rim = smoothstepf(0.03f, 0.05f, crust) * (1.0f - smoothstepf(0.05f, 0.09f, crust));
  t.colour = mix(t.colour, hex_colour(0xd8c2d4), rim * 0.45f);
  const CellularSample blots = cellular2(u * 12, v * 6, seed + 3, 12, 6, 0.9f);
  const float pick = cell_random(static_cast<int>(blots.id & 0xffff), 0, 2, seed);
  const float sponge = (1.0f - smoothstepf(0.12f, 0.3f, blots.f1)) * (pick > 0.86f ? 1.0f : 0.0f);
  t.colour = mix(t.colour, hex_colour(0xd27a34) * (0.85f + 0.3f * saturate(0.5f + n)), sponge * 0.8f);
  const CellularSample pits = cellular2(u * 40, v * 20, seed + 4, 40, 20);
  const float pit = (1.0f - smoothstepf(0.04f, 0.2f, pits.f1)) *
                    (cell_random(static_cast<int>(pits.id & 0xfff), 0, 0, seed) > 0.5f ? 1.0f : 0.0f) * (1 - cover);
  t.colour = t.colour * (1.0f - 0.4f * pit);
  t.cavity = 1.0f - 0.6f * pit;
  t.gloss = 0.1f + 0.1f * cover;
  t.fluorescence = 0.15f * sponge;
  return t;
}

// Pale granite-grey stones, speckled dark and light, with a faint green
// film of algae.
Texel granite_texel(float u, float v, uint32_t seed) {
  Texel t = stone_texel(u, v, hex_colour(0xb4ada0), hex_colour(0x77726a), hex_colour(0x8f9c74), seed);
  const CellularSample grains = cellular2(u * 90, v * 90, seed + 9, 90, 90, 0.9f);
  const float pick = cell_random(static_cast<int>(grains.id & 0xffff), 0, 3, seed);
  const float speck = 1.0f - smoothstepf(0.15f, 0.35f, grains.f1);
  if (pick > 0.75f) t.colour = mix(t.colour, hex_colour(0x37332f), speck * 0.7f);
  if (pick < 0.15f) t.colour = mix(t.colour, hex_colour(0xe8e2d6), speck * 0.6f);
  t.gloss = 0.2f;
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
    case 11:  // table coral: a dense crust of fine corallites on a grey-green plate
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v, 36, 1101, 0.4f);
        const float q = polyps(u + 0.37f, v + 0.61f, 23, 1103, 0.3f);
        const float tone = 0.5f + 0.5f * fbm2(u * 4, v * 4, 1102, 3, 4, 4);
        t.colour = mix(hex_colour(0x7c8a6a), hex_colour(0x9aa37c), tone);
        t.colour = mix(t.colour, hex_colour(0xc9cfa8), std::max(p, q) * 0.45f);
        t.colour = t.colour * (0.92f + 0.08f * fbm2(u * 32, v * 32, 1104, 2, 32, 32));
        t.cavity = 1.0f - 0.3f * (1 - std::max(p, q));
        t.fluorescence = 0.2f * p;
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
        const float p = polyps(u, v * 0.5f, 14, 1301, 0.3f);
        t.colour = mix(hex_colour(0xb08050), hex_colour(0xe6cfa4), p * 0.5f);
        t.cavity = 0.75f + 0.25f * p;
        t.fluorescence = 0.2f;
        return t;
      });
    case 14:  // sea fan: a branching purple lattice, open between the veins
      return paint_sea_fan(512);
    case 15:  // pillar coral: cream columns furred with polyps
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u * 2, v * 0.5f, 12, 1501, 0.45f);
        const float fur = 0.5f + 0.5f * fbm2(u * 32, v * 16, 1502, 2, 32, 16);
        t.colour = mix(hex_colour(0xa9855a), hex_colour(0xe0c594), p * 0.6f + fur * 0.3f);
        t.translucency = 0.35f * p;
        t.cavity = 0.7f + 0.3f * fur;
        return t;
      });
    case 16:  // cup coral: ribbed orange cups, yellow polyp crowns at the rims (v runs base to rim)
      return paint(256, [](float u, float v) {
        Texel t;
        const float ridges = 0.5f + 0.5f * std::sin(u * two_pi * 12);
        t.colour = mix(hex_colour(0xc85a1a), hex_colour(0xee9a36), ridges * 0.5f + 0.3f * v);
        const float crown = smoothstepf(0.8f, 0.9f, v);
        const float tentacles = 0.5f + 0.5f * std::sin(u * two_pi * 18);
        t.colour = mix(t.colour, mix(hex_colour(0xf7c13c), hex_colour(0xffe27a), tentacles), crown);
        t.fluorescence = 0.45f * crown;
        t.cavity = 0.75f + 0.25f * ridges;
        t.gloss = 0.35f;
        t.translucency = 0.4f * crown;
        return t;
      });
    case 17:  // rock (also its stone map)
      return paint(512, [](float u, float v) {
        return live_rock_texel(u, v, 1701);
      });
    case 18:  // rubble: bleached fragments with coralline crust
      return paint(256, [](float u, float v) {
        return stone_texel(u, v, hex_colour(0xf8d4ae), hex_colour(0xc49c7c), hex_colour(0xd98f98), 1801);
      });
    case 19:  // sea grass blades: green, paler toward the tips, with specks
      return paint(256, [](float u, float v) {
        Texel t;
        const float edge = std::fabs(std::fmod(u * 4.0f, 1.0f) / 0.88f - 0.5f) * 2.0f;
        t.colour = mix(hex_colour(0x4a7630), hex_colour(0xa8a04a), smoothstepf(0.45f, 1.0f, v));
        t.colour = t.colour * (0.85f + 0.15f * (1 - edge));
        const float speck = polyps(u, v, 24, 1901, 0.18f) * smoothstepf(0.4f, 0.9f, v);
        t.colour = mix(t.colour, hex_colour(0xd9d2b0), speck * 0.6f);
        t.translucency = 0.6f;
        t.gloss = 0.3f;
        return t;
      });
    case 20:  // anemone: rose tentacles with a pale ring round each bulb; the column shares it
      return paint(256, [](float u, float v) {
        Texel t;
        const float along = saturate(v);
        const float stripes = 0.5f + 0.5f * std::sin(u * two_pi * 3);
        t.colour = mix(hex_colour(0x8e4a5e), hex_colour(0xd0587e), smoothstepf(0.05f, 0.5f, along));
        t.colour = mix(t.colour, hex_colour(0x7d8a52), 0.35f * (1.0f - smoothstepf(0.0f, 0.25f, along)));
        const float ring = smoothstepf(0.58f, 0.7f, along) * (1.0f - smoothstepf(0.78f, 0.9f, along));
        t.colour = mix(t.colour, hex_colour(0xf0c2d2), ring * 0.75f);
        t.colour = mix(t.colour, hex_colour(0x6e3554), 0.18f * stripes * (1.0f - ring));
        t.fluorescence = 0.15f + 0.35f * ring;
        t.translucency = 0.55f;
        t.gloss = 0.5f;
        return t;
      });
    case 21:  // sponges: a sandy ochre (tinted per sponge), pitted with round pores
      return paint(256, [](float u, float v) {
        Texel t;
        // u wraps a third of the way round a sponge, v runs up it about
        // twice as far: the pore cells keep that ratio to stay round.
        const CellularSample c = cellular2(u * 18, v * 36, 2101, 18, 36, 0.8f);
        const float pore = 1.0f - smoothstepf(0.1f, 0.24f, c.f1);
        const float size = cell_random(static_cast<int>(c.id & 0xffff), static_cast<int>(c.id >> 16), 0, 2103);
        const float open = pore * (size > 0.35f ? 1.0f : 0.4f);
        t.colour = mix(hex_colour(0xc98f5c), hex_colour(0xdcaa6e), 0.5f + 0.5f * fbm2(u * 6, v * 12, 2102, 3, 6, 12));
        t.colour = t.colour * (1.0f - 0.5f * open);
        t.cavity = 1.0f - 0.65f * open;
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
    case 23:  // leather coral: tan tissue furred with fine polyps (also the tissue map)
      return paint(256, [](float u, float v) {
        Texel t;
        const float p = polyps(u, v, 40, 2301, 0.34f);
        const float base = 0.5f + 0.5f * fbm2(u * 4, v * 4, 2302, 4, 4, 4);
        const float fuzz = 0.5f + 0.5f * fbm2(u * 64, v * 64, 2303, 2, 64, 64);
        t.colour = mix(hex_colour(0xbb8a52), hex_colour(0xd9ab6c), base);
        t.colour = mix(t.colour, hex_colour(0xf0d8a8), p * 0.45f) * (0.92f + 0.1f * fuzz);
        t.translucency = 0.4f + 0.3f * p;
        t.fluorescence = 0.2f * p;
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

ReefSkin paint_rock(RockShape shape) {
  switch (shape) {
    case RockShape::slab: return paint(512, [](float u, float v) { return sandstone_texel(u, v, 2151); });
    case RockShape::pinnacle: return paint(512, [](float u, float v) { return encrusted_texel(u, v, 2251); });
    case RockShape::cobbles: return paint(256, [](float u, float v) { return granite_texel(u, v, 2351); });
  }
  return paint(1, [](float, float) { return Texel{}; });
}

}  // namespace tidemere::asset_gen
