// Small vector and matrix helpers for the content generator. Matrices are
// for row vectors (p x M), stored row by row, translation in the last row,
// the convention of the pack's module records.
#pragma once

#include <array>
#include <cmath>

namespace tidemere::asset_gen {

struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Component by component, for per-axis scales and colour tints; use dot for the scalar product.
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) {
  a = a + b;
  return a;
}
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: x cross y gives z. Swapping the arguments flips the result.
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A vector of length 1e-12 or less yields the fallback as given, not normalised, so callers pass a
// unit vector that suits them.
inline Vec3 normalize(Vec3 a, Vec3 fallback = {0, 1, 0}) {
  const float l = length(a);
  return l > 1e-12f ? a * (1.0f / l) : fallback;
}
// t is not clamped; values outside 0..1 extrapolate, as in lerpf.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float saturate(float v) { return clampf(v, 0.0f, 1.0f); }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
// The slope is zero at both ends, so blends start and stop without a visible edge: 0.25 gives
// 0.15625 and 0.5 gives 0.5.
inline float smooth01(float v) {
  v = saturate(v);
  return v * v * (3.0f - 2.0f * v);
}
// e0 and e1 must differ. With e0 above e1 the step falls instead of rising.
inline float smoothstepf(float e0, float e1, float v) { return smooth01((v - e0) / (e1 - e0)); }

inline constexpr float pi = 3.14159265358979f;
inline constexpr float two_pi = 6.28318530717959f;

// Row-vector 4x4 matrix, m[row * 4 + column].
struct Mat4 {
  // Starts as the identity, so the builders below set only the entries that differ.
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// With row vectors the left matrix acts first: scale * rotation * translation scales, then turns,
// then moves.
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
      r.m[i * 4 + j] = s;
    }
  }
  return r;
}

inline Mat4 scale_matrix(Vec3 s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}
inline Mat4 translation_matrix(Vec3 t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}
// Rotation about y with rows (c, 0, -s), (0, 1, 0), (s, 0, c).
inline Mat4 rotation_y(float a) {
  Mat4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0] = c;
  r.m[2] = -s;
  r.m[8] = s;
  r.m[10] = c;
  return r;
}
// A positive angle turns +y toward +z; rotation_z turns +x toward +y, and rotation_y turns +z
// toward +x.
inline Mat4 rotation_x(float a) {
  Mat4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[5] = c;
  r.m[6] = s;
  r.m[9] = -s;
  r.m[10] = c;
  return r;
}
inline Mat4 rotation_z(float a) {
  Mat4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}

// Takes w as 1 and never divides by it, so the matrix must be affine.
inline Vec3 transform_point(const Mat4& a, Vec3 p) {
  return {p.x * a.m[0] + p.y * a.m[4] + p.z * a.m[8] + a.m[12],
          p.x * a.m[1] + p.y * a.m[5] + p.z * a.m[9] + a.m[13],
          p.x * a.m[2] + p.y * a.m[6] + p.z * a.m[10] + a.m[14]};
}
// Leaves the translation row out. The result is not renormalised, so a scaling matrix changes its
// length.
inline Vec3 transform_direction(const Mat4& a, Vec3 d) {
  return {d.x * a.m[0] + d.y * a.m[4] + d.z * a.m[8], d.x * a.m[1] + d.y * a.m[5] + d.z * a.m[9],
          d.x * a.m[2] + d.y * a.m[6] + d.z * a.m[10]};
}

}  // namespace tidemere::asset_gen
