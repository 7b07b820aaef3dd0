// Where a frame's time goes: renders one scene on the surfaceless OpenGL
// device and prints, per stage (a group of the frame and the pipeline it
// draws with), the process CPU time (every thread, the rasteriser's
// included), the device's elapsed time and the fragment-shader invocations,
// averaged over the recorded frames, then the CPU time of the same frames
// drawn without recording. Recording drains the device at every stage
// boundary, so its total is somewhat above the plain frame's.
//
//   build/bench/frame_stages [--scene N] [--night] [--fish N] [--frames N]
//                            [--width W] [--height H] [--general] [--save FILE]
//
// --general draws with the general programs and pipelines, as on a
// hardware device, even on the software rasteriser; --save writes the last
// frame's pixels (BGRA, rows top first, no header) to FILE, so two builds'
// pictures can be compared byte for byte.
//   LP_NUM_THREADS=2 taskset -c 0,1 build/bench/frame_stages --scene 1
//
// Defaults: reef scene 1, day, 28 fish, 10 frames, 960 x 540 (the software
// path's frame size), after 20 simulated seconds at 15 frames a second.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_renderer.h"
#include "bench/frame_targets.h"
#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "life/scene_director.h"
#include "platform/error.h"
#include "platform/gl_context.h"

namespace tidemere {
namespace {

constexpr double frame_step = 1.0 / 15.0;

struct Options {
  int scene = 1;
  bool night = false;
  int fish = 28;
  int frames = 10;
  int width = 960;
  int height = 540;
  bool general = false;
  std::string save;
};

double process_cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](int& out) {
      if (i + 1 >= argc) return false;
      out = std::atoi(argv[++i]);
      return true;
    };
    bool ok = true;
    if (a == "--scene") ok = value(o.scene);
    else if (a == "--fish") ok = value(o.fish);
    else if (a == "--frames") ok = value(o.frames);
    else if (a == "--width") ok = value(o.width);
    else if (a == "--height") ok = value(o.height);
    else if (a == "--night") o.night = true;
    else if (a == "--general") o.general = true;
    else if (a == "--save" && i + 1 < argc) o.save = argv[++i];
    else ok = false;
    if (!ok) return false;
  }
  return o.frames > 0 && o.width > 0 && o.height > 0;
}


int run(const Options& o) {
  unsetenv("DISPLAY");
  GlContext context = create_gl_context(GlContextRequest{});
  gpu::Desc desc;
  gpu::setup(desc);
  auto renderer = std::make_unique<SceneRenderer>();
  Aquarium aquarium = make_aquarium(4711);
  aquarium.director.lighting = o.night ? LightingMode::night : LightingMode::day;
  aquarium.director.night = o.night;
  const std::filesystem::path pack = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/aquarium.tdp";
  load_scene_renderer(*renderer, aquarium, pack, gpu::Environment{}, context.software && !o.general);
  set_count(aquarium, o.fish);
  load_scene(aquarium, o.scene - 1);
  for (int i = 0; i < 20 * 15; ++i) simulation_step(aquarium, frame_step, false);

  FrameTargets t = make_frame_targets(o.width, o.height);
  auto frame = [&] {
    simulation_step(aquarium, frame_step, false);
    render_scene_frame(*renderer, aquarium, t.swapchain, true);
    gpu::read_image(t.colour, t.pixels.data(), t.pixels.size());
  };
  frame();  // builds the pipeline variants: start-up, not frame cost

  std::vector<gpu::StageStatistics> sum;
  for (int f = 0; f < o.frames; ++f) {
    gpu::begin_stage_statistics(process_cpu);
    frame();
    for (const gpu::StageStatistics& s : gpu::end_stage_statistics()) {
      gpu::StageStatistics* entry = nullptr;
      for (gpu::StageStatistics& e : sum) {
        if (e.name == s.name) entry = &e;
      }
      if (!entry) {
        sum.push_back({s.name});
        entry = &sum.back();
      }
      entry->cpu_ms += s.cpu_ms;
      entry->device_ms += s.device_ms;
      entry->fragments += s.fragments;
      entry->passed += s.passed;
    }
  }
  const double plain_start = process_cpu();
  for (int f = 0; f < o.frames; ++f) frame();
  const double plain_ms = (process_cpu() - plain_start) * 1e3 / o.frames;

  std::printf("scene %d %s, %d fish, %d x %d, %s, %d frames\n", o.scene, o.night ? "night" : "day", o.fish,
              o.width, o.height, context.software ? "software rasteriser" : "hardware", o.frames);
  std::printf("%-34s %10s %10s %12s %12s\n", "stage", "cpu ms", "device ms", "fragments", "kept");
  double cpu = 0, dev = 0;
  uint64_t fragments = 0;
  const double n = o.frames;
  for (const gpu::StageStatistics& s : sum) {
    std::printf("%-34s %10.2f %10.2f %12.0f %12.0f\n", s.name.c_str(), s.cpu_ms / n, s.device_ms / n,
                static_cast<double>(s.fragments) / n, static_cast<double>(s.passed) / n);
    cpu += s.cpu_ms;
    dev += s.device_ms;
    fragments += s.fragments;
  }
  std::printf("%-34s %10.2f %10.2f %12.0f\n", "recorded total", cpu / n, dev / n, static_cast<double>(fragments) / n);
  std::printf("%-34s %10.2f\n", "frame without recording", plain_ms);
  if (!o.save.empty()) {
    FILE* out = std::fopen(o.save.c_str(), "wb");
    const bool written = out && std::fwrite(t.pixels.data(), 1, t.pixels.size(), out) == t.pixels.size();
    if (out) std::fclose(out);
    if (!written) std::fprintf(stderr, "frame_stages: cannot write %s\n", o.save.c_str());
  }

  destroy_frame_targets(t);
  release_scene_renderer(*renderer);
  destroy_gl_context(context);
  return 0;
}

}  // namespace
}  // namespace tidemere

int main(int argc, char** argv) {
  tidemere::Options o;
  if (!tidemere::parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: frame_stages [--scene N] [--night] [--fish N] [--frames N] [--width W] [--height H] "
                 "[--general] [--save FILE]\n");
    return 2;
  }
  try {
    return tidemere::run(o);
  } catch (const tidemere::Error& e) {
    std::fprintf(stderr, "frame_stages: %s\n", e.what());
    return 1;
  }
}
