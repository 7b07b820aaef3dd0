// Procedural painting: colours, smooth value noise and a per-texel painter
// that turns a picture function into an RGBA8 image.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/formats/texture_writer.h"

namespace tidemere::habitat_gen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha.
Rgba hex(uint32_t rgb, float a = 1);
Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float f);  // colour times f, alpha kept
float clamp01(float x);
float smoothstep(float e0, float e1, float x);

// Value noise in 0..1, smooth, repeating every `period` cells when period > 0.
float value_noise(float x, float y, uint32_t seed, int period = 0);
// Sum of octaves of value noise, normalised to 0..1.
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0);
// A hash in 0..1 of integer coordinates.
float hash01(int x, int y, uint32_t seed);

// Paints every texel; u and v run 0..1 over texel centres, v = 0 at the top.
RgbaImage paint(uint32_t width, uint32_t height, const std::function<Rgba(float u, float v)>& picture);

}  // namespace tidemere::habitat_gen
