// The fixed reef camera, the day/night light and the matrix conventions
// (row vectors, right-handed, depth 0..1).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/camera.h"

namespace tidemere {
namespace {

// Slack for single-precision results. Most values compared here lie near 0 or 1, where a float
// step is about 1e-7, so 1e-5 allows for a chain of matrix products.
constexpr float tolerance = 1e-5f;

void expect_near(Vec3 a, Vec3 b, float eps = tolerance) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(RenderCamera, NightFactorIsSmoothstepOfTheBlend) {
  // With t = blend / 960 the expected value is t * t * (3 - 2t). A blend of 240 gives t = 0.25 and
  // 0.0625 * 2.5 = 0.15625; 720 is its mirror image, 1 - 0.15625.
  struct Case {
    int blend;
    float night;
  };
  const Case cases[] = {{0, 0.0f}, {480, 0.5f}, {960, 1.0f}, {240, 0.15625f}, {720, 0.84375f}};
  for (const Case& c : cases) EXPECT_NEAR(night_factor(c.blend), c.night, 1e-6f) << c.blend;
}

TEST(RenderCamera, LightMovesFromDayToNightDirection) {
  expect_near(light_direction(0), normalise(day_light));
  expect_near(light_direction(1), normalise(night_light));
  const Vec3 half = light_direction(0.5f);
  EXPECT_NEAR(length(half), 1.0f, tolerance);
  // Normalising removes the scale, so the sum of the two constants points the same way as their
  // midpoint.
  expect_near(half, normalise(day_light + night_light));
}

TEST(RenderCamera, ClockWrapsBeforeBecomingAFloat) {
  EXPECT_FLOAT_EQ(wrapped_clock(12.25), 12.25f);
  EXPECT_FLOAT_EQ(wrapped_clock(8192.0 + 1.5), 1.5f);
  // The wrap has to happen in double: near 8192000 neighbouring floats are 0.5 apart, so
  // converting first would lose the 0.125.
  EXPECT_FLOAT_EQ(wrapped_clock(8192.0 * 1000 + 0.125), 0.125f);
}

TEST(RenderCamera, BasisIsOrthonormalAndMatchesTheLookAt) {
  EXPECT_NEAR(length(camera_forward), 1.0f, 1e-6f);
  expect_near(camera_right, normalise(cross(camera_forward, {0, 1, 0})));
  expect_near(camera_up, cross(camera_right, camera_forward));
  // The view's rows hold the camera basis: a point ahead lies on -z.
  const Mat4 view = look_at(camera_eye, camera_eye + camera_forward, {0, 1, 0});
  expect_near(transform_point(camera_eye + camera_forward * 2.0f, view), {0, 0, -2});
  expect_near(transform_point(camera_eye + camera_up, view), {0, 1, 0});
  expect_near(transform_point(camera_eye + camera_right, view), {1, 0, 0});
}

TEST(RenderCamera, ProjectionMapsNearAndFarToZeroAndOne) {
  const float aspect = 16.0f / 9.0f;
  const Mat4 vp = camera_view_projection(aspect);
  struct Case {
    float distance;
    float depth;
  };
  // Points on the view axis project to x = y = 0 at any distance, which leaves depth as the value
  // that varies.
  const Case cases[] = {{camera_near, 0.0f}, {camera_far, 1.0f}};
  for (const Case& c : cases) {
    const Vec3 p = project_point(camera_eye + camera_forward * c.distance, vp);
    EXPECT_NEAR(p.x, 0, tolerance);
    EXPECT_NEAR(p.y, 0, tolerance);
    EXPECT_NEAR(p.z, c.depth, 1e-4f) << c.distance;
  }
  // The top edge of the view is 0.196 rad above the axis; the side edge
  // 0.196 rad scaled by the aspect.
  const float d = 2.0f;
  const float half_height = d * std::tan(camera_half_fov);
  const Vec3 top = project_point(camera_eye + camera_forward * d + camera_up * half_height, vp);
  EXPECT_NEAR(top.y, 1.0f, tolerance);
  const Vec3 side = project_point(camera_eye + camera_forward * d + camera_right * (half_height * aspect), vp);
  EXPECT_NEAR(side.x, 1.0f, tolerance);
}

TEST(RenderCamera, ShadowCameraLooksAtTheTankCentreFromTheLight) {
  const Vec3 light = light_direction(0);
  const Mat4 vp = light_view_projection(light);
  const Vec3 centre{0, 0.22f, -0.1f};
  const Vec3 c = project_point(centre, vp);
  EXPECT_NEAR(c.x, 0, tolerance);
  EXPECT_NEAR(c.y, 0, tolerance);
  // The tank centre sits 1.45 from the light camera, between planes at 0.01 and 3.2, so its depth
  // is 1.44 / 3.19, about 0.451.
  EXPECT_NEAR(c.z, (1.45f - 0.01f) / (3.2f - 0.01f), tolerance);
  // Orthographic: moving along the light changes only the depth; the half
  // extent 0.93 reaches the edge.
  const Vec3 nearer = project_point(centre + light * 0.5f, vp);
  EXPECT_NEAR(nearer.x, 0, tolerance);
  EXPECT_LT(nearer.z, c.z);
  // This axis is perpendicular to the light, so the step stays in the plane of the map. Its sign
  // depends on the order of the cross product, hence the absolute value below.
  const Vec3 side = normalise(cross({0, 1, 0}, light));
  EXPECT_NEAR(std::abs(project_point(centre + side * 0.93f, vp).x), 1.0f, tolerance);
}

TEST(RenderCamera, FrameViewGuardsAZeroHeight) {
  EXPECT_FLOAT_EQ(frame_view(1280, 720, 0, 0).aspect, 1280.0f / 720.0f);
  // A height of 0 counts as 1, giving 640 / 1 instead of a division by zero.
  EXPECT_FLOAT_EQ(frame_view(640, 0, 0, 0).aspect, 640.0f);
}

TEST(RenderCamera, RotationsFollowTheRowVectorConvention) {
  const float q = std::numbers::pi_v<float> / 2;
  struct Case {
    Mat4 m;
    Vec3 in;
    Vec3 out;
  };
  // Row vectors apply the left matrix first: (1, 1, 1) is scaled to (2, 2, 2) and then moved to
  // (3, 2, 2). The other order would give (4, 2, 2).
  const Case cases[] = {
      {rotation_x(q), {0, 1, 0}, {0, 0, 1}},
      {rotation_z(q), {1, 0, 0}, {0, 1, 0}},
      {rotation_y(q), {1, 0, 0}, {0, 0, -1}},
      {translation(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
      {scaling(2) * translation(1, 0, 0), {1, 1, 1}, {3, 2, 2}},
  };
  for (const Case& c : cases) expect_near(transform_point(c.in, c.m), c.out);
}

}  // namespace
}  // namespace tidemere
