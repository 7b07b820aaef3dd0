// Deterministic procedural noise: integer hashing only, so every run and
// every machine paints the same texels. Periodic variants take a lattice
// period so textures sampled with repeat wrap without a seam.
#pragma once

#include <cstdint>

namespace tidemere::asset_gen {

uint32_t hash_u32(uint32_t x);
uint32_t hash_cell(int x, int y, int z, uint32_t seed);
// Uniform in [0, 1) from a lattice cell.
float cell_random(int x, int y, int z, uint32_t seed);

// Gradient noise in about [-1, 1]. period 0 means no wrap.
float gradient_noise2(float x, float y, uint32_t seed, int period_x = 0, int period_y = 0);
float gradient_noise3(float x, float y, float z, uint32_t seed);

// Fractal sums, normalised to about [-1, 1]; each octave doubles the
// frequency (and the period, so a periodic sum stays periodic).
float fbm2(float x, float y, uint32_t seed, int octaves, int period_x = 0, int period_y = 0,
           float gain = 0.5f);
float fbm3(float x, float y, float z, uint32_t seed, int octaves, float gain = 0.5f);

struct CellularSample {
  float f1 = 0;        // distance to the nearest feature point
  float f2 = 0;        // distance to the second nearest
  uint32_t id = 0;     // hash of the nearest cell
  float dx = 0, dy = 0;  // offset from the nearest feature point
};
// Cellular (Worley) noise with one jittered point per lattice cell.
CellularSample cellular2(float x, float y, uint32_t seed, int period_x = 0, int period_y = 0,
                         float jitter = 0.85f);

// A small reproducible generator for placing things (xorshift32).
struct Rng {
  uint32_t state = 1;
  explicit Rng(uint32_t seed) : state(seed ? seed : 1) {}
  uint32_t next();
  float uniform();                      // [0, 1)
  float range(float lo, float hi);      // [lo, hi)
  int below(int n);                     // 0 .. n-1
};

}  // namespace tidemere::asset_gen
