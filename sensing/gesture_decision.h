// From the hand-gesture network's 27 class scores to at most one gesture
// event per run: a class must win two runs in a row, the same gesture is
// not repeated until the network has been quiet, a wave needs a fast
// vertical wrist motion, a reversed clip tells push from beckon, and three
// alternating swipes (or the whole-frame wave detector) make a farewell.
#pragma once
#include <array>

#include "sensing/interaction_event.h"
#include "sensing/pose_tracker.h"

namespace tidemere {

constexpr int gesture_class_count = 27;
using GestureScores = std::array<float, gesture_class_count>;

// Class indices the aquarium interprets.
namespace gesture_class {
constexpr int swipe_left = 0, swipe_right = 1, wave_a = 2, wave_b = 3, push = 4, beckon = 5, farewell = 22;
constexpr int other_motion = 26;
}  // namespace gesture_class

struct GestureDecision {
  int candidate = 0;  // InteractionKind
  float candidate_score = 0;
  bool candidate_reversed = false;
  int last_emitted = 0;
  double last_emit_time = -10;
  bool last_reversed = false;
  double quiet_since = -10;  // -10: not set
  int previous_event = 0;
  double previous_time = -10;
  int streak_count = 0;
  double streak_time = -10;
  int last_counted = 0;
  float streak_minimum = 0;
  double hand_activity_time = -10;
  double last_fast_wave_time = -10;
};

// Forgets candidate and last emission (a gap or a cut in the clip).
void reset_gesture_decision(GestureDecision& decision);

// Whether the reversed clip should also be run after a forward run at t.
// `last_motion_time` is the clip's, `farewell_time` the farewell detector's.
bool should_run_reversed(const GestureDecision& decision, const GestureScores& forward, double t,
                         double last_motion_time, double farewell_time);

// One decision; `reversed` is null when the reversed clip was not run.
InteractionEvent decide_gesture(GestureDecision& decision, const GestureScores& forward, const GestureScores* reversed,
                                double t, const HandAnchor& anchor, double farewell_time, float farewell_confidence);

}  // namespace tidemere
