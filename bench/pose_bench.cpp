// Cost of the networks on one thread, as the camera path runs them: the
// letterbox of a 640 x 480 frame, one pose run, and one gesture run (clip
// tensor and session) on a full clip.
//   build/bench/pose_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "sensing/gesture_models.h"
#include "sensing/pose_session.h"

namespace {

// Times three steps separately on synthetic input that is prepared before each timing loop, so
// loading models and generating frames stay out of the figures. The letterbox and pose benchmarks
// share this opaque pattern, whose bytes wrap at 256: the pixel at x 300, y 5 gets 44, 5, 41, 255.
std::vector<uint8_t> test_frame(int width, int height) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  return frame;
}

void letterbox(benchmark::State& state) {
  const auto frame = test_frame(640, 480);
  // Room for 192 x 192 pixels of three values, 110,592 in all, allocated once and overwritten by
  // each iteration.
  std::vector<int32_t> input(192 * 192 * 3);
  for (auto _ : state) {
    tidemere::fill_pose_input(frame.data(), 640 * 4, 640, 480, input.data());
    benchmark::DoNotOptimize(input.data());
  }
}
BENCHMARK(letterbox)->Unit(benchmark::kMillisecond);

void pose_run(benchmark::State& state) {
  tidemere::PoseSession pose = tidemere::load_pose_session(TIDEMERE_BIN_DIR "/assets/sensing/movenet-lightning.onnx",
                                                           TIDEMERE_BIN_DIR "/inference/libonnxruntime.so.1");
  const auto frame = test_frame(640, 480);
  for (auto _ : state) benchmark::DoNotOptimize(tidemere::run_pose(pose, frame.data(), 640 * 4, 640, 480));
  tidemere::release_pose_session(pose);
}
// CPU time is summed over the process's threads, so work on a library thread would show, while
// wall time decides how many iterations run.
BENCHMARK(pose_run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void gesture_run(benchmark::State& state) {
  tidemere::ModelSet models = tidemere::load_models(TIDEMERE_BIN_DIR "/assets/sensing/movenet-lightning.onnx",
                                                    TIDEMERE_BIN_DIR "/inference/libonnxruntime.so.1");
  // Writes the ring directly with a repeating byte pattern; element 37 gets 259 - 256 = 3.
  for (size_t k = 0; k < models.clip.ring.size(); ++k) models.clip.ring[k] = static_cast<uint8_t>(k * 7);
  // Marks the clip as full, since no frames are fed in to raise the count.
  models.clip.ring_count = tidemere::clip_frames;
  for (auto _ : state) benchmark::DoNotOptimize(tidemere::run_gesture(models, false));
  tidemere::release_models(models);
}
BENCHMARK(gesture_run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
