// Frame cost of the reef scene on the surfaceless OpenGL device: an empty
// frame (clear and read back) against a full reef frame with 28 fish, at the
// software path's 960 x 540 targets and at 1280 x 720, so the scene's cost is
// known as a ratio of the fixed cost of a frame. Every frame is read back, so
// the time includes the rasteriser finishing it, as a capture or present
// would. Run with LP_NUM_THREADS=2 to see a two-core machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/frame_targets.h"
#include "bench/reef_bench_world.h"
#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "platform/gl_context.h"
#include "render/frame.h"

namespace tidemere {
namespace {

// One context, pack and aquarium for the whole program: loading the pack
// takes seconds and is not what is measured.
struct BenchWorld {
  GlContext context;
  ReefRenderer renderer;
  Aquarium aquarium = make_aquarium(4711);
};

BenchWorld& world() {
  static std::unique_ptr<BenchWorld> w = [] {
    auto made = std::make_unique<BenchWorld>();
    start_reef_bench(made->context, made->renderer, made->aquarium);
    settle_reef_bench(made->context, made->renderer, made->aquarium);
    return made;
  }();
  return *w;
}



void read_back(benchmark::State& state, FrameTargets& t) {
  if (!gpu::read_image(t.colour, t.pixels.data(), t.pixels.size())) state.SkipWithError("read back failed");
  benchmark::DoNotOptimize(t.pixels.data());
}

// Triangles the main pass submits for the reef geometry: floor mosaic,
// the layout's modules and every fish's batches.
double reef_triangles(const BenchWorld& w) {
  const GpuScene& s = w.renderer.scene;
  const std::vector<DrawBatch>& batches = pack_batches(s);
  uint64_t indices = 0;
  const size_t tiles = floor_tile_models(pack_version(s), 16.0f / 9.0f).size();  // both target sizes are 16:9
  for (const DrawBatch& b : batches) {
    if (b.kind == 3) indices += static_cast<uint64_t>(b.index_count) * tiles;
  }
  for (const ReefModule& m : pack_layouts(s)[reef_bench_scene].modules) indices += batches[m.batch].index_count;
  for (const Fish& f : w.aquarium.school.fish) {
    for (const DrawBatch& b : batches) {
      if (fish_uses_batch(f, b)) indices += b.index_count;
    }
  }
  return static_cast<double>(indices / 3);
}

void report_rate(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void bm_empty_frame(benchmark::State& state) {
  world();
  FrameTargets t = make_frame_targets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    gpu::Pass pass;
    pass.swapchain = t.swapchain;
    pass.action.colors[0].clear_value = {0.0f, 0.16f, 0.4f, 1.0f};
    gpu::begin_pass(pass);
    gpu::end_pass();
    gpu::commit();
    read_back(state, t);
  }
  report_rate(state);
  destroy_frame_targets(t);
}

void bm_reef_frame(benchmark::State& state) {
  BenchWorld& w = world();
  FrameTargets t = make_frame_targets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // The first frame builds the pipeline variants for this target; it is
  // start-up, not frame cost.
  render_frame(w.renderer, w.aquarium, t.swapchain);
  read_back(state, t);
  for (auto _ : state) {
    simulation_step(w.aquarium, reef_bench_step, false);
    render_frame(w.renderer, w.aquarium, t.swapchain);
    read_back(state, t);
  }
  state.counters["fish"] = static_cast<double>(w.aquarium.school.fish.size());
  state.counters["triangles"] = reef_triangles(w);
  report_rate(state);
  destroy_frame_targets(t);
}

BENCHMARK(bm_empty_frame)->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_reef_frame)->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tidemere

BENCHMARK_MAIN();
