/*
 * Owns the two networks of gesture mode and runs one camera frame through them. The pose network
 * runs on every frame; its arms feed the pose tracker and also steer the clip's crop. The gesture
 * network runs only when update_clip asks for it, once forward and sometimes once reversed. Both
 * paths share the decision state inside the clip, so the order of steps in gesture_mode_frame
 * matters.
 */
#include "sensing/gesture_models.h"

#include <algorithm>
#include <cmath>

#include "platform/error.h"

namespace tidemere {

ModelSet load_models(const std::filesystem::path& pose_model, const std::filesystem::path& runtime_library) {
  ModelSet models;
  models.pose = load_pose_session(pose_model, runtime_library);
  try {
    // Needs the runtime that the pose session has just loaded, so the pose model has to come
    // first.
    models.gesture = create_session(*models.pose.runtime, pose_model.parent_path() / "hand-gestures.onnx");
  } catch (...) {
    // The caller gets no ModelSet when this throws, so the pose session has to be released here.
    release_pose_session(models.pose);
    throw;
  }
  models.clip_input.assign(3 * clip_frames * clip_plane, 0.0f);
  return models;
}

void release_models(ModelSet& models) {
  // The gesture session goes first, while the runtime held by the pose session is still there.
  if (models.pose.runtime) release_session(*models.pose.runtime, models.gesture);
  release_pose_session(models.pose);
  models.clip_input.clear();
}

GestureScores run_gesture(ModelSet& models, bool reversed) {
  // Both time orders share this buffer; a second run overwrites the first one's input.
  clip_tensor(models.clip, reversed, models.clip_input.data());
  const std::vector<float> out =
      run_single(*models.pose.runtime, models.gesture, models.pose.memory, "input", models.clip_input.data(),
                 models.clip_input.size() * sizeof(float), TensorElement::float32,
                 {1, 3, clip_frames, clip_size, clip_size}, "output");
  // Checked before the copy, which would otherwise write past the fixed array of 27 scores.
  if (out.size() != gesture_class_count) throw Error("Unexpected gesture model output");
  GestureScores scores;
  std::copy(out.begin(), out.end(), scores.begin());
  return scores;
}

GestureFrame gesture_mode_frame(ModelSet& m, const uint8_t* bgra, int pitch, int width, int height, double t) {
  const auto keypoints = run_pose(m.pose, bgra, pitch, width, height);
  const auto arms = arm_poses(keypoints);
  GestureDecision& decision = m.clip.decision;

  const InteractionEvent pose_event = track_pose(m.tracker, arms, t, float(height) / float(width));
  const InteractionEvent filtered = filter_pose_event(pose_event, t, decision.last_emit_time, decision.last_fast_wave_time);

  // The weaker shoulder sets the score, so one badly seen shoulder is enough to hold the crop
  // still.
  const ClipAnchor anchor{(arms[0].shoulder.x + arms[1].shoulder.x) / 2, (arms[0].shoulder.y + arms[1].shoulder.y) / 2,
                          std::min(arms[0].shoulder.score, arms[1].shoulder.score)};
  const float shoulder_distance = std::abs(arms[0].shoulder.x - arms[1].shoulder.x);
  GestureFrame frame;
  frame.event = filtered;
  if (update_clip(m.clip, bgra, pitch, width, height, t, anchor, shoulder_distance)) {
    const HandAnchor hand = hand_anchor(arms);
    const GestureScores forward = run_gesture(m, false);
    GestureScores reversed{};
    const bool with_reversed =
        should_run_reversed(decision, forward, t, m.clip.last_motion_time, m.clip.farewell.farewell_time);
    if (with_reversed) reversed = run_gesture(m, true);
    const InteractionEvent gesture =
        decide_gesture(decision, forward, with_reversed ? &reversed : nullptr, t, hand,
                       m.clip.farewell.farewell_time, m.clip.farewell.farewell_confidence);
    frame.gesture_ran = true;
    frame.reversed_ran = with_reversed;
    frame.forward = forward;
    frame.reversed = reversed;
    // A gesture replaces the pose event of this frame; kind 0 means no gesture, and the pose event
    // stays.
    if (gesture.kind) frame.event = gesture;
  }
  // Read after decide_gesture, so a gesture emitted on this frame already counts as a hand, and
  // does so for 0.8 s.
  frame.presence = t - decision.last_emit_time < 0.8 ? 2 : m.tracker.presence;
  return frame;
}

}  // namespace tidemere
