// An RGBA image in float channels (0..1 as stored, not linearised): what
// the painters write and the pack writer quantises to 8 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/asset_gen/vec_math.h"

namespace tidemere::asset_gen {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<float> texels;  // r, g, b, a per texel, rows top to bottom

  Image() = default;
  Image(int w, int h, Vec4 fill = {0, 0, 0, 1});
  float* at(int x, int y) { return &texels[(static_cast<size_t>(y) * width + x) * 4]; }
  const float* at(int x, int y) const { return &texels[(static_cast<size_t>(y) * width + x) * 4]; }
  void set(int x, int y, Vec4 c);
  Vec4 get(int x, int y) const;
};

// Bilinear sample with wrap-around addressing at texel coordinates.
Vec4 sample_wrap(const Image& image, float x, float y);
// Separable Gaussian blur of all four channels; wrap or clamp at the edges.
void blur(Image& image, float sigma, bool wrap);
// Give fully transparent texels the colour of nearby covered ones, so
// filtering and mip levels do not pull dark fringes into cut-out edges.
void bleed_colour(Image& image, int passes);
// 8-bit RGBA, rounded and clamped.
std::vector<uint8_t> to_rgba8(const Image& image);

// A colour given as 0xRRGGBB, in the stored (display) encoding.
Vec3 hex_colour(uint32_t rgb);
Vec4 with_alpha(Vec3 c, float a);
Vec3 mix(Vec3 a, Vec3 b, float t);

}  // namespace tidemere::asset_gen
