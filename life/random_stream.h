// The per-animal xorshift32 stream: everything that must look random yet be
// reproducible (spawn points, destinations, habitat placement) draws from one.
#pragma once

#include <cstdint>

namespace tidemere {

// Advances the state and returns a uniform value in [0, 1) from its top 24 bits.
inline float next_unit(uint32_t& state) {
  uint32_t s = state;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  state = s;
  return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
}

// One draw a + u (b - a).
inline float next_range(uint32_t& state, float a, float b) { return a + next_unit(state) * (b - a); }

}  // namespace tidemere
