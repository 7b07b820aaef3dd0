// pose_probe IMAGE: runs the camera path's letterbox and the pose network on
// a photograph and prints the 17 keypoints, one line each:
// "<index> <x> <y> <score>", x and y as fractions of the image. For people
// tuning the recognisers; exits 1 with a one-line message when the image,
// the model or the runtime cannot be loaded.
#include <cstdio>

#include "platform/error.h"
#include "platform/executable_path.h"
#include "sensing/pose_session.h"
#include "tools/pose_probe/image_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pose_probe IMAGE\n");
    return 1;
  }
  try {
    const tidemere::BgraImage image = tidemere::read_image_file(argv[1]);
    tidemere::PoseSession pose =
        tidemere::load_pose_session(tidemere::data_folder() / "assets" / "sensing" / "movenet-lightning.onnx");
    const auto points = tidemere::run_pose(pose, image.pixels.data(), image.width * 4, image.width, image.height);
    tidemere::release_pose_session(pose);
    for (int k = 0; k < tidemere::pose_keypoint_count; ++k)
      std::printf("%d %.4f %.4f %.4f\n", k, points[k].x, points[k].y, points[k].score);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pose_probe: %s\n", e.what());
    return 1;
  }
  return 0;
}
