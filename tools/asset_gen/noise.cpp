/*
 * Hashes lattice cells, then blends or searches the results around a sample point to make noise.
 * Both gradient functions and cellular2 draw their randomness from hash_cell, and the fbm
 * functions sum gradient octaves under shifted seeds. These functions keep no state, so samples
 * can be taken in any order; an Rng result depends on the draws made before it.
 */
#include "tools/asset_gen/noise.h"

#include <cmath>

namespace tidemere::asset_gen {

namespace {

// The remainder keeps the sign of v, so negatives are shifted up: wrap(-1, 4) gets -1 and returns
// 3.
int wrap(int v, int period) {
  if (period <= 0) return v;
  const int r = v % period;
  return r < 0 ? r + period : r;
}

// Slope and curvature are zero at 0 and 1, so the blend shows no crease where cells meet.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float grad2(uint32_t h, float x, float y) {
  // Eight directions on the unit circle.
  static constexpr float gx[8] = {1, -1, 0, 0, 0.7071068f, -0.7071068f, 0.7071068f, -0.7071068f};
  static constexpr float gy[8] = {0, 0, 1, -1, 0.7071068f, 0.7071068f, -0.7071068f, -0.7071068f};
  const int i = static_cast<int>(h & 7u);
  return gx[i] * x + gy[i] * y;
}

float grad3(uint32_t h, float x, float y, float z) {
  switch (h % 12u) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
  }
}

}  // namespace

// Each step can be undone, so distinct inputs never collide. Zero maps to zero, and the constant
// in hash_cell keeps seed 0 off that value.
uint32_t hash_u32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

uint32_t hash_cell(int x, int y, int z, uint32_t seed) {
  uint32_t h = hash_u32(seed ^ 0x9e3779b9U);
  h = hash_u32(h ^ static_cast<uint32_t>(x) * 0x85ebca6bU);
  h = hash_u32(h ^ static_cast<uint32_t>(y) * 0xc2b2ae35U);
  h = hash_u32(h ^ static_cast<uint32_t>(z) * 0x27d4eb2fU);
  return h;
}

float cell_random(int x, int y, int z, uint32_t seed) {
  // Twenty-four bits fit a float exactly, so the largest result is 16777215/16777216, just below
  // 1.
  return static_cast<float>(hash_cell(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

float gradient_noise2(float x, float y, uint32_t seed, int px, int py) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float rx = x - fx, ry = y - fy;
  // Wrapping after the +1 joins the last cell to the first: with px 4 and ix 3, x1 becomes 0.
  const int x0 = wrap(ix, px), x1 = wrap(ix + 1, px);
  const int y0 = wrap(iy, py), y1 = wrap(iy + 1, py);
  const float n00 = grad2(hash_cell(x0, y0, 0, seed), rx, ry);
  const float n10 = grad2(hash_cell(x1, y0, 0, seed), rx - 1, ry);
  const float n01 = grad2(hash_cell(x0, y1, 0, seed), rx, ry - 1);
  const float n11 = grad2(hash_cell(x1, y1, 0, seed), rx - 1, ry - 1);
  const float u = fade(rx), v = fade(ry);
  const float a = n00 + (n10 - n00) * u;
  const float b = n01 + (n11 - n01) * u;
  // With unit gradients the raw peak is about 0.707, at a cell centre; 1.41 lifts it to about 1.
  return (a + (b - a) * v) * 1.41f;
}

float gradient_noise3(float x, float y, float z, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const float rx = x - fx, ry = y - fy, rz = z - fz;
  float c[8];
  for (int k = 0; k < 8; ++k) {
    // Bit 0 of k steps x, bit 1 y and bit 2 z, so k = 5 is corner (1, 0, 1). The blends below rely
    // on this order.
    const int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
    c[k] = grad3(hash_cell(ix + dx, iy + dy, iz + dz, seed), rx - dx, ry - dy, rz - dz);
  }
  const float u = fade(rx), v = fade(ry), w = fade(rz);
  const float x00 = c[0] + (c[1] - c[0]) * u, x10 = c[2] + (c[3] - c[2]) * u;
  const float x01 = c[4] + (c[5] - c[4]) * u, x11 = c[6] + (c[7] - c[6]) * u;
  const float y0 = x00 + (x10 - x00) * v, y1 = x01 + (x11 - x01) * v;
  return (y0 + (y1 - y0) * w) * 0.95f;
}

float fbm2(float x, float y, uint32_t seed, int octaves, int px, int py, float gain) {
  float sum = 0, amp = 1, norm = 0, f = 1;
  for (int o = 0; o < octaves; ++o) {
    // f is a whole power of two, so the cast is exact: period 4 becomes 16 in the third octave. At
    // least one octave is needed, or norm stays 0.
    sum += amp * gradient_noise2(x * f, y * f, seed + static_cast<uint32_t>(o) * 1013u, px * static_cast<int>(f),
                                 py * static_cast<int>(f));
    norm += amp;
    amp *= gain;
    f *= 2;
  }
  return sum / norm;
}

float fbm3(float x, float y, float z, uint32_t seed, int octaves, float gain) {
  float sum = 0, amp = 1, norm = 0, f = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * gradient_noise3(x * f, y * f, z * f, seed + static_cast<uint32_t>(o) * 1013u);
    norm += amp;
    amp *= gain;
    f *= 2.03f;
  }
  return sum / norm;
}

CellularSample cellular2(float x, float y, uint32_t seed, int px, int py, float jitter) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  CellularSample best;
  best.f1 = 1e9f;
  best.f2 = 1e9f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int cx = ix + dx, cy = iy + dy;
      const int wx = wrap(cx, px), wy = wrap(cy, py);
      // The hash takes the wrapped cell but the distance below takes cx and cy, so a point across
      // the seam still lies next door.
      const uint32_t h = hash_cell(wx, wy, 7, seed);
      const float ox = 0.5f + jitter * (static_cast<float>(h & 0xffffu) / 65535.0f - 0.5f);
      const float oy = 0.5f + jitter * (static_cast<float>(h >> 16) / 65535.0f - 0.5f);
      const float ddx = static_cast<float>(cx) + ox - x, ddy = static_cast<float>(cy) + oy - y;
      const float d = std::sqrt(ddx * ddx + ddy * ddy);
      if (d < best.f1) {
        best.f2 = best.f1;
        best.f1 = d;
        best.id = h;
        best.dx = -ddx;
        best.dy = -ddy;
      } else if (d < best.f2) {
        best.f2 = d;
      }
    }
  }
  return best;
}

// A zero state would stay zero for good, hence the constructor's replacement of seed 0.
uint32_t Rng::next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
float Rng::uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
float Rng::range(float lo, float hi) { return lo + uniform() * (hi - lo); }
// A non-positive n returns before uniform() runs and leaves the sequence where it was.
int Rng::below(int n) { return n <= 0 ? 0 : static_cast<int>(uniform() * static_cast<float>(n)); }

}  // namespace tidemere::asset_gen
