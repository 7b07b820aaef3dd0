#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sensing/gesture_clip.h"

namespace tidemere {
namespace {

constexpr int W = 320, H = 240;

// A grey frame with a bright vertical bar at column x0 (width 24).
std::vector<uint8_t> bar_frame(int x0, uint8_t background = 60) {
  std::vector<uint8_t> f(size_t(W) * H * 4, background);
  for (int y = 0; y < H; ++y)
    for (int x = std::max(0, x0); x < std::min(W, x0 + 24); ++x)
      for (int c = 0; c < 3; ++c) f[(size_t(y) * W + x) * 4 + c] = 230;
  return f;
}

TEST(GestureClip, RunsOnlyOnAFullMovingClipAndEmptiesOnAPause) {
  ClipState clip;
  const ClipAnchor anchor{0.5f, 0.6f, 0.9f};
  std::vector<bool> runs;
  for (int k = 0; k < 12; ++k) {
    const auto f = bar_frame(40 + 15 * k);
    runs.push_back(update_clip(clip, f.data(), W * 4, W, H, k / 12.0, anchor, 0.3f));
  }
  // The first seven frames fill the ring; the eighth runs; then every 0.22 s.
  for (int k = 0; k < 7; ++k) EXPECT_FALSE(runs[k]) << k;
  EXPECT_TRUE(runs[7]);
  EXPECT_EQ(std::count(runs.begin(), runs.end(), true), 2);
  // A pause of more than 0.35 s empties it: eight new frames are needed.
  int first_run = -1;
  for (int k = 0; k < 10 && first_run < 0; ++k) {
    const auto f = bar_frame(40 + 15 * k);
    if (update_clip(clip, f.data(), W * 4, W, H, 2.0 + k / 12.0, anchor, 0.3f)) first_run = k;
  }
  EXPECT_EQ(first_run, 7);
}

TEST(GestureClip, AStillPictureNeverRuns) {
  ClipState clip;
  const auto f = bar_frame(100);
  for (int k = 0; k < 30; ++k) EXPECT_FALSE(update_clip(clip, f.data(), W * 4, W, H, k / 12.0, {0.5f, 0.6f, 0.9f}, 0.3f));
}

TEST(GestureClip, TheCropFollowsTheShoulders) {
  ClipState clip;
  const auto f = bar_frame(100);
  update_clip(clip, f.data(), W * 4, W, H, 0, {0.3f, 0.5f, 0.9f}, 0.2f);
  EXPECT_FLOAT_EQ(clip.crop_size, 0.56f);  // 2.8 x 0.2, taken at once the first time
  EXPECT_FLOAT_EQ(clip.crop_x, 0.3f);
  update_clip(clip, f.data(), W * 4, W, H, 0.1, {0.7f, 0.5f, 0.9f}, 0.2f);
  EXPECT_NEAR(clip.crop_x, 0.3f + 0.4f * 0.065f, 1e-6);
  // Shoulders out of view: the crop keeps its size and centre.
  const float x = clip.crop_x, s = clip.crop_size;
  update_clip(clip, f.data(), W * 4, W, H, 0.2, {0.9f, 0.5f, 0.1f}, 0.2f);
  EXPECT_EQ(clip.crop_x, x);
  EXPECT_EQ(clip.crop_size, s);
}

TEST(GestureClip, TensorOrderAndNormalisation) {
  ClipState clip;
  for (int k = 0; k < 8; ++k) {
    const auto f = bar_frame(-100, static_cast<uint8_t>(10 * k));  // no bar: uniform grey 10 k
    update_clip(clip, f.data(), W * 4, W, H, k / 12.0, {0.5f, 0.5f, 0.9f}, 0.3f);
  }
  std::vector<float> t(3 * 8 * clip_plane);
  clip_tensor(clip, false, t.data());
  EXPECT_NEAR(t[0], (0 - 123.675f) / 58.395f, 1e-5);                  // R, oldest frame
  EXPECT_NEAR(t[7 * clip_plane], (70 - 123.675f) / 58.395f, 1e-5);    // R, newest
  EXPECT_NEAR(t[(2 * 8 + 7) * clip_plane], (70 - 103.53f) / 57.375f, 1e-5);  // B, newest
  clip_tensor(clip, true, t.data());
  EXPECT_NEAR(t[0], (70 - 123.675f) / 58.395f, 1e-5);  // reversed: newest first
}

TEST(FarewellDetector, ABarSweptBackAndForthIsAFarewellAndALightChangeIsNot) {
  FarewellDetector d;
  bool found = false;
  for (int k = 0; k < 24; ++k) {
    const int phase = k % 8;  // four frames right, four frames left
    const int x = phase < 4 ? 80 + 30 * phase : 80 + 30 * (8 - phase);
    const auto f = bar_frame(x);
    found |= update_farewell(d, f.data(), W * 4, W, H, k / 12.0);
  }
  EXPECT_TRUE(found);

  FarewellDetector light;
  for (int k = 0; k < 24; ++k) {
    const auto f = bar_frame(-100, static_cast<uint8_t>(k % 2 ? 200 : 40));
    EXPECT_FALSE(update_farewell(light, f.data(), W * 4, W, H, k / 12.0));
  }
}

TEST(FarewellDetector, MotionDirectionOfAShiftedPattern) {
  std::vector<uint8_t> a(64 * 64), b(64 * 64);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) {
      a[r * 64 + c] = (c >= 20 && c < 26) ? 200 : 30;
      b[r * 64 + c] = (c >= 22 && c < 28) ? 200 : 30;  // a bar moved two columns right
    }
  const GridMotion m = grid_motion(a.data(), b.data());
  EXPECT_GT(m.h, 0.15f);
  EXPECT_LT(std::abs(m.v), 0.05f);
  const GridMotion back = grid_motion(b.data(), a.data());
  EXPECT_LT(back.h, -0.15f);
}

}  // namespace
}  // namespace tidemere
