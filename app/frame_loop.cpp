/*
 * Drives a run from its first tick to its last frame. A pass handles pending input, settles what
 * the sensors may do, then either waits and starts over or falls through to simulate, render,
 * capture, present and set the next deadline. Waits end in continue, so new input is handled
 * before the wait is judged again. Real time and scripted ticks feed the same simulation step, and
 * one tick counter runs on from the warm-up into the recording. The display must be initialised
 * before the loop runs and released after it.
 */
#include "app/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>

#include "app/benchmark.h"
#include "app/capture.h"
#include "app/display.h"
#include "app/monitor_covers.h"
#include "app/motion_trace.h"
#include "app/raster_threads.h"
#include "app/tank_app.h"
#include "app/window.h"
#include "life/interaction.h"
#include "platform/clock.h"
#include "platform/close_signals.h"
#include "platform/error.h"
#include "platform/message_pump.h"
#include "platform/resident_libraries.h"
#include "platform/utf8_path.h"

namespace tidemere {
namespace {

constexpr int software_rate_cap = 15;
constexpr int warm_up_click_tick = 45;
constexpr uint32_t vk_n = 'N';
// The longest an idle, paused aquarium sleeps before it looks again.
constexpr double idle_interval_seconds = 15.0;

bool capture_run(const TankApp& app) { return !app.options.capture_path.empty(); }
bool record_run(const TankApp& app) { return app.options.record_frames != 0; }
bool full_size_targets(const TankApp& app) { return capture_run(app) || record_run(app); }

bool panel_open(const TankApp& app) { return settings_panel_is_open(app); }

void pump(TankApp& app) {
  // What reached the covers is posted first, so this pass handles it too.
  forward_cover_input(app.covers, app.window, settings_panel_is_open(app));
  for (const WindowEvent& event : pump_events(app.window)) window_procedure(app, event);
}

// The blend has two resting values, night_blend_max at night and 0 by day. Anything between is a
// change still under way, which needs frames even while paused.
bool blend_settled(const Aquarium& aquarium) {
  return aquarium.director.blend == (aquarium.director.night ? night_blend_max : 0);
}

// A requested redraw ends idleness for one frame; the loop clears the request when it produces
// that frame.
bool idle(const TankApp& app) {
  return !app.redraw_requested && app.paused && blend_settled(app.aquarium) && app.aquarium.director.pending_scene < 0 &&
         app.aquarium.fade_timer <= 0;
}

// What a settled, paused frame shows that changes by itself: the minute the
// clocks show. An idle wait that ends without input redraws only when it
// has moved on, so a paused aquarium draws nothing while nothing changes.
int64_t shown_minute() {
  // Whole minutes since the epoch: 119 seconds gives 1 and 120 gives 2, so comparing two results
  // tells whether a clock's minute has turned.
  return static_cast<int64_t>(std::time(nullptr)) / 60;
}

// A desktop window that is completely covered (or unmapped) shows nothing
// of what it would draw; runs that measure or write frames keep drawing.
bool unseen(const TankApp& app) {
  return app.window.obscured && !full_size_targets(app) && app.options.benchmark_seconds == 0;
}

// Today's whole render: the frame's scene change, then a pass that clears
// the targets to open water. The reef renderer takes this call's place.
void render_aquarium(TankApp& app, const gpu::Swapchain& targets) {
  app.renderer.clock.options = {app.presentation.clock_minute, app.presentation.hide_time_bubbles,
                                current_display_language(app)};
  prepare_interface(app);
  render_scene_frame(app.renderer, app.aquarium, targets, app.presentation.graded_colour);
}

// Every pass: the workers run exactly when this pass allows them, the
// camera with the body of the chosen mode.
void configure_workers(TankApp& app) {
  const SensorBody camera_body = app.aquarium.director.gesture_mode ? app.workers.gesture : app.workers.motion_follow;
  app.workers.camera->configure(app.sensing.camera, camera_body, app.pose_model_path.string());
  app.workers.microphone->configure(app.sensing.microphone, app.workers.listening, std::string());
}

// Counted in benchmark runs: sweeps from the camera, claps and knocks from
// the microphone.
void count_benchmark_events(BenchmarkCounters& c, const SensorSnapshot& camera, const SensorSnapshot& microphone) {
  if (camera.event.kind == static_cast<int>(InteractionKind::left)) ++c.left_sweeps;
  if (camera.event.kind == static_cast<int>(InteractionKind::right)) ++c.right_sweeps;
  if (microphone.event.kind == static_cast<int>(InteractionKind::clap)) ++c.claps;
  if (microphone.event.kind == static_cast<int>(InteractionKind::knock)) ++c.knocks;
}

// The latest snapshots of both workers, once per produced frame.
void read_workers(TankApp& app) {
  // An open settings panel needs readings even when both devices are switched off. On an early
  // return the benchmark counters keep their last values.
  const bool wanted = app.aquarium.director.camera || app.aquarium.director.microphone || panel_open(app);
  if (!app.sensing.allowed || !wanted) return;
  const SensorSnapshot camera = app.workers.camera->read();
  const SensorSnapshot microphone = app.workers.microphone->read();
  if (app.options.benchmark_seconds != 0) count_benchmark_events(app.benchmark_counters, camera, microphone);
  // Assigned, not added: the snapshot's count replaces the previous one, while the event counters
  // above grow by one per matching event.
  app.benchmark_counters.camera_frames = static_cast<uint32_t>(camera.count);
  app.benchmark_counters.audio_blocks = static_cast<uint32_t>(microphone.count);
  react(app.aquarium, camera, microphone, app.width, app.height, steady_seconds());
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
  // Reports the rate the loop really paces at, so a limit of 60 on a software path is reported as
  // 15.
  c.fps_limit = pacing_rate(app.fps_limit, display_is_software(app));
  c.night = app.aquarium.director.night;
  // Scene index 0 is reported as scene 1.
  c.scene = shown_scene(app.aquarium) + 1;
  c.fish = app.aquarium.director.count;
  c.gesture_mode = app.aquarium.director.gesture_mode;
  c.logical_processors = active_processor_count();
  c.counters = app.benchmark_counters;
  return c;
}

// An empty path gives a stream that was never opened, which the loop recognises with is_open.
// Binary mode keeps line ends as a single newline on Windows too.
std::ofstream open_trace(const std::string& path) {
  std::ofstream trace;
  if (path.empty()) return trace;
  trace.open(path_from_utf8(path), std::ios::binary | std::ios::trunc);
  if (!trace) fail("open motion trace");
  trace << motion_trace_header << '\n';
  return trace;
}

}  // namespace

SensingPermission sensing_permission(const TankApp& app) {
  const LaunchOptions& o = app.options;
  const SceneDirector& d = app.aquarium.director;
  SensingPermission p;
  p.allowed = (app.settings_persistence || o.benchmark_inputs || is_screen_saver_benchmark(o)) && o.preview_parent == 0 &&
              !app.paused && !app.minimized && !app.session_locked && !app.suspended && !app.display_off;
  // A screen saver needs both the current switch and the initial setting, so switching the camera
  // on during the run does not start it.
  p.camera = p.allowed && d.camera && (!o.screen_saver || app.initial_camera);
  p.microphone = p.allowed && d.microphone && (!o.screen_saver || app.initial_microphone);
  return p;
}

// The cap only lowers: on a software path 60 becomes 15, while 10 stays 10.
int pacing_rate(int fps_limit, bool software_rasteriser) {
  return software_rasteriser && fps_limit > software_rate_cap ? software_rate_cap : fps_limit;
}

// Counting from the previous deadline keeps small delays from adding up. At rate 60 with a
// previous deadline of 10.000, a frame at 10.005 gives 10.0167, but one at 10.050 is already late
// and gives 10.0667. The rate must be above zero.
double next_frame_deadline(double previous_deadline, double now, int rate) {
  const double interval = 1.0 / rate;
  const double next = previous_deadline + interval;
  return now > next ? now + interval : next;
}

// Integer division, so fps_limit must be a nonzero divisor of 60 for scripted time to match the
// recording's rate. At 30, ten frames advance 18 ticks, because the first shows the world as the
// warm-up left it.
int ticks_per_recorded_frame(int fps_limit, int frames_presented) {
  return frames_presented >= 1 ? 60 / fps_limit : 0;
}

int warm_up_ticks(double start_seconds) { return static_cast<int>(std::lround(start_seconds * 60.0)); }

// Time is derived from the tick count instead of being summed, so it gathers no rounding error:
// tick 90 is exactly 1.5 seconds. Inputs are applied before the step, which therefore already sees
// them.
void scripted_tick(TankApp& app, ScriptedTicks& state) {
  const double scripted_time = state.tick / 60.0;
  app.presentation.scripted_clock = scripted_time;
  deliver_replay(app.aquarium, app.options.replay_events, state.replay_index, scripted_time, app.width, app.height,
                 monotonic_seconds());
  const std::vector<int32_t>& lights = app.options.light_at_frames;
  // The list must be in ascending order, because the index moves on only when its entry equals the
  // current tick. A tick listed twice toggles the light twice within that tick.
  while (state.light_index < lights.size() && lights[state.light_index] == state.tick) {
    app.aquarium.director.night = !app.aquarium.director.night;
    ++state.light_index;
  }
  const std::vector<int32_t>& keys = app.options.key_light_at_frames;
  // Goes through window_procedure like a real key press, unlike the direct toggle above.
  while (state.key_light_index < keys.size() && keys[state.key_light_index] == state.tick) {
    WindowEvent key;
    key.kind = EventKind::KeyDown;
    key.key = vk_n;
    window_procedure(app, key);
    ++state.key_light_index;
  }
  simulation_step(app.aquarium, step_seconds, panel_open(app));
  ++state.tick;
}

void warm_up(TankApp& app, ScriptedTicks& state) {
  const int ticks = warm_up_ticks(app.options.start_seconds);
  for (int i = 0; i < ticks; ++i) {
    // The click needs a warm-up of at least 46 ticks: 0.75 seconds gives 45, numbered 0 to 44, and
    // never reaches it. A negative click_x means no click.
    if (i == warm_up_click_tick && app.options.click_x >= 0) {
      WindowEvent click;
      click.kind = EventKind::LButtonDown;
      click.x = app.options.click_x;
      click.y = app.options.click_y;
      window_procedure(app, click);
    }
    scripted_tick(app, state);
  }
}

TitleWatch title_watch(const TankApp& app) { return {shown_scene(app.aquarium), app.aquarium.director.night}; }

void refresh_changed_title(TankApp& app, TitleWatch& shown) {
  const TitleWatch now = title_watch(app);
  if (now.scene == shown.scene && now.night == shown.night) return;
  rebuild_interface_texts(app);
  shown = now;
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
  capture.capture_path = path_from_utf8(app.options.capture_path);
  TitleWatch shown = title_watch(app);
  int64_t drawn_minute = shown_minute();

  if (full_size_targets(app)) warm_up(app, ticks);
  // Placed after the warm-up, so the warm-up's steps do not run on the placed specimen.
  if (app.options.inspect_fish) place_specimen(app.renderer.reef, app.aquarium, app.options.inspect_index, app.options.inspect_yaw);

  while (app.running) {
    pump(app);
    if (close_signal_received()) {
      // A capture, record or benchmark cut short has no complete output.
      if (is_scripted_output(app.options)) fail("Interrupted");
      app.running = false;
    }
    if (!app.running) break;
    app.sensing = sensing_permission(app);
    configure_workers(app);

    double now = monotonic_seconds();
    // Moving both times to now makes the next step's dt zero and the next frame due at once, so a
    // gap is neither simulated nor caught up.
    if (app.clock_reset) {
      last_frame_time = next_frame_time = now;
      app.clock_reset = false;
    }
    if (app.minimized || unseen(app)) {
      // Time spent out of sight is not simulated, as when minimized.
      if (unseen(app)) app.clock_reset = true;
      wait_for_input(app.window, infinite_wait);
      continue;
    }
    if (idle(app)) {
      // The scene bar's fades go on while the aquarium is held; otherwise an
      // idle wait redraws only when the clocks' minute has moved on.
      const double bar_wait = interface_redraw_in(app, now);
      const double wait = std::min(idle_interval_seconds, bar_wait);
      // True means input arrived, and the next pass decides what it changes. After a timeout, a
      // bar_wait of 0.04 redraws because a fade is due, while a bar_wait of 100 sleeps 15 seconds
      // and redraws only on a new minute. The 0.001 floor covers a bar_wait that is zero or
      // negative.
      if (!wait_for_input(app.window, std::max(0.001, wait)) &&
          (bar_wait <= idle_interval_seconds || shown_minute() != drawn_minute)) {
        app.redraw_requested = true;
      }
      continue;
    }
    // A requested redraw skips the pacing wait, so its result shows without waiting for the
    // deadline.
    if (next_frame_time > now && !app.redraw_requested) {
      wait_for_input(app.window, std::max(1e-7, next_frame_time - now));
      continue;
    }

    // Rebuilding waits until a frame is about to be produced, so several size changes between two
    // frames cost one rebuild.
    if (app.targets_stale) {
      release_capture_staging(staging);
      rebuild_targets(app.display, app.width, app.height, full_size_targets(app));
      app.targets_stale = false;
    }

    read_workers(app);
    if (record_run(app)) {
      // Recorded frames advance by ticks, not by dt, so a slow machine produces the same motion. A
      // capture run takes neither branch and shows the state the warm-up reached.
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

    // Follows the simulation step, which can change the scene or the light.
    refresh_changed_title(app, shown);
    last_frame_time = now;
    // Cleared before rendering, so a request raised while the frame is drawn survives to the next
    // pass.
    app.redraw_requested = false;

    const gpu::Swapchain targets = frame_targets(app.display);
    // Read before drawing: if the minute turns during the render, the idle check still sees a
    // difference and redraws.
    drawn_minute = shown_minute();
    gpu_timing_before_render(recorder);
    render_aquarium(app, targets);
    gpu_timing_after_render(recorder);

    // The pixels are read before presenting, after which the back buffer's contents are no longer
    // guaranteed.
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
    // Closing flushes buffered rows, so a write error may show up only here.
    trace.close();
    if (!trace) fail("write motion trace");
  }
  release_capture_staging(staging);
  release_benchmark_recorder(recorder);
}

void init_display_and_scene(TankApp& app, const std::filesystem::path& pack_path) {
  DisplayRequest request;
  request.x_display = app.window.display;
  request.x_window = app.window.window;
  request.warp = app.options.warp;
  // Comes before init_display, which loads the driver.
  limit_raster_threads();
  app.display = init_display(request);
  // Set before the scene loads, so release_display_and_scene still frees the display if loading
  // throws.
  app.display_ready = true;
  // The driver is loaded now; see resident_libraries.h.
  keep_libraries_resident_for_leak_checks();
  load_scene_renderer(app.renderer, app.aquarium, pack_path, app.display.environment,
                      is_software_path(app.display.render_path));
}

void release_display_and_scene(TankApp& app) {
  if (!app.display_ready) return;
  // Targets and renderer go before the device they were built on. Clearing the flag makes a second
  // call do nothing.
  release_targets(app.display);
  release_scene_renderer(app.renderer);
  destroy_display(app.display);
  app.display_ready = false;
}

bool display_is_software(const TankApp& app) {
  // The flag is tested first, so the render path is not consulted before a display exists.
  return app.display_ready && is_software_path(app.display.render_path);
}

// A click draws the nearest fish toward the pointer like a hand in view.
void aquarium_tap(TankApp& app, int x, int y) { approach_click(app.aquarium, x, y, app.width, app.height); }

}  // namespace tidemere
