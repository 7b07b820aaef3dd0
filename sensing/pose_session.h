// The pose network on one camera run: its session, the CPU memory
// description and the input tensor, made once and reused for every frame.
#pragma once
#include <array>
#include <filesystem>
#include <vector>

#include "sensing/inference_runtime.h"
#include "sensing/pose_input.h"

namespace tidemere {

struct PoseSession {
  const InferenceRuntime* runtime = nullptr;
  OrtSession* session = nullptr;
  OrtMemoryInfo* memory = nullptr;
  std::vector<int32_t> input;  // [1, 192, 192, 3], zero-filled at creation
};

// Loads the runtime (if needed) and the model; throws tidemere::Error.
PoseSession load_pose_session(const std::filesystem::path& model, const std::filesystem::path& runtime_library = {});
void release_pose_session(PoseSession& pose);

// Letterboxes the frame, runs the network and returns the 17 keypoints in
// frame fractions. Throws "Unexpected pose model output" when the network
// gives other than 51 values.
std::array<Keypoint, pose_keypoint_count> run_pose(PoseSession& pose, const uint8_t* bgra, int pitch, int width,
                                                    int height);

}  // namespace tidemere
