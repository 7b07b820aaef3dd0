#include "app/frame_loop.h"

#include <cmath>
#include <fstream>

#include "app/benchmark.h"
#include "app/capture.h"
#include "app/display.h"
#include "app/motion_trace.h"
#include "app/tank_app.h"
#include "life/fish_responses.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/message_pump.h"

namespace tidemere {
namespace {

constexpr int software_rate_cap = 15;
constexpr int warm_up_click_tick = 45;
constexpr uint32_t vk_n = 'N';
// The longest an idle, paused aquarium sleeps before it looks again.
constexpr double idle_interval_seconds = 15.0;
// The deep blue-green of open water, the colour of an empty tank.
constexpr gpu::Color water_colour{0x0B / 255.0f, 0x3A / 255.0f, 0x4A / 255.0f, 1.0f};

bool capture_run(const TankApp& app) { return !app.options.capture_path.empty(); }
bool record_run(const TankApp& app) { return app.options.record_frames != 0; }
bool full_size_targets(const TankApp& app) { return capture_run(app) || record_run(app); }

bool panel_open(const TankApp& app) { return app.presentation.settings_panel_open; }

void pump(TankApp& app) {
  for (const WindowEvent& event : pump_events(app.window)) {
    handle_window_event(app, event);
    if (event.kind == EventKind::Destroy) app.running = false;
  }
  for (NativeWindow& cover : app.covers) {
    for (const WindowEvent& event : pump_events(cover)) handle_cover_event(app, event);
  }
}

bool blend_settled(const Aquarium& aquarium) {
  return aquarium.director.blend == (aquarium.director.night ? night_blend_max : 0);
}

bool idle(const TankApp& app) {
  return !app.redraw_requested && app.paused && blend_settled(app.aquarium) && app.aquarium.director.pending_scene < 0 &&
         app.aquarium.fade_timer <= 0;
}

// Today's whole render: the frame's scene change, then a pass that clears
// the targets to open water. The reef renderer takes this call's place.
void render_aquarium(TankApp& app, const gpu::Swapchain& targets) {
  apply_pending_scene(app.aquarium);
  gpu::Pass pass;
  pass.swapchain = targets;
  pass.action.colors[0].load_action = gpu::LoadAction::Clear;
  pass.action.colors[0].clear_value = water_colour;
  pass.action.depth.load_action = gpu::LoadAction::Clear;
  pass.label = "aquarium";
  gpu::begin_pass(pass);
  gpu::end_pass();
  gpu::commit();
  mark_frame_rendered(app.aquarium);
}

BenchmarkContext benchmark_context(const TankApp& app) {
  const DisplayDevice& display = app.display;
  BenchmarkContext c;
  c.gpu = display.adapter_name;
  c.width = app.width;
  c.height = app.height;
  c.render_path = display.render_path.name;
  c.render_width = display.render_width;
  c.render_height = display.render_height;
  c.msaa_samples = static_cast<int>(display.sample_count);
  c.fps_limit = pacing_rate(app.fps_limit, display_is_software(app));
  c.night = app.aquarium.director.night;
  c.scene = shown_scene(app.aquarium) + 1;
  c.fish = app.aquarium.director.count;
  c.gesture_mode = app.aquarium.director.gesture_mode;
  c.logical_processors = active_processor_count();
  c.counters = app.benchmark_counters;
  return c;
}

std::ofstream open_trace(const std::string& path) {
  std::ofstream trace;
  if (path.empty()) return trace;
  trace.open(path, std::ios::binary | std::ios::trunc);
  if (!trace) fail("open motion trace");
  trace << motion_trace_header << '\n';
  return trace;
}

}  // namespace

int pacing_rate(int fps_limit, bool software_rasteriser) {
  return software_rasteriser && fps_limit > software_rate_cap ? software_rate_cap : fps_limit;
}

double next_frame_deadline(double previous_deadline, double now, int rate) {
  const double interval = 1.0 / rate;
  const double next = previous_deadline + interval;
  return now > next ? now + interval : next;
}

int ticks_per_recorded_frame(int fps_limit, int frames_presented) {
  return frames_presented >= 1 ? 60 / fps_limit : 0;
}

int warm_up_ticks(double start_seconds) { return static_cast<int>(std::lround(start_seconds * 60.0)); }

void scripted_tick(TankApp& app, ScriptedTicks& state) {
  app.presentation.scripted_clock = state.tick / 60.0;
  const std::vector<int32_t>& lights = app.options.light_at_frames;
  while (state.light_index < lights.size() && lights[state.light_index] == state.tick) {
    app.aquarium.director.night = !app.aquarium.director.night;
    ++state.light_index;
  }
  const std::vector<int32_t>& keys = app.options.key_light_at_frames;
  while (state.key_light_index < keys.size() && keys[state.key_light_index] == state.tick) {
    WindowEvent key;
    key.kind = EventKind::KeyDown;
    key.key = vk_n;
    handle_window_event(app, key);
    ++state.key_light_index;
  }
  simulation_step(app.aquarium, step_seconds, panel_open(app));
  ++state.tick;
}

void warm_up(TankApp& app, ScriptedTicks& state) {
  const int ticks = warm_up_ticks(app.options.start_seconds);
  for (int i = 0; i < ticks; ++i) {
    if (i == warm_up_click_tick && app.options.click_x >= 0) {
      WindowEvent click;
      click.kind = EventKind::LButtonDown;
      click.x = app.options.click_x;
      click.y = app.options.click_y;
      handle_window_event(app, click);
    }
    scripted_tick(app, state);
  }
}

void run_frame_loop(TankApp& app) {
  const double t0 = monotonic_seconds();
  double last_frame_time = t0;
  double next_frame_time = t0;
  const double warm_up_end = t0 + benchmark_warmup_seconds;
  int frames_presented = 0;
  ScriptedTicks ticks;
  BenchmarkRecorder recorder = make_benchmark_recorder(app.options.benchmark_seconds != 0);
  std::ofstream trace = open_trace(app.options.trace_path);
  CaptureStaging staging;
  CaptureRequest capture;
  capture.record = record_run(app);
  capture.capture_path = app.options.capture_path;
  int shown = shown_scene(app.aquarium);

  if (full_size_targets(app)) warm_up(app, ticks);

  while (app.running) {
    pump(app);
    if (!app.running) break;

    double now = monotonic_seconds();
    if (app.clock_reset) {
      last_frame_time = next_frame_time = now;
      app.clock_reset = false;
    }
    if (app.minimized) {
      wait_for_input(app.window, infinite_wait);
      continue;
    }
    if (idle(app)) {
      if (!wait_for_input(app.window, std::max(0.001, idle_interval_seconds))) app.redraw_requested = true;
      continue;
    }
    if (next_frame_time > now && !app.redraw_requested) {
      wait_for_input(app.window, std::max(1e-7, next_frame_time - now));
      continue;
    }

    if (app.targets_stale) {
      release_capture_staging(staging);
      rebuild_targets(app.display, app.width, app.height, full_size_targets(app));
      app.targets_stale = false;
    }

    if (record_run(app)) {
      const int count = ticks_per_recorded_frame(app.fps_limit, frames_presented);
      for (int i = 0; i < count; ++i) scripted_tick(app, ticks);
    } else if (!capture_run(app)) {
      const double dt = now - last_frame_time;
      if (app.paused) {
        paused_update(app.aquarium, dt);
      } else {
        simulation_step(app.aquarium, dt, panel_open(app));
      }
    }

    if (shown_scene(app.aquarium) != shown) {
      rebuild_interface_texts(app);
      shown = shown_scene(app.aquarium);
    }
    last_frame_time = now;
    app.redraw_requested = false;

    const gpu::Swapchain targets = frame_targets(app.display);
    gpu_timing_before_render(recorder);
    render_aquarium(app, targets);
    gpu_timing_after_render(recorder);

    if (full_size_targets(app)) capture_frame(app.display, capture, staging);
    if (trace.is_open()) {
      write_trace_rows(trace, app.aquarium);
      // A full disk must not pass for a complete trace.
      if (!trace) fail("write motion trace");
    }
    present(app.display, app.width, app.height);

    if (record_run(app)) {
      if (++frames_presented == app.options.record_frames) break;
    } else if (capture_run(app)) {
      break;
    }
    if (benchmark_step(recorder, monotonic_seconds(), warm_up_end, app.options.benchmark_seconds,
                       app.benchmark_counters)) {
      write_benchmark_report(app.options.report_path, format_benchmark_report(recorder, benchmark_context(app)));
      break;
    }
    next_frame_time = next_frame_deadline(next_frame_time, now, pacing_rate(app.fps_limit, display_is_software(app)));
  }

  if (trace.is_open()) {
    trace.close();
    if (!trace) fail("write motion trace");
  }
  release_capture_staging(staging);
  release_benchmark_recorder(recorder);
}

void init_display_and_scene(TankApp& app, const std::filesystem::path&) {
  DisplayRequest request;
  request.x_display = app.window.display;
  request.x_window = app.window.window;
  request.warp = app.options.warp;
  app.display = init_display(request);
  app.display_ready = true;
  // The asset pack and its renderer take their place here; until then the
  // aquarium lives in an open tank.
  start_life(app.aquarium);
}

void release_display_and_scene(TankApp& app) {
  if (!app.display_ready) return;
  release_targets(app.display);
  destroy_display(app.display);
  app.display_ready = false;
}

bool display_is_software(const TankApp& app) {
  return app.display_ready && is_software_path(app.display.render_path);
}

// A click draws the nearest fish toward the pointer like a hand in view.
// Habitat animals answer once their responses exist.
void aquarium_tap(TankApp& app, int x, int y) {
  Aquarium& aquarium = app.aquarium;
  if (app.width <= 0 || app.height <= 0 || !aquarium.director.life_ready) return;
  const int scene = aquarium.director.scene;
  if (scene >= first_habitat_scene) return;
  const float aspect = static_cast<float>(app.width) / static_cast<float>(app.height);
  const Vec3 point = screen_to_tank(static_cast<float>(x) / app.width, static_cast<float>(y) / app.height, aspect, false);
  const ReefLayout open_tank;
  const ReefLayout& layout = static_cast<size_t>(scene) < aquarium.host.layouts.size() ? aquarium.host.layouts[scene] : open_tank;
  approach(aquarium.school, layout, point);
}

}  // namespace tidemere
