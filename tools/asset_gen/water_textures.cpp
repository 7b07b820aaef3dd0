/*
 * Computes the water, sand and stone textures texel by texel from noise, cell patterns and caustic
 * fields. The relief maps first fill a whole height field, from which height_to_normal derives the
 * red and green channels, while blue and alpha are written by the map's own loop. The sand grain
 * colour and response maps evaluate the same cells with the same seed, so their grains line up.
 * The water column and sand plate are pictures of a whole view, not surface patterns.
 */
#include "tools/asset_gen/water_textures.h"

#include <cmath>

#include "tools/asset_gen/caustics.h"
#include "tools/asset_gen/noise.h"

namespace tidemere::asset_gen {

namespace {

constexpr int tile = 512;

// Samples at the texel centre, so the result stays strictly between 0 and 1; texel 0 of 512 gives
// about 0.001. Rows use it too, with the height as w.
float u_of(int x, int w) { return (static_cast<float>(x) + 0.5f) / static_cast<float>(w); }

// Normal xy from a periodic height field (heights in texel units).
void height_to_normal(const std::vector<float>& h, int w, int hh, float strength, Image& out) {
  for (int y = 0; y < hh; ++y) {
    for (int x = 0; x < w; ++x) {
      // Adding the size before the modulo wraps the neighbour at -1 to the far edge: (-1 + 512) %
      // 512 = 511.
      auto at = [&](int xx, int yy) { return h[static_cast<size_t>((yy + hh) % hh) * w + (xx + w) % w]; };
      const float dx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * strength;
      const float dy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * strength;
      // The normal leans against the slope. Level ground stores 0.5, 0.5; a scaled slope of 1 in x
      // stores about 0.15 in red. Only the first two channels are written, so callers may fill the
      // others before or after.
      const Vec3 n = normalize({-dx, -dy, 1});
      float* p = out.at(x, y);
      p[0] = 0.5f + 0.5f * n.x;
      p[1] = 0.5f + 0.5f * n.y;
    }
  }
}

}  // namespace

Image water_column_painting() {
  Image img(512, 512);
  const Vec3 stops[5] = {hex_colour(0x5db7d2), hex_colour(0x2a86b0), hex_colour(0x14608f), hex_colour(0x0b4372),
                         hex_colour(0x072f57)};
  const float at[5] = {0.0f, 0.22f, 0.48f, 0.74f, 1.0f};
  for (int y = 0; y < img.height; ++y) {
    const float v = u_of(y, img.height);
    // Finds the pair of stops around v; s ends at 3 at most, so s + 1 stays inside the arrays. v =
    // 0.3 gives s = 1 and mixes the second and third stops by about 0.23.
    int s = 0;
    while (s < 3 && v > at[s + 1]) ++s;
    const Vec3 base = mix(stops[s], stops[s + 1], smooth01((v - at[s]) / (at[s + 1] - at[s])));
    for (int x = 0; x < img.width; ++x) {
      const float u = u_of(x, img.width);
      // Daylight enters from the upper left; the far corners fall off.
      const float glow = std::exp(-((u - 0.2f) * (u - 0.2f) * 3.0f + v * v * 5.0f)) * 0.16f;
      // Depends on u alone: 1 in the middle column, falling to about 0.82 at the left and right
      // edges.
      const float vignette = 1.0f - 0.18f * std::pow(std::fabs(u - 0.5f) * 2.0f, 2.2f);
      const float haze = fbm2(u * 3.0f, v * 2.0f, 11, 4) * 0.025f;
      Vec3 c = base * vignette + Vec3{0.55f, 0.85f, 0.9f} * glow + Vec3{haze, haze * 1.3f, haze * 1.5f};
      img.set(x, y, with_alpha(c, 1));
    }
  }
  return img;
}

Image surface_ripple_map() {
  Image img(tile, tile);
  CausticWaves waves{1, 1, 4, 9, 8, 0.28f, 91};
  const CausticField f = caustic_field(waves, tile, tile, 0.0f, 1);
  Image soft(tile, tile);
  for (int y = 0; y < tile; ++y)
    for (int x = 0; x < tile; ++x) {
      const float d = f.density[static_cast<size_t>(y) * tile + x];
      soft.set(x, y, {d, d, d, 1});
    }
  // Blurring the density before it is coloured softens the bright lines; wrapping keeps opposite
  // edges matched.
  blur(soft, 2.0f, true);
  const Vec3 deep = hex_colour(0x2f86a8), bright = hex_colour(0xd8f4fa);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float d = soft.get(x, y).x;
      const float cells = cellular2(u_of(x, tile) * 10, u_of(y, tile) * 10, 5, 10, 10).f1;
      // Caustic lines count from density 0.6 and supply up to 0.8 of the blend; the cell centres
      // add up to 0.18 and fade out at f1 = 0.625. A density of 1.6 away from the centres gives t
      // = 0.44.
      const float t = saturate((d - 0.6f) * 0.55f) * 0.8f + (1 - saturate(cells * 1.6f)) * 0.18f;
      img.set(x, y, with_alpha(mix(deep, bright, t), 1));
    }
  }
  return img;
}

Image sand_grain_map() {
  Image img(tile, tile);
  const Vec3 sand = hex_colour(0xd9c7a1), warm = hex_colour(0xc9ae83), pale = hex_colour(0xefe6cf);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float u = u_of(x, tile), v = u_of(y, tile);
      // The last two arguments are the noise periods and match the factors on u and v, so the
      // pattern closes at the tile's edges. Change both together.
      const float broad = fbm2(u * 4, v * 4, 21, 4, 4, 4);
      // The seed and the 96 cells must stay equal to those in sand_grain_response, or the relief
      // no longer fits the grains painted here.
      const CellularSample g = cellular2(u * 96, v * 96, 22, 96, 96);
      // The cell id, split into its low and high 16 bits, picks one random value that all texels
      // of a grain share.
      const float grain = cell_random(static_cast<int>(g.id & 0xffff), static_cast<int>(g.id >> 16), 1, 3);
      Vec3 c = mix(sand, warm, saturate(0.5f + broad * 0.9f));
      // The thresholds overlap at the top: a grain above 0.97 is first made pale, then tinted
      // pink.
      c = mix(c, pale, grain > 0.8f ? 0.55f : 0.0f);
      if (grain < 0.06f) c = c * 0.62f;  // dark mineral grains
      if (grain > 0.97f) c = mix(c, hex_colour(0xf3d2c6), 0.7f);  // pink shell fragments
      // f2 - f1 is zero on the border between two cells, so the rims of grains darken to 0.86 and
      // reach full brightness at a difference of 1/6.
      const float edge = saturate((g.f2 - g.f1) * 6.0f);
      c = c * (0.86f + 0.14f * edge);
      img.set(x, y, with_alpha(c, 1));
    }
  }
  return img;
}

namespace {

// Caustic densities of one wave field at two moments in r and g, once
// lightly and once strongly blurred (both wrapping, so the tile repeats).
void two_phase_caustics(const CausticWaves& waves, float t0, float t1, float sharp_blur, float soft_blur,
                        Image& sharp, Image& soft) {
  const CausticField a = caustic_field(waves, tile, tile, t0, 1);
  const CausticField b = caustic_field(waves, tile, tile, t1, 1);
  soft = Image(tile, tile);
  for (int y = 0; y < tile; ++y)
    for (int x = 0; x < tile; ++x) {
      const size_t i = static_cast<size_t>(y) * tile + x;
      soft.set(x, y, {a.density[i], b.density[i], 0, 1});
    }
  // The copy is taken while soft still holds the raw densities; after the blur of soft, sharp
  // would be blurred twice.
  sharp = soft;
  blur(sharp, sharp_blur, true);
  blur(soft, soft_blur, true);
}

}  // namespace

Image caustic_map() {
  Image img(tile, tile);
  Image sharp(tile, tile), soft(tile, tile);
  two_phase_caustics(CausticWaves{1, 1, 3, 9, 11, 0.26f, 303}, 0.0f, 0.5f, 0.8f, 4.0f, sharp, soft);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const Vec4 s = sharp.get(x, y), w = soft.get(x, y);
      // Compresses the bright peaks instead of clipping them: density 1 gives about 0.36, density
      // 4 about 0.83.
      auto tone = [](float d) { return saturate(1.0f - std::exp(-d * 0.45f)); };
      // Red and green hold the two moments separately; blue holds the strongly blurred average of
      // both.
      img.set(x, y, {tone(s.x), tone(s.y), tone(0.5f * (w.x + w.y)), 1});
    }
  }
  return img;
}

Image water_detail_map() {
  Image img(tile, tile);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float u = u_of(x, tile), v = u_of(y, tile);
      // Three noise bands, coarse to fine, go to red, green and blue, shifted so that zero noise
      // lands on 0.5. Alpha is 0 on cell borders and rises inward.
      const float r = fbm2(u * 4, v * 4, 31, 5, 4, 4);
      const float g = fbm2(u * 12, v * 12, 32, 4, 12, 12);
      const float b = fbm2(u * 40, v * 40, 33, 3, 40, 40);
      const CellularSample c = cellular2(u * 16, v * 16, 34, 16, 16);
      img.set(x, y, {0.5f + 0.5f * r, 0.5f + 0.5f * g, 0.5f + 0.5f * b, saturate((c.f2 - c.f1) * 2.2f)});
    }
  }
  return img;
}

Image sand_grain_response() {
  Image img(tile, tile, {0.5f, 0.5f, 0, 1});
  std::vector<float> h(static_cast<size_t>(tile) * tile);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float u = u_of(x, tile), v = u_of(y, tile);
      const CellularSample g = cellular2(u * 96, v * 96, 22, 96, 96);
      // Height of a rounded grain: 1 at the cell's point, down to 0 at f1 = 0.625.
      const float dome = saturate(1.0f - g.f1 * 1.6f);
      h[static_cast<size_t>(y) * tile + x] = dome * 1.4f + fbm2(u * 8, v * 8, 41, 3, 8, 8) * 2.0f;
      const float grain = cell_random(static_cast<int>(g.id & 0xffff), static_cast<int>(g.id >> 16), 1, 3);
      float* p = img.at(x, y);
      // Albedo response around 0.5: domed grain tops brighter, gaps darker,
      // a few glassy grains brightest.
      const float gap = 1.0f - saturate((g.f2 - g.f1) * 5.0f);
      // A grain top gives 0.62, or 0.87 if glassy, and a gap with no dome gives 0.34.
      p[2] = clampf(0.5f + 0.12f * dome - 0.16f * gap + (grain > 0.93f ? 0.25f * dome : 0.0f), 0, 1);
      p[3] = 1;
    }
  }
  // Runs after the loop because each normal needs its neighbours' heights, including those wrapped
  // from the far edge. It leaves the blue and alpha set above alone.
  height_to_normal(h, tile, tile, 0.9f, img);
  return img;
}

Image night_ripple_map() {
  Image img(tile, tile);
  Image sharp(tile, tile), soft(tile, tile);
  two_phase_caustics(CausticWaves{1, 1, 6, 12, 8, 0.3f, 515}, 0.13f, 0.61f, 0.7f, 5.0f, sharp, soft);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const Vec4 s = sharp.get(x, y), w = soft.get(x, y);
      // Only densities above 1.7 glint, reaching full strength near 3.9, so the rest of the
      // surface stays dark.
      auto glint = [](float d) { return saturate((d - 1.7f) * 0.45f); };
      // Moonlight: cool white glints over a faint blue sheen.
      const float g = std::max(glint(s.x), 0.6f * glint(s.y));
      // The sheen uses the blurred first moment only; it starts at density 0.8 and levels off at
      // 0.25.
      const float sheen = saturate((w.x - 0.8f) * 0.8f) * 0.25f;
      img.set(x, y, {g * 0.86f + sheen * 0.3f, g * 0.93f + sheen * 0.5f, g + sheen, 1});
    }
  }
  return img;
}

namespace {

// Sand ripple marks: crests with a steep lee side, warped so they meander
// (period crests across the unit square).
float ripple_height(float x, float z, uint32_t seed, int period) {
  const float warp = fbm2(x * 2, z * 2, seed, 4, period * 2, period * 2) * 1.7f;
  const float phase = (x * static_cast<float>(period) * 1.0f + warp);
  // floor, unlike truncation, keeps f in 0..1 for negative phases too, which the sand plate
  // produces left of the camera.
  const float f = phase - std::floor(phase);
  // Rises over the first 70 percent of a ripple and drops over the last 30. Both branches meet at
  // 1 for f = 0.7, and the profile is 0 at either end, so successive ripples join: f = 0.35 and f
  // = 0.85 both give 0.5.
  const float profile = f < 0.7f ? smooth01(f / 0.7f) : 1.0f - smooth01((f - 0.7f) / 0.3f);
  const float fine = fbm2(x * 24, z * 24, seed + 9, 2, period * 24, period * 24) * 0.08f;
  return profile + fine;
}

}  // namespace

Image sand_relief_map() {
  Image img(tile, tile, {0.5f, 0.5f, 1, 1});
  std::vector<float> h(static_cast<size_t>(tile) * tile);
  for (int y = 0; y < tile; ++y)
    for (int x = 0; x < tile; ++x) {
      const float u = u_of(x, tile), v = u_of(y, tile);
      // The ripples run across the texture; the per-unit period is 6 crests.
      // Gentle ripples whose crests wander and fade in and out.
      const float fade = 0.55f + 0.45f * fbm2(u * 3, v * 3, 52, 3, 3, 3);
      // Fading scales the height about 0.5, so weak ripples flatten toward the mean level instead
      // of sinking: a crest of 1 with fade 0.55 becomes 0.775.
      h[static_cast<size_t>(y) * tile + x] = 0.5f + (ripple_height(u + 0.05f * std::sin(two_pi * v), v, 51, 4) - 0.5f) * fade;
    }
  height_to_normal(h, tile, tile, 7.0f, img);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float hv = h[static_cast<size_t>(y) * tile + x];
      float* p = img.at(x, y);
      p[2] = clampf(0.5f + 0.12f * (hv - 0.5f), 0, 1);
      // Marks the crests: 0 up to height 0.75, 1 from height 1.
      p[3] = saturate((hv - 0.75f) * 4.0f);
    }
  }
  return img;
}

Image sand_plate_painting() {
  // Each texel is the sand seen along the view ray that samples it, for a
  // 16:9 view from the tank's camera; detail fades with distance.
  Image img(1024, 512);
  // forward, right and up are unit vectors at right angles; a change of camera tilt must alter
  // forward and up together.
  const Vec3 eye{0, 0.415f, 1.85f}, forward{0, -0.0638693f, -0.9979583f}, right{1, 0, 0},
      up{0, 0.9979583f, -0.0638693f};
  const float aspect = 16.0f / 9.0f;
  const Vec3 near_sand = hex_colour(0xd3bf98), far_sand = hex_colour(0x9fa796), horizon = hex_colour(0x4f8ea0);
  for (int y = 0; y < img.height; ++y) {
    const float v = u_of(y, img.height);
    // Maps rows to view height: v = 0.58 is the bottom edge of the view (ndc_y = -1), and v = 0
    // lies just below its centre (about -0.09). Rows past 0.58 continue below the view.
    const float uy = (0.58f - v) / 1.28f;
    const float ndc_y = 2 * uy - 1;
    for (int x = 0; x < img.width; ++x) {
      // The view's centre column falls at u = 0.43 and its right edge at u = 0.92.
      const float ndc_x = (u_of(x, img.width) - 0.43f) / 0.49f;
      const Vec3 d = normalize(forward + (right * (ndc_x * aspect) + up * ndc_y) * 0.196f);
      Vec3 c = horizon;
      // Rays that are level or point upward never meet the sand and keep the horizon colour; the
      // small margin also avoids dividing by nearly zero.
      if (d.y < -1e-4f) {
        // Solves eye.y + d.y * t = 0 for the floor at y = 0. d has unit length, so t is also the
        // distance: d.y = -0.2 gives 2.075.
        const float t = -eye.y / d.y;
        const float px = eye.x + d.x * t, pz = eye.z + d.z * t;
        const float dist = t;
        // Ripples show in full up to distance 1.5 and are gone at 6.5, where they would be too
        // fine for the texels.
        const float detail = 1.0f - smooth01((dist - 1.5f) / 5.0f);
        const float ripples = ripple_height(px * 0.6f, pz * 0.6f, 51, 6) - 0.5f;
        const float blotch = fbm2(px * 1.3f, pz * 1.3f, 61, 4);
        c = mix(near_sand, far_sand, smooth01((dist - 1.8f) / 6.0f));
        c = c * (1.0f + 0.09f * ripples * detail + 0.06f * blotch);
        // From distance 13 on the sand is entirely the horizon colour, so it meets the rays above
        // without a line.
        c = mix(c, horizon, smooth01((dist - 4.0f) / 9.0f));
      }
      img.set(x, y, with_alpha(c, 1));
    }
  }
  return img;
}

Image stone_map() {
  Image img(tile, tile);
  const Vec3 rock = hex_colour(0x8a8170), dark = hex_colour(0x4e4a42), crust = hex_colour(0xb77b92),
             moss = hex_colour(0x6e7a4e);
  for (int y = 0; y < tile; ++y) {
    for (int x = 0; x < tile; ++x) {
      const float u = u_of(x, tile), v = u_of(y, tile);
      const float n = fbm2(u * 6, v * 6, 71, 6, 6, 6);
      const CellularSample pits = cellular2(u * 22, v * 22, 72, 22, 22);
      const float patches = fbm2(u * 3, v * 3, 73, 4, 3, 3);
      Vec3 c = mix(dark, rock, saturate(0.55f + n * 0.9f));
      // Crust needs patches above 0.05 and moss needs them below -0.25, so a texel never gets
      // both; the band between stays bare rock.
      c = mix(c, crust, smooth01((patches - 0.05f) * 4.0f) * 0.75f);
      c = mix(c, moss, smooth01((-patches - 0.25f) * 4.0f) * 0.5f);
      // Darkens to 0.7 at each cell's point and returns to full brightness at f1 = 1/3, which
      // reads as small pits.
      c = c * (0.7f + 0.3f * smooth01(pits.f1 * 3.0f));
      img.set(x, y, with_alpha(c, 1));
    }
  }
  return img;
}

}  // namespace tidemere::asset_gen
