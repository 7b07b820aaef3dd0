/*
 * Owns the runtime objects behind the pose network and runs one frame through them.
 * load_pose_session must come first; run_pose then overwrites the same input buffer on each call,
 * so calls on one session must not overlap. release_pose_session ends its use.
 */
#include "sensing/pose_session.h"

#include "platform/error.h"

namespace tidemere {

PoseSession load_pose_session(const std::filesystem::path& model, const std::filesystem::path& runtime_library) {
  PoseSession pose;
  pose.runtime = &load_runtime(runtime_library);
  pose.session = create_session(*pose.runtime, model);
  // The caller gets no PoseSession when this throws, so the session made above has to be released
  // here.
  try {
    pose.memory = create_cpu_memory_info(*pose.runtime);
  } catch (...) {
    release_session(*pose.runtime, pose.session);
    throw;
  }
  pose.input.assign(pose_input_size * pose_input_size * 3, 0);
  return pose;
}

void release_pose_session(PoseSession& pose) {
  // The runtime pointer marks a loaded session; it is nulled at the end, which makes a second
  // release do nothing.
  if (!pose.runtime) return;
  release_memory_info(*pose.runtime, pose.memory);
  release_session(*pose.runtime, pose.session);
  pose.input.clear();
  pose.runtime = nullptr;
}

std::array<Keypoint, pose_keypoint_count> run_pose(PoseSession& pose, const uint8_t* bgra, int pitch, int width,
                                                    int height) {
  const PoseLetterbox box = fill_pose_input(bgra, pitch, width, height, pose.input.data());
  const std::vector<float> out =
      run_single(*pose.runtime, pose.session, pose.memory, "input", pose.input.data(),
                 pose.input.size() * sizeof(int32_t), TensorElement::int32, {1, pose_input_size, pose_input_size, 3},
                 "output_0");
  // keypoints_to_frame reads 51 floats without a bounds check, so the size is settled first.
  if (out.size() != pose_keypoint_count * 3) throw Error("Unexpected pose model output");
  return keypoints_to_frame(out.data(), box);
}

}  // namespace tidemere
