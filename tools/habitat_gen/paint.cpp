/*
 * Makes textures from functions of position. hash01() gives lattice points repeatable values,
 * value_noise() blends the four around a point, and fbm() sums that at rising frequencies. paint()
 * calls a picture function once per texel and stores the clamped colour as bytes.
 */
#include "tools/habitat_gen/paint.h"

#include <algorithm>
#include <cmath>

namespace tidemere::habitat_gen {

Rgba hex(uint32_t rgb, float a) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, a};
}

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba shade(Rgba c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float smoothstep(float e0, float e1, float x) {
  // The edges must differ; with e0 above e1 the ramp falls instead. Edges 0.2 and 0.6 at x = 0.3
  // give t = 0.25 and a result of about 0.156.
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

float hash01(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // A float holds 24 bits exactly, so the result stays below 1.
  return float(h & 0xffffff) / float(0x1000000);
}

float value_noise(float x, float y, uint32_t seed, int period) {
  const float fx = std::floor(x), fy = std::floor(y);
  int x0 = int(fx), y0 = int(fy), x1 = x0 + 1, y1 = y0 + 1;
  if (period > 0) {
    // The remainder of a negative number is negative in C++, hence the second step: with period 4,
    // -1 becomes 3, and 4 becomes 0.
    auto wrap = [period](int i) { return ((i % period) + period) % period; };
    x0 = wrap(x0), x1 = wrap(x1), y0 = wrap(y0), y1 = wrap(y1);
  }
  const float tx = x - fx, ty = y - fy;
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
  const float c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, uint32_t seed, int octaves, int period) {
  float sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += value_noise(x, y, seed + uint32_t(o) * 977u, period) * amplitude;
    total += amplitude;
    amplitude *= 0.5f;
    x *= 2, y *= 2;
    // Doubling the period along with the coordinates makes each octave repeat over the same
    // stretch of the original input.
    if (period > 0) period *= 2;
  }
  return sum / total;
}

RgbaImage paint(uint32_t width, uint32_t height, const std::function<Rgba(float u, float v)>& picture) {
  RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  // Clamping first keeps the byte from wrapping; 0.5 rounds to 128.
  auto byte = [](float x) { return uint8_t(std::lround(clamp01(x) * 255.0f)); };
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgba c = picture((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
      uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
      p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(c.a);
    }
  }
  return image;
}

}  // namespace tidemere::habitat_gen
