// The eight-frame clip the hand-gesture network sees: a crop that follows
// the viewer's shoulders, resampled to 224 x 224 into a ring of frames, a
// motion gate that decides when the network is worth running, and the
// normalised clip tensor in either time order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sensing/farewell_detector.h"
#include "sensing/gesture_decision.h"

namespace tidemere {

constexpr int clip_frames = 8;
constexpr int clip_size = 224;
constexpr size_t clip_plane = size_t(clip_size) * clip_size;

struct ClipAnchor {
  float x = 0.5f, y = 0.5f, score = 0;  // frame fractions (not mirrored)
};

struct ClipState {
  std::vector<uint8_t> ring = std::vector<uint8_t>(clip_frames * 3 * clip_plane);  // frame, plane R G B, rows
  int ring_index = 0;  // slot written next (= oldest)
  int ring_count = 0;
  float crop_size = 1, crop_x = 0.5f, crop_y = 0.5f;
  bool crop_initialised = false;
  double last_frame_time = -10;
  int frame_width = 0, frame_height = 0;
  double last_motion_time = -10;
  double last_run_time = -10;
  FarewellDetector farewell;
  GestureDecision decision;
};

// Adds the frame to the clip; true when the gesture network should run now.
bool update_clip(ClipState& clip, const uint8_t* bgra, int pitch, int width, int height, double t,
                 const ClipAnchor& anchor, float shoulder_distance);

// The clip as the network's input [1, 3, 8, 224, 224], oldest frame first,
// or newest first when reversed.
void clip_tensor(const ClipState& clip, bool reversed, float* tensor);

}  // namespace tidemere
