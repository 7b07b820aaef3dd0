// What gesture recognition costs the aquarium's frame rate: the program's
// own headless benchmark (the run of `tidemere --benchmark S --report FILE`,
// in this process) with the camera worker in gesture mode fed camera frames
// at a camera's rate, against the same run whose camera worker does nothing.
// The rounds alternate the order (AB, BA, ...) so a machine that gets busier
// or quieter during the measurement treats both alike.
//
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/in-process/gesture_frame_rate
//       [--seconds S] [--rounds N] [--camera-fps F] [--width W] [--height H]
//       [--scene N] [--fish N]
//
// Defaults: 20 s per run, 3 rounds, a 30 frames-per-second camera of
// 320 x 240, the benchmark's default window, scene 1 with 28 fish. The
// camera shows a person at a desk swiping to and fro without pause, so the
// pose network runs on every frame the worker takes (12 a second) and the
// gesture network as often as its rules allow. No microphone runs in either.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/tank_app.h"
#include "platform/clock.h"
#include "sensing/camera_body.h"
#include "tools/gesture_net/synthetic_clips.h"

namespace tidemere {
namespace {

struct Options {
  int seconds = 20;
  int rounds = 3;
  double camera_fps = 30;
  int width = 0;  // 0: the benchmark's own window size
  int height = 0;
  int scene = 1;
  int fish = 28;
};

constexpr int camera_width = 320, camera_height = 240;

// The swipe session's moving frames, to and fro, each in the middle of a
// 320 x 240 picture whose margins carry on the clip's edge pixels.
std::vector<std::vector<uint8_t>> camera_frames() {
  const gesture::Clip session = gesture::draw_swipe_session(9, 1, 0);
  std::vector<std::vector<uint8_t>> frames;
  const int ox = (camera_width - gesture::clip_side) / 2, oy = (camera_height - gesture::clip_side) / 2;
  for (const auto& clip_frame : session.frames) {
    std::vector<uint8_t> f(size_t(camera_width) * camera_height * 4, 0);
    for (int y = 0; y < camera_height; ++y)
      for (int x = 0; x < camera_width; ++x) {
        const int sx = std::clamp(x - ox, 0, gesture::clip_side - 1), sy = std::clamp(y - oy, 0, gesture::clip_side - 1);
        std::copy_n(&clip_frame[(size_t(sy) * gesture::clip_side + sx) * 4], 4, &f[(size_t(y) * camera_width + x) * 4]);
      }
    frames.push_back(std::move(f));
  }
  return frames;
}

const std::vector<std::vector<uint8_t>>* frames = nullptr;
double camera_fps = 30;

// A camera that delivers a new frame every 1 / fps seconds; the worker
// takes the newest, and finds nothing new when it asks again too soon.
class PacedCamera final : public CameraSource {
 public:
  bool take_frame(CameraFrame& frame) override {
    const long index = static_cast<long>((steady_seconds() - start_) * camera_fps);
    if (index == last_) return false;
    last_ = index;
    const auto& pixels = (*frames)[size_t(index) % frames->size()];
    frame.pixels = pixels.data();
    frame.pitch = camera_width * 4;
    frame.width = camera_width;
    frame.height = camera_height;
    frame.arrival = start_ + index / camera_fps;
    return true;
  }

 private:
  double start_ = steady_seconds();
  long last_ = -1;
};

double this_thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The camera thread's own CPU time over the run (both networks run on it:
// one intra-op and one inter-op thread means the calling thread).
double camera_cpu_seconds = 0;

void gesture_camera(SensorWorker& worker, int32_t generation, const std::string& pose_model) {
  const double start = this_thread_cpu();
  run_gesture_camera(worker, generation, [] { return std::unique_ptr<CameraSource>(new PacedCamera); }, pose_model,
                     {});
  camera_cpu_seconds += this_thread_cpu() - start;
}
void idle_device(SensorWorker&, int32_t, const std::string&) {}

struct Result {
  double fps = 0, cpu_ms_per_frame = 0, p95_ms = 0, cpu_one_core_pct = 0;
  int frames = 0, camera_frames = 0;
  double camera_cpu_pct = 0;  // of one core, over the whole run with its warm-up
};

bool run_once(const Options& o, bool sensing, const std::filesystem::path& report, Result& out) {
  TankApp app;
  app.aquarium = make_aquarium(4711);
  app.workers.gesture = sensing ? gesture_camera : idle_device;
  app.workers.listening = idle_device;
  std::vector<std::string> args = {"--benchmark", std::to_string(o.seconds), "--report", report.string(),
                                   "--benchmark-inputs", "--gesture-mode", "--scene", std::to_string(o.scene),
                                   "--fish", std::to_string(o.fish)};
  if (o.width > 0) args.insert(args.end(), {"--width", std::to_string(o.width), "--height", std::to_string(o.height)});
  camera_cpu_seconds = 0;
  const double wall_start = steady_seconds();
  if (run_tank_app(app, args) != 0) {
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::fprintf(stderr, "gesture_frame_rate: the run failed: %s\n", text.str().c_str());
    return false;
  }
  std::ifstream in(report);
  const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
  if (r.is_discarded()) return false;
  out.frames = r["frames"].get<int>();
  out.fps = r["fps"].get<double>();
  out.p95_ms = r["p95_frame_ms"].get<double>();
  out.cpu_one_core_pct = r["cpu_one_core_pct"].get<double>();
  out.cpu_ms_per_frame = out.frames > 0 ? r["process_cpu_s"].get<double>() * 1000.0 / out.frames : 0;
  out.camera_frames = r["camera_frames"].get<int>();
  out.camera_cpu_pct = camera_cpu_seconds * 100.0 / (steady_seconds() - wall_start);
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--seconds") o.seconds = std::atoi(v);
    else if (a == "--rounds") o.rounds = std::atoi(v);
    else if (a == "--camera-fps") o.camera_fps = std::atof(v);
    else if (a == "--width") o.width = std::atoi(v);
    else if (a == "--height") o.height = std::atoi(v);
    else if (a == "--scene") o.scene = std::atoi(v);
    else if (a == "--fish") o.fish = std::atoi(v);
    else return false;
  }
  return o.seconds >= 1 && o.rounds >= 1 && o.camera_fps > 0 && (o.width > 0) == (o.height > 0);
}

int run(const Options& o) {
  unsetenv("DISPLAY");  // the headless benchmark: surfaceless device
  const auto all = camera_frames();
  frames = &all;
  camera_fps = o.camera_fps;
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() / ("gesture_frame_rate_" + std::to_string(getpid()) + ".json");
  std::printf("%-6s %-10s %8s %8s %10s %12s %10s %12s\n", "round", "camera", "frames", "fps", "p95 ms",
              "cpu ms/frame", "camera fr", "camera cpu%");
  std::vector<double> fps[2], cpu[2], ratio;
  for (int round = 0; round < o.rounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool sensing = (round % 2 == 0) ? k == 1 : k == 0;
      Result r;
      if (!run_once(o, sensing, report, r)) return 1;
      std::printf("%-6d %-10s %8d %8.3f %10.2f %12.2f %10d %12.2f\n", round + 1, sensing ? "gestures" : "idle",
                  r.frames, r.fps, r.p95_ms, r.cpu_ms_per_frame, r.camera_frames, r.camera_cpu_pct);
      std::fflush(stdout);
      fps[sensing].push_back(r.fps);
      if (k == 1) ratio.push_back(sensing ? r.fps / fps[0].back() : fps[1].back() / r.fps);
      cpu[sensing].push_back(r.cpu_ms_per_frame);
    }
  }
  std::filesystem::remove(report);
  const double fa = median(fps[0]), fb = median(fps[1]);
  std::printf("median fps: idle camera %.3f, gesture camera %.3f: %+.1f %%\n", fa, fb, (fb - fa) * 100.0 / fa);
  std::printf("median of the rounds' own ratios (gestures / idle): %+.1f %%\n", (median(ratio) - 1) * 100.0);
  std::printf("median cpu ms per frame: idle camera %.2f, gesture camera %.2f\n", median(cpu[0]), median(cpu[1]));
  return 0;
}

}  // namespace
}  // namespace tidemere

int main(int argc, char** argv) {
  tidemere::Options o;
  if (!tidemere::parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: gesture_frame_rate [--seconds S] [--rounds N] [--camera-fps F] [--width W --height H] "
                 "[--scene N] [--fish N]\n");
    return 2;
  }
  return tidemere::run(o);
}
