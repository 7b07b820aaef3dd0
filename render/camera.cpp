/*
 * Derives a frame's camera and light matrices from the target size, clock and night blend, using
 * small vector and matrix helpers. frame_view runs a chain whose order matters: the blend gives
 * the night factor, that gives the light direction, and that gives the light's matrix. Results
 * depend only on the arguments and the header's constants.
 */
#include "render/camera.h"

#include <algorithm>
#include <cmath>

namespace tidemere {

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalise(Vec3 a) {
  const float l = length(a);
  return l > 0 ? a * (1.0f / l) : a;
}

Mat4 identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  }
  return r;
}

Vec3 transform_point(Vec3 p, const Mat4& m) {
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

Vec3 project_point(Vec3 p, const Mat4& m) {
  const Vec3 q = transform_point(p, m);
  // With a perspective matrix w is the distance ahead of the eye, so the point must not lie in the
  // eye's own plane.
  const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
  return q * (1.0f / w);
}

Mat4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

Mat4 scaling(float s) { return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}; }

Mat4 rotation_x(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +x towards -z: (1, 0, 0) becomes (cos a, 0, -sin a).
Mat4 rotation_y(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

Mat4 rotation_z(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up) {
  // z points from the target back to the eye, so the view looks down -z. up must not be parallel
  // to it, or the cross product vanishes and x and y become zero.
  const Vec3 z = normalise(eye - target);
  const Vec3 x = normalise(cross(up, z));
  const Vec3 y = cross(z, x);
  return {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
}

Mat4 perspective(float focal, float aspect, float n, float f) {
  // A point at view z = -n gets depth (-n * q + n * q) / n = 0, and one at -f gets q * (n - f) / f
  // = 1.
  const float q = f / (n - f);
  return {focal / aspect, 0, 0, 0, 0, focal, 0, 0, 0, 0, q, -1, 0, 0, n * q, 0};
}

Mat4 orthographic(float half, float n, float f) {
  const float q = 1.0f / (n - f);
  return {1 / half, 0, 0, 0, 0, 1 / half, 0, 0, 0, 0, q, 0, 0, 0, n * q, 1};
}

float wrapped_clock(double simulation_clock) {
  return static_cast<float>(std::fmod(simulation_clock, 8192.0));
}

float night_factor(int night_blend) {
  // Blends outside 0..960 are held at the ends. A blend of 240 gives s = 0.25 and a factor of
  // 0.0625 * 2.5 = 0.156.
  const float s = std::clamp(static_cast<float>(night_blend) / 960.0f, 0.0f, 1.0f);
  return s * s * (3 - 2 * s);
}

Vec3 light_direction(float night) {
  const Vec3 mixed = day_light * (1 - night) + night_light * night;
  // Keeps the result a unit vector if the mix cancels out; the two constants lie less than 90
  // degrees apart, so a night of 0..1 does not reach this.
  if (length(mixed) <= 1e-6f) return {1, 0, 0};
  return normalise(mixed);
}

Mat4 camera_view_projection(float aspect) {
  const Mat4 view = look_at(camera_eye, camera_eye + camera_forward, {0, 1, 0});
  const float focal = 1.0f / std::tan(camera_half_fov);
  return view * perspective(focal, aspect, camera_near, camera_far);
}

Mat4 light_view_projection(Vec3 light) {
  const Vec3 centre{0.0f, 0.22f, -0.1f};
  // The light's eye stands 1.45 from the centre, given a unit light, so the centre lands at depth
  // (1.45 - 0.01) / 3.19, about 0.45.
  const Mat4 view = look_at(light * 1.45f + centre, centre, {0, 1, 0});
  return view * orthographic(0.93f, 0.01f, 3.2f);
}

FrameView frame_view(int width, int height, double simulation_clock, int night_blend) {
  FrameView v;
  v.aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  v.clock = wrapped_clock(simulation_clock);
  v.night = night_factor(night_blend);
  v.light = light_direction(v.night);
  v.camera_vp = camera_view_projection(v.aspect);
  v.light_vp = light_view_projection(v.light);
  return v;
}

}  // namespace tidemere
