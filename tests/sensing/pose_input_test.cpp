#include <gtest/gtest.h>

#include <vector>

#include "sensing/pose_input.h"

namespace tidemere {
namespace {

std::vector<uint8_t> solid_frame(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  for (size_t k = 0; k < frame.size(); k += 4) {
    frame[k] = b;
    frame[k + 1] = g;
    frame[k + 2] = r;
    frame[k + 3] = 255;
  }
  return frame;
}

TEST(PoseInput, LetterboxGeometry) {
  const struct {
    int width, height;
    PoseLetterbox box;
  } cases[] = {
      {640, 480, {192, 144, 0, 24}},  // landscape: 24 black rows above and below
      {480, 640, {144, 192, 24, 0}},  // portrait: padded left and right
      {192, 192, {192, 192, 0, 0}},
      {1920, 1080, {192, 108, 0, 42}},
      {4000, 3, {192, 1, 0, 95}},  // a sliver keeps one row
      {1, 1, {192, 192, 0, 0}},
  };
  for (const auto& c : cases) {
    const PoseLetterbox got = pose_letterbox(c.width, c.height);
    EXPECT_EQ(got.scaled_width, c.box.scaled_width) << c.width << "x" << c.height;
    EXPECT_EQ(got.scaled_height, c.box.scaled_height) << c.width << "x" << c.height;
    EXPECT_EQ(got.offset_x, c.box.offset_x) << c.width << "x" << c.height;
    EXPECT_EQ(got.offset_y, c.box.offset_y) << c.width << "x" << c.height;
  }
}

TEST(PoseInput, FillsTheBoxInRgbOrderAndLeavesTheBarsBlack) {
  const auto frame = solid_frame(640, 480, 10, 20, 30);
  std::vector<int32_t> input(192 * 192 * 3, -1);
  fill_pose_input(frame.data(), 640 * 4, 640, 480, input.data());
  auto at = [&](int x, int y, int c) { return input[(y * 192 + x) * 3 + c]; };
  for (int y : {0, 23, 168, 191}) EXPECT_EQ(at(100, y, 0), 0) << y;
  for (int y : {24, 100, 167}) {
    EXPECT_EQ(at(0, y, 0), 30);
    EXPECT_EQ(at(191, y, 1), 20);
    EXPECT_EQ(at(96, y, 2), 10);
  }
}

TEST(PoseInput, ResamplesWithEightBitBilinearWeights) {
  // Two columns, dark then bright, stretched across 192 columns: the middle
  // of the input blends them; the ends keep the pure values.
  std::vector<uint8_t> frame = {0, 0, 0, 255, 200, 200, 200, 255, 0, 0, 0, 255, 200, 200, 200, 255};
  std::vector<int32_t> input(192 * 192 * 3);
  fill_pose_input(frame.data(), 8, 2, 2, input.data());
  EXPECT_EQ(input[0], 0);
  EXPECT_EQ(input[191 * 3], 200);
  // Column 96: x = 96.5 * 2 / 192 - 0.5 = 0.5052, weight trunc(0.5052 * 256) = 129.
  EXPECT_EQ(input[96 * 3], (200 * 129 * 256 + 32768) >> 16);
  for (int j = 1; j < 192; ++j) EXPECT_GE(input[j * 3], input[(j - 1) * 3]);
}

TEST(PoseInput, KeypointsReturnToFrameFractions) {
  const PoseLetterbox box = pose_letterbox(640, 480);  // 192 x 144 at (0, 24)
  std::vector<float> output(51, 0.0f);
  // Keypoint 5 at the centre of the input; keypoint 6 on the top bar.
  output[5 * 3 + 0] = 0.5f;
  output[5 * 3 + 1] = 0.5f;
  output[5 * 3 + 2] = 0.9f;
  output[6 * 3 + 0] = 0.0f;
  output[6 * 3 + 1] = 0.25f;
  output[6 * 3 + 2] = 0.4f;
  const auto points = keypoints_to_frame(output.data(), box);
  EXPECT_FLOAT_EQ(points[5].x, 0.5f);
  EXPECT_FLOAT_EQ(points[5].y, 0.5f);
  EXPECT_FLOAT_EQ(points[5].score, 0.9f);
  EXPECT_FLOAT_EQ(points[6].x, 0.25f);
  EXPECT_FLOAT_EQ(points[6].y, -24.0f / 144.0f);  // outside the frame: left to the recognisers
  const auto arms = arm_poses(points);
  EXPECT_FLOAT_EQ(arms[0].shoulder.score, 0.9f);
  EXPECT_FLOAT_EQ(arms[1].shoulder.score, 0.4f);
}

}  // namespace
}  // namespace tidemere
