// What lies between camera pixels and the pose network: the letterbox that
// fits a BGRA frame into the network's 192 x 192 RGB input, and the mapping
// of the network's keypoints back to fractions of the camera frame. Pure
// code: no runtime, no device.
#pragma once
#include <array>
#include <cstdint>

namespace tidemere {

constexpr int pose_input_size = 192;
constexpr int pose_keypoint_count = 17;

// Where the scaled frame sits inside the square input.
struct PoseLetterbox {
  int scaled_width = 0;
  int scaled_height = 0;
  int offset_x = 0;
  int offset_y = 0;
};

struct Keypoint {
  float x = 0;  // fraction of the camera frame's width
  float y = 0;  // fraction of its height
  float score = 0;
};

struct ArmPose {
  Keypoint shoulder;
  Keypoint wrist;
  Keypoint elbow;
};

// The geometry for a frame size (width, height at least 1).
PoseLetterbox pose_letterbox(int width, int height);

// Clears `input` (192 x 192 x 3 int32, RGB 0..255) and fills the letterbox
// area by bilinear resampling with 8-bit weights of the BGRA rows.
PoseLetterbox fill_pose_input(const uint8_t* bgra, int pitch, int width, int height, int32_t* input);

// The network's 17 x (y, x, score), in input fractions, to frame fractions.
std::array<Keypoint, pose_keypoint_count> keypoints_to_frame(const float* output, const PoseLetterbox& box);

// Shoulder, elbow and wrist of the left (5, 7, 9) and right (6, 8, 10) arm.
std::array<ArmPose, 2> arm_poses(const std::array<Keypoint, pose_keypoint_count>& keypoints);

}  // namespace tidemere
