#include "life/clock_placement.h"

#include <gtest/gtest.h>

namespace tidemere {
namespace {

TEST(ClockPlacement, RectangleKeepsItsPlaceOnWideAndScalesOnNarrowFrames) {
  struct Case {
    int scene;
    float aspect;
    float left, top, width, height;
  };
  const float a169 = 16.0f / 9.0f;
  // Face 384 x 192: height = aspect x width / 2.
  const Case cases[] = {
      {0, a169, 0.61f - 0.077f, 0.94f - a169 * 0.154f / 2, 0.154f, a169 * 0.154f / 2},
      // Twice as wide as 16:9: half the width fraction, same pixel size, centred.
      {0, 2 * a169, (0.61f - 0.5f) * 0.5f + 0.5f - 0.0385f, 0.94f - 2 * a169 * 0.077f / 2, 0.077f,
       2 * a169 * 0.077f / 2},
      // 4:3 is narrower: the fraction stays, the clock gets smaller in pixels.
      {9, 4.0f / 3.0f, 0.79f - 0.07f, 0.93f - (4.0f / 3.0f) * 0.14f / 2, 0.14f, (4.0f / 3.0f) * 0.14f / 2},
      {40, a169, 0.936f - 0.072f, 1.013f - a169 * 0.144f / 2, 0.144f, a169 * 0.144f / 2},  // clamped to 11
  };
  for (const Case& c : cases) {
    const ClockRect r = clock_rect_for(c.scene, c.aspect, 384, 192);
    EXPECT_NEAR(r.left, c.left, 1e-5f) << c.scene << " " << c.aspect;
    EXPECT_NEAR(r.top, c.top, 1e-5f) << c.scene << " " << c.aspect;
    EXPECT_NEAR(r.width, c.width, 1e-5f) << c.scene << " " << c.aspect;
    EXPECT_NEAR(r.height, c.height, 1e-5f) << c.scene << " " << c.aspect;
  }
}

}  // namespace
}  // namespace tidemere
