// Gesture mode's view of the pose keypoints: who is there (a person, a
// raised hand), arm swipes and fast waves of the wrists, the pose filter
// that holds pose events back while gestures are recognised, and the hand
// anchor that places gesture events. Pure code over keypoints and times.
#pragma once
#include <array>

#include "sensing/interaction_event.h"
#include "sensing/pose_input.h"

namespace tidemere {

struct SwipeSample {
  float x = 0, y = 0, score = 0;
  double time = -10;
};

struct SwipeDetector {
  std::array<SwipeSample, 8> history{};  // oldest first
  int count = 0;
  double last_swipe_time = -10;
  int last_direction = 0;  // -1, 0, +1
  float confidence = 0;    // of the last swipe found
};

// Appends the sample and looks for a swipe of at least `threshold` frame
// widths; returns +1 (right), -1 (left) or 0.
int detect_swipe(SwipeDetector& detector, const SwipeSample& sample, float threshold);
void clear_swipe_history(SwipeDetector& detector);

struct ArmTrack {
  float wx = 0, wy = 0, sx = 0, sy = 0;  // previous mirrored wrist and shoulder
  double previous_time = -10;            // -10: empty
  double last_moving_time = -10;
  int fast_count = 0;
  SwipeDetector swipe;
};

struct PoseTracker {
  int presence = 0;  // 0 nobody, 1 person, 2 a wrist is tracked
  std::array<ArmTrack, 2> arms{};
  double last_hand_time = -10;
  double last_swipe_time = -10;
  double last_seen_time = -10;
  double last_person_time = -10;
  float last_person_x = 0, last_person_y = 0;
};

// One frame of the tracker at time t; aspect = frame height / width. Returns
// at most one event (swipe, fast wave, person or hand), kind 0 for none.
InteractionEvent track_pose(PoseTracker& tracker, const std::array<ArmPose, 2>& arms, double t, float aspect);

// The pose filter: a fast wave only records its time; person and hand pass
// when the last gesture emission is more than 0.85 s old.
InteractionEvent filter_pose_event(const InteractionEvent& event, double t, double last_emit_time,
                                   double& last_fast_wave_time);

struct HandAnchor {
  float x = 0.5f, y = 0.5f;  // mirrored frame fractions
};

// The raised wrist that gesture events are placed at, else the shoulders'
// mid-point; the centre when neither is seen well enough.
HandAnchor hand_anchor(const std::array<ArmPose, 2>& arms);

}  // namespace tidemere
