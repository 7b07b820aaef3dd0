// Gesture mode on one camera run: the pose and hand-gesture sessions, the
// trackers and the clip, and the per-frame step that turns a camera frame
// into at most one interaction event.
#pragma once
#include <filesystem>
#include <vector>

#include "sensing/gesture_clip.h"
#include "sensing/interaction_event.h"
#include "sensing/pose_session.h"
#include "sensing/pose_tracker.h"

namespace tidemere {

struct ModelSet {
  PoseSession pose;
  OrtSession* gesture = nullptr;
  PoseTracker tracker;
  ClipState clip;
  std::vector<float> clip_input;  // [1, 3, 8, 224, 224]
};

// Loads the pose model at `pose_model` and "hand-gestures.onnx" beside it.
// Throws tidemere::Error; the camera shows "Pose recognition unavailable".
ModelSet load_models(const std::filesystem::path& pose_model, const std::filesystem::path& runtime_library = {});
void release_models(ModelSet& models);

// The gesture network on the clip as it stands, oldest frame first or, when
// reversed, newest first. Throws "Unexpected gesture model output" when the
// network gives other than 27 scores.
GestureScores run_gesture(ModelSet& models, bool reversed);

struct GestureFrame {
  InteractionEvent event;  // kind 0: none
  int presence = 0;        // 0 nobody, 1 person, 2 hand
  // What the gesture network said on this frame, for probes and benches.
  bool gesture_ran = false, reversed_ran = false;
  GestureScores forward{}, reversed{};
};

// One camera frame in gesture mode at steady-clock time t.
GestureFrame gesture_mode_frame(ModelSet& models, const uint8_t* bgra, int pitch, int width, int height, double t);

}  // namespace tidemere
