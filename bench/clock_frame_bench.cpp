// What the clock furnishing and its time bubbles add to a reef frame on the
// surfaceless OpenGL device: the same reef frame (28 fish, software path's
// 960 x 540 targets) without the clock, with the clock but its bubbles
// hidden, and with both. Every frame is read back, so the time includes the
// rasteriser finishing it. Run with LP_NUM_THREADS=2 to see a two-core
// machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "clock/clock_renderer.h"
#include "bench/frame_targets.h"
#include "bench/reef_bench_world.h"
#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "overlay/overlay_renderer.h"
#include "platform/gl_context.h"
#include "render/frame.h"

namespace tidemere {
namespace {

constexpr int width = 960;
constexpr int height = 540;

struct BenchWorld {
  GlContext context;
  ReefRenderer renderer;
  ClockPack clocks;
  OverlayRenderer overlay;
  ClockRenderer clock;
  Aquarium aquarium = make_aquarium(4711);
};

BenchWorld& world() {
  static std::unique_ptr<BenchWorld> w = [] {
    auto made = std::make_unique<BenchWorld>();
    start_reef_bench(made->context, made->renderer, made->aquarium);
    const std::filesystem::path folder = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium";
    load_clock_pack(folder, made->clocks);
    const gpu::Environment display{};
    create_overlay_renderer(made->overlay, display);
    create_clock_renderer(made->clock, display);
    made->clock.options.fixed_minute = 608;
    settle_reef_bench(made->context, made->renderer, made->aquarium);
    return made;
  }();
  return *w;
}


// range(0): 0 no clock, 1 clock with hidden bubbles, 2 clock and bubbles.
void bm_reef_frame_clock(benchmark::State& state) {
  BenchWorld& w = world();
  const int mode = static_cast<int>(state.range(0));
  w.clock.options.hide_bubbles = mode == 1;
  w.renderer.hooks.draw_clock_furnishing = nullptr;
  if (mode > 0) {
    w.renderer.hooks.draw_clock_furnishing = [&w](int scene, float night, float clock) {
      draw_clock(w.clock, w.clocks, w.overlay, {width, height, scene, night, clock, 2});
    };
  }
  FrameTargets t = make_frame_targets(width, height);
  render_frame(w.renderer, w.aquarium, t.swapchain);
  for (auto _ : state) {
    simulation_step(w.aquarium, reef_bench_step, false);
    render_frame(w.renderer, w.aquarium, t.swapchain);
    if (!gpu::read_image(t.colour, t.pixels.data(), t.pixels.size())) state.SkipWithError("read back failed");
    benchmark::DoNotOptimize(t.pixels.data());
  }
  state.counters["bubbles"] = mode == 2 ? w.clock.instance_count : 0;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  destroy_frame_targets(t);
}

// The clock's own cost: an empty frame (clear and read back) with and
// without the clock drawn into it (range(0): 0 nothing, 1 clock and
// bubbles, 2 the clock with its bubbles hidden).
void bm_clock_alone(benchmark::State& state) {
  BenchWorld& w = world();
  w.clock.options.hide_bubbles = state.range(0) == 2;
  const bool with_clock = state.range(0) != 0;
  FrameTargets t = make_frame_targets(width, height);
  float time = 20;
  for (auto _ : state) {
    gpu::Pass pass;
    pass.swapchain = t.swapchain;
    pass.action.colors[0].clear_value = {0.0f, 0.16f, 0.4f, 1.0f};
    gpu::begin_pass(pass);
    if (with_clock) draw_clock(w.clock, w.clocks, w.overlay, {width, height, reef_bench_scene, 0, time, 2});
    gpu::end_pass();
    gpu::commit();
    time += static_cast<float>(reef_bench_step);
    if (!gpu::read_image(t.colour, t.pixels.data(), t.pixels.size())) state.SkipWithError("read back failed");
    benchmark::DoNotOptimize(t.pixels.data());
  }
  destroy_frame_targets(t);
}

BENCHMARK(bm_clock_alone)->Arg(0)->Arg(1)->Arg(2)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_reef_frame_clock)->Arg(0)->Arg(1)->Arg(2)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tidemere

BENCHMARK_MAIN();
