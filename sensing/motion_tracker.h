// Motion follow: the largest moving blob of a coarse luminance grid,
// tracked from frame to frame and reported as a motion target with a
// smoothed velocity. A change of the whole picture (light, a moved camera)
// is not motion.
#pragma once

#include <array>
#include <cstdint>

#include "sensing/interaction_event.h"

namespace tidemere {

inline constexpr int motion_grid_columns = 96;
inline constexpr int motion_grid_rows = 72;

struct MotionTracker {
  double last_activity_time = -10;                                     // last moving target; paces the camera
  std::array<uint8_t, motion_grid_columns * motion_grid_rows> grid{};  // previous luminance
  double last_frame_time = -10;
  bool has_frame = false;
  int width = 0, height = 0;
  int track_count = 0;  // 0 = not tracking
  double last_track_time = -10;
  bool has_track_time = false;
  float x = 0, y = 0;  // position, image fractions
  float start_x = 0, start_y = 0;
  float vx = 0, vy = 0;  // frame widths and heights per second
  bool moved = false;
};

// One frame of top-down BGRA rows (`pitch` bytes apart, may be negative) at
// steady-clock time t. Returns a motion event (kind 11, position mirrored
// for the screen) or the neutral event.
InteractionEvent track_motion(MotionTracker& tracker, const uint8_t* pixels, int32_t pitch, int width, int height,
                              double t);

}  // namespace tidemere
