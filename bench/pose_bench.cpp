// Cost of the pose network on one thread, as the camera path runs it: the
// letterbox of a 640 x 480 frame and one session run.
//   build/bench/pose_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "sensing/pose_session.h"

namespace {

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
BENCHMARK(pose_run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
