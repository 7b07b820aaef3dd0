// The reef world the frame benchmarks draw: a surfaceless context, the
// aquarium pack, and 28 fish of layout 1 settled for 20 s of day light.
// Loading takes seconds and is not what is measured, so each program makes
// it once.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <span>

#include "gpu/gpu.h"
#include "life/aquarium.h"
#include "platform/gl_context.h"
#include "render/frame.h"

namespace tidemere {

inline constexpr double reef_bench_step = 1.0 / 15.0;
inline constexpr int reef_bench_scene = 1;

// Makes the context and the graphics layer, loads the pack and settles the
// school; pipelines come after the caller's own objects.
inline void start_reef_bench(GlContext& context, ReefRenderer& renderer, Aquarium& a) {
  unsetenv("DISPLAY");
  context = create_gl_context(GlContextRequest{});
  gpu::Desc desc;
  gpu::setup(desc);
  load_pack_objects(std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/aquarium/aquarium.tdp", renderer.scene.pack);
  a.host.layouts = std::span<const ReefLayout>(renderer.scene.pack.layouts);
  a.host.clock_rect = [](int, float) { return ClockRect{}; };
  a.host.local_hour = [] { return 12; };
  start_life(a);
  set_lighting(a, 3);  // day
  set_count(a, 28);
  load_scene(a, reef_bench_scene);
}

// The scene's pipelines, then 20 s for the school to spread out and the
// light to settle.
inline void settle_reef_bench(GlContext& context, ReefRenderer& renderer, Aquarium& a) {
  create_scene_pipelines(renderer.scene, gpu::Environment{}, context.software);
  for (int i = 0; i < 20 * 15; ++i) simulation_step(a, reef_bench_step, false);
}

}  // namespace tidemere
