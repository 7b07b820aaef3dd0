// Costs of the sensing side: the clap and knock detector per 10 ms block, the
// motion tracker per camera frame, and the microphone worker's CPU use while
// it listens to a private sound server (its thread's CPU clock over a minute).
//   build/bench/sensing_bench --benchmark_filter=Detect
//   build/bench/sensing_bench --benchmark_filter=Listening   (takes a minute)
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "sensing/microphone_body.h"
#include "sensing/motion_tracker.h"
#include "sensing/onset_detector.h"
#include "tests/sensing/pulse_server.h"
#include "tests/sensing/synthesized_sounds.h"

namespace {

using namespace tidemere;
using namespace tidemere::testing_support;

std::vector<int16_t> quantised(const std::vector<float>& s) {
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s[i])) * 32767));
  return out;
}

// 0: a quiet room; 1: claps and knocks in it (onsets and their classification); 2: music.
std::vector<int16_t> stream_of(int kind) {
  const int rate = 16000;
  if (kind == 2) return quantised(music(rate, 10.0));
  std::vector<float> track = hiss(rate, 10.0, 0.001f);
  if (kind == 1) {
    for (int i = 0; i < 20; ++i) place(track, i % 2 ? knock(rate) : clap(rate, 7 + i), rate, 0.25 + 0.5 * i);
  }
  return quantised(track);
}

void BM_DetectBlock(benchmark::State& state) {
  const std::vector<int16_t> samples = stream_of(static_cast<int>(state.range(0)));
  OnsetDetector detector;
  size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detect(detector, samples.data() + at, 160));
    at += 160;
    if (at + 160 > samples.size()) at = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetectBlock)->ArgName("quiet0_taps1_music2")->Arg(0)->Arg(1)->Arg(2);

void BM_TrackMotion(benchmark::State& state) {
  const int width = 320, height = 240;
  std::vector<std::vector<uint8_t>> frames(8, std::vector<uint8_t>(width * height * 4, 30));
  for (int f = 0; f < 8; ++f) {
    for (int y = 100; y < 140; ++y) {
      for (int x = 20 + 16 * f; x < 60 + 16 * f; ++x) frames[f][(y * width + x) * 4 + 1] = 230;
    }
  }
  MotionTracker tracker;
  double t = 0;
  int f = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track_motion(tracker, frames[f].data(), width * 4, width, height, t += 0.2));
    f = (f + 1) % 8;
  }
}
BENCHMARK(BM_TrackMotion);

// The microphone worker listening for `range(0)` seconds; reports its
// thread's CPU use as a percentage of one core.
void BM_MicrophoneListening(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tidemere_listening_bench";
  for (auto _ : state) {
    PulseServer server(folder);
    if (!server.ready()) {
      state.SkipWithError("no PulseAudio server could be started");
      return;
    }
    SensorWorker worker;
    worker.configure(true, microphone_body, "");
    while (worker.read().status == sensor_status::connecting)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double cpu0 = worker.thread_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    int32_t blocks = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(state.range(0))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(33));  // read like the frame loop
      blocks = worker.read().count;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["thread_cpu_pct"] = (worker.thread_cpu_seconds() - cpu0) * 100.0 / wall;
    state.counters["blocks"] = blocks;
    worker.shutdown();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MicrophoneListening)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
