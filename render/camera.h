// The fixed camera of the reef scenes, the day/night light and the small
// amount of matrix maths the renderer needs. Matrices are for row vectors
// (p x M), stored row by row with the translation in the last row, and the
// projections map depth to 0..1, the convention of every uniform block.
#pragma once

#include <array>

#include "life/vec3.h"

namespace tidemere {

using Mat4 = std::array<float, 16>;

float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
Vec3 normalise(Vec3 a);  // a itself when it has no length

Mat4 identity_matrix();
Mat4 operator*(const Mat4& a, const Mat4& b);  // a then b, for row vectors
Vec3 transform_point(Vec3 p, const Mat4& m);   // p x M with w = 1, no divide
// p x M with w = 1, followed by the divide by w.
Vec3 project_point(Vec3 p, const Mat4& m);

Mat4 translation(float x, float y, float z);
Mat4 scaling(float s);
Mat4 rotation_x(float angle);
Mat4 rotation_y(float angle);
Mat4 rotation_z(float angle);
// Right-handed look-at for row vectors.
Mat4 look_at(Vec3 eye, Vec3 target, Vec3 up);
// Right-handed perspective with depth 0..1; focal = 1 / tan(half fov y).
Mat4 perspective(float focal, float aspect, float near_plane, float far_plane);
// Right-handed orthographic with depth 0..1 over [-half, half] in x and y.
Mat4 orthographic(float half_extent, float near_plane, float far_plane);

// The reef camera never moves: it sits in front of the glass, slightly
// above mid-height, looking 3.66 degrees down into the tank.
inline constexpr Vec3 camera_eye{0.0f, 0.415f, 1.85f};
inline constexpr Vec3 camera_forward{0.0f, -0.0638693f, -0.9979583f};
inline constexpr Vec3 camera_right{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 camera_up{0.0f, 0.9979583f, -0.0638693f};
inline constexpr float camera_half_fov = 0.196f;
inline constexpr float camera_near = 0.035f;
inline constexpr float camera_far = 15.0f;

inline constexpr Vec3 day_light{-0.4286945f, 0.8374497f, 0.3389677f};
inline constexpr Vec3 night_light{0.3921629f, 0.8848804f, 0.2513865f};

// Everything a reef frame derives from the clock, the target and the blend.
struct FrameView {
  float aspect = 1;      // width / max(1, height)
  float clock = 0;       // simulation clock wrapped at 8192 s
  float night = 0;       // smoothstepped night factor 0..1
  Vec3 light{};          // unit light direction (towards the light)
  Mat4 camera_vp{};
  Mat4 light_vp{};
};

// The clock wraps before it becomes a float, so float precision holds for a
// program that runs for days.
float wrapped_clock(double simulation_clock);
float night_factor(int night_blend);
Vec3 light_direction(float night);
Mat4 camera_view_projection(float aspect);
Mat4 light_view_projection(Vec3 light);
FrameView frame_view(int width, int height, double simulation_clock, int night_blend);

}  // namespace tidemere
