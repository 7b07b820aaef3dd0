// The camera worker in gesture mode on injected frames: both networks load
// and run on every frame (status 2), and without them the worker reports
// "Pose recognition unavailable" (status 5) instead of failing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sensing/camera_body.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere {
namespace {

const std::filesystem::path bin = TIDEMERE_BIN_DIR;
std::filesystem::path pose_model;
int frames_taken = 0;

// Plays a drawn desk scene with a hand sweeping across, over and over.
class DeskSource final : public CameraSource {
 public:
  DeskSource() : clip_(gesture::draw_clip(gesture::Motion::swipe_left, 7, 1)) {}
  bool take_frame(CameraFrame& frame) override {
    const auto& pixels = clip_.frames[frames_taken++ % clip_.frames.size()];
    frame.pixels = pixels.data();
    frame.pitch = gesture::clip_side * 4;
    frame.width = frame.height = gesture::clip_side;
    frame.arrival = steady_seconds();
    return true;
  }

 private:
  gesture::Clip clip_;
};

void desk_body(SensorWorker& w, int32_t g, const std::string&) {
  run_gesture_camera(w, g, [] { return std::unique_ptr<CameraSource>(new DeskSource); }, pose_model,
                     bin / "inference/libonnxruntime.so.1");
}

int32_t status_after(SensorWorker& w, int wanted_frames) {
  int32_t status = sensor_status::connecting;
  for (int i = 0; i < 2000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = w.read().status;
    if (status != sensor_status::connecting && status != sensor_status::running) break;
    if (status == sensor_status::running && frames_taken >= wanted_frames) break;
  }
  return status;
}

TEST(GestureCamera, BothNetworksRunOnEveryFrame) {
  pose_model = bin / "assets/sensing/movenet-lightning.onnx";
  frames_taken = 0;
  SensorWorker w;
  w.configure(true, desk_body, "");
  EXPECT_EQ(status_after(w, 24), sensor_status::running);
  EXPECT_GE(frames_taken, 24);
  w.shutdown();
}

TEST(GestureCamera, MissingNetworksAreStatusFive) {
  pose_model = std::filesystem::temp_directory_path() / "no-such-folder" / "movenet-lightning.onnx";
  frames_taken = 0;
  SensorWorker w;
  w.configure(true, desk_body, "");
  EXPECT_EQ(status_after(w, 1), sensor_status::pose_unavailable);
  EXPECT_EQ(frames_taken, 0);  // the device is not opened without them
  w.shutdown();
}

}  // namespace
}  // namespace tidemere
