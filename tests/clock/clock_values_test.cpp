// The values the clock furnishing hands its shaders: the bubble path, the
// contact shadow and the face's material, for reef and habitat scenes.
#include <gtest/gtest.h>

#include "clock/clock_renderer.h"

namespace tidemere {
namespace {

// Compares component by component within 0.0001, so a failure names the exact element. The scene
// serves only as a label in the message.
void expect_near4(const std::array<float, 4>& got, const std::array<float, 4>& want, const char* what, int scene) {
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << "[" << i << "] scene " << scene;
}

TEST(ClockValues, BubblePathFollowsTheClockTheColumnAndTheEpoch) {
  struct Case {
    int scene, width, height;
    float time;
    ClockRect rect;
    std::array<float, 4> lift, lens, flow;
  };
  // m = 0.34 x clock width in pixels; the column is the scene's table value
  // pulled toward the middle on frames wider than 16:9.
  const float m0 = 0.34f * 1280 * 0.154f;
  const float m6 = 0.34f * 1680 * 0.1f;
  // The frame is 2.33 wide to 1 high, so the offset of 0.14 from the middle shrinks by 0.762 and
  // the column lands at about 0.607.
  const float u6 = (16.0f / 9.0f) / (1680.0f / 720.0f) * (0.64f - 0.5f) + 0.5f;
  // The lift starts at the clock's bottom centre: 0.533 + 0.154 / 2 = 0.61 across and 0.62 + 0.32
  // = 0.94 down. Flow begins with the phase in a 12 second period. Times 20 and 800 both leave 8
  // seconds, but 800 lies 66 periods in and still expects 2 x 0.71, so the epoch count has to
  // wrap.
  const Case cases[] = {
      {0, 1280, 720, 20.0f, {0.533f, 0.62f, 0.154f, 0.32f},
       {0.61f, 0.94f, 0.158f, 0.9718f}, {m0 / 1280, m0 / 720, 0, 0}, {8.0f / 12, 0.71f, 0.53f - 0.61f, 0.969f - 0.9718f}},
      {6, 1680, 720, 800.0f, {0.7f, 0.6f, 0.1f, 0.3f},
       {0.75f, 0.9f, 0.024f, 0.4968f}, {m6 / 1680, m6 / 720, 0, 0}, {8.0f / 12, 2 * 0.71f, u6 - 0.75f, 0.47409087f - 0.4968f}},
  };
  for (const Case& c : cases) {
    const BubblePath p = bubble_path(c.rect, {c.width, c.height, c.scene, 0, c.time, 2});
    expect_near4(p.lift, c.lift, "lift", c.scene);
    expect_near4(p.lens, c.lens, "lens", c.scene);
    expect_near4(p.flow, c.flow, "flow", c.scene);
  }
  // A string that would leave the frame is held inside it.
  EXPECT_NEAR(bubble_column_x(11, 1280, 720, 300), 1 - 1.98f * 300 / 1280, 1e-5f);
  EXPECT_NEAR(bubble_column_x(4, 1280, 720, 300), 1.98f * 300 / 1280, 1e-5f);
  // With a lens of 60 the margin is only 0.093, so the scene's own column of 0.39 stands
  // unchanged.
  EXPECT_NEAR(bubble_column_x(4, 1280, 720, 60), 0.39f, 1e-5f);
  expect_near4(air_material(1).sky, {0.75f, 0.85f, 0.955f, 0}, "sky", 0);
}

TEST(ClockValues, FaceAndShadowMaterialsPerScene) {
  struct Case {
    int scene;
    size_t face;
    float depth;
    std::array<float, 4> ink;
    float accent;
  };
  // Scenes 0 and 5 share face 0, the nearer-to-1 depth and a zero accent; the other three each
  // have their own face, ink and accent.
  const Case cases[] = {
      {0, 0, 0.971f, {1.0f, 210 / 255.0f, 148 / 255.0f, 1}, 0},
      {5, 0, 0.971f, {1.0f, 210 / 255.0f, 148 / 255.0f, 1}, 0},
      {6, 1, 0.496f, {1.0f, 191 / 255.0f, 129 / 255.0f, 1}, 0.24f},
      {8, 3, 0.496f, {197 / 255.0f, 219 / 255.0f, 237 / 255.0f, 1}, 0.23f},
      {11, 6, 0.496f, {167 / 255.0f, 202 / 255.0f, 1.0f, 1}, 0.21f},
  };
  // Made by hand, without a GPU view, since the material only needs the numbers.
  ClockFace face;
  face.width = 384;
  face.height = 448;
  face.dial = {0.5f, 0.45f, 0.3f, 0.26f};
  face.carving = {0.1f, 0.9f, 0.8f, 0.06f};
  const ClockRect rect{0.5f, 0.6f, 0.15f, 0.3f};
  for (const Case& c : cases) {
    EXPECT_EQ(clock_face_index(c.scene), c.face);
    EXPECT_FLOAT_EQ(clock_depth(c.scene), c.depth);
    const ClockFrame frame{1280, 720, c.scene, 0.5f, 33.0f, 4};
    const FurnishingMaterial m = clock_face_material(face, c.face, rect, frame, fixed_clock_time(608));
    expect_near4(m.ink, c.ink, "ink", c.scene);
    expect_near4(m.uv_rect, {0, 0, 1, 1}, "uv", c.scene);
    // The shape carries the clock's size in pixels, here 192 by 216, not its fraction of the
    // frame.
    expect_near4(m.shape, {clock_face_shape, 1280 * 0.15f, 720 * 0.3f, 0}, "shape", c.scene);
    expect_near4(m.dial, face.dial, "dial", c.scene);
    expect_near4(m.carving, face.carving, "carving", c.scene);
    expect_near4(m.movement, {fixed_clock_time(608).hour_angle, fixed_clock_time(608).minute_angle, 0.5f, 33.0f},
                 "movement", c.scene);
    expect_near4(m.cell, {4, float(c.face), c.accent, 0}, "cell", c.scene);
  }
  // The shadow reaches past the clock on both sides, from 0.488 to 0.6605 against 0.5 to 0.65, and
  // runs from 0.858 to 0.921, so it straddles the clock's bottom edge at 0.9.
  const QuadRect shadow = contact_shadow_rect(rect);
  EXPECT_NEAR(shadow.x, 0.5f - 0.08f * 0.15f, 1e-6f);
  EXPECT_NEAR(shadow.y, 0.6f + 0.3f - 0.14f * 0.3f, 1e-6f);
  EXPECT_NEAR(shadow.width, 1.15f * 0.15f, 1e-6f);
  EXPECT_NEAR(shadow.height, 0.21f * 0.3f, 1e-6f);
  expect_near4(contact_shadow_material(1).ink, {39 / 255.0f, 52 / 255.0f, 64 / 255.0f, 0.25f}, "shadow", 0);
  EXPECT_EQ(contact_shadow_material(0).shape[0], contact_shadow_shape);
}

}  // namespace
}  // namespace tidemere
