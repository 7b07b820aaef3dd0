// A small three-float vector for positions, directions and velocities.
#pragma once

#include <cmath>

namespace tidemere {

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline float length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Unit vector along a, or `fallback` when a is too short to have a direction.
inline Vec3 normalise_or(Vec3 a, Vec3 fallback, float min_length = 1e-6f) {
  const float n = length(a);
  if (!(n > min_length)) return fallback;
  return a * (1.0f / n);
}

}  // namespace tidemere
