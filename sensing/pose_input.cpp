/*
 * Carries a camera frame into the pose network and its answer back out. pose_letterbox sets the
 * scaled size and offsets; fill_pose_input resamples the BGRA rows into that area through one
 * table of taps per axis. The same box must then go to keypoints_to_frame, which undoes the
 * scaling and offset, and arm_poses groups the result by arm. Nothing is kept between calls.
 */
#include "sensing/pose_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tidemere {
namespace {

// One axis of the resampling: the two source indices and the 8-bit weight
// of the second, for every output index.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;  // 0..255, the share of `second` in 256ths
};

std::vector<Tap> resampling_taps(int source, int target) {
  std::vector<Tap> taps(target);
  for (int j = 0; j < target; ++j) {
    // Output pixel centres map to source pixel centres, clamped to the edge pixels. With source 4
    // and target 2, j = 0 gives 0.5 * 4 / 2 - 0.5 = 0.5, so first = 0, second = 1 and weight =
    // 128.
    const double x = std::clamp((j + 0.5) * source / target - 0.5, 0.0, double(source - 1));
    Tap& t = taps[j];
    t.first = static_cast<int>(x);
    t.second = std::min(t.first + 1, source - 1);
    t.weight = static_cast<int>((x - t.first) * 256.0);
  }
  return taps;
}

}  // namespace

PoseLetterbox pose_letterbox(int width, int height) {
  const double k = double(pose_input_size) / std::max(width, height);
  PoseLetterbox box;
  // A very thin frame could round to 0 here; at least 1 keeps the division in keypoints_to_frame
  // defined.
  box.scaled_width = std::max(1, static_cast<int>(std::lround(width * k)));
  box.scaled_height = std::max(1, static_cast<int>(std::lround(height * k)));
  // 1280 x 720 gives k = 0.15, a scaled area of 192 x 108 and offsets 0 and 42.
  box.offset_x = (pose_input_size - box.scaled_width) / 2;
  box.offset_y = (pose_input_size - box.scaled_height) / 2;
  return box;
}

PoseLetterbox fill_pose_input(const uint8_t* bgra, int pitch, int width, int height, int32_t* input) {
  const PoseLetterbox box = pose_letterbox(width, height);
  std::fill(input, input + pose_input_size * pose_input_size * 3, 0);
  const auto columns = resampling_taps(width, box.scaled_width);
  const auto rows = resampling_taps(height, box.scaled_height);
  for (int i = 0; i < box.scaled_height; ++i) {
    const Tap& r = rows[i];
    const uint8_t* top = bgra + static_cast<size_t>(r.first) * pitch;
    const uint8_t* bottom = bgra + static_cast<size_t>(r.second) * pitch;
    int32_t* out = input + ((box.offset_y + i) * pose_input_size + box.offset_x) * 3;
    for (int j = 0; j < box.scaled_width; ++j) {
      const Tap& c = columns[j];
      const int fx = c.weight, fy = r.weight;
      for (int channel = 0; channel < 3; ++channel) {
        const int byte = 2 - channel;  // R, G, B from B, G, R, A
        const int p00 = top[c.first * 4 + byte], p01 = top[c.second * 4 + byte];
        const int p10 = bottom[c.first * 4 + byte], p11 = bottom[c.second * 4 + byte];
        // The four weights add up to 65536, so adding 32768 before the shift rounds to nearest and
        // the value stays within 0..255.
        const int value = (((p00 * (256 - fx) + p01 * fx) * (256 - fy) + (p10 * (256 - fx) + p11 * fx) * fy) + 32768) >> 16;
        out[j * 3 + channel] = value;
      }
    }
  }
  return box;
}

std::array<Keypoint, pose_keypoint_count> keypoints_to_frame(const float* output, const PoseLetterbox& box) {
  std::array<Keypoint, pose_keypoint_count> points;
  for (int k = 0; k < pose_keypoint_count; ++k) {
    const float y = output[k * 3], x = output[k * 3 + 1];
    // A point the network places in the padding comes out below 0 or above 1; it is not clamped
    // here.
    points[k].x = (x * pose_input_size - box.offset_x) / box.scaled_width;
    points[k].y = (y * pose_input_size - box.offset_y) / box.scaled_height;
    points[k].score = output[k * 3 + 2];
  }
  return points;
}

std::array<ArmPose, 2> arm_poses(const std::array<Keypoint, pose_keypoint_count>& k) {
  // ArmPose is declared shoulder, wrist, elbow, so the wrist index comes before the elbow index.
  return {ArmPose{k[5], k[9], k[7]}, ArmPose{k[6], k[10], k[8]}};
}

}  // namespace tidemere
