/*
 * Runs the program from the command line to the exit code: start_up merges stored settings with
 * options, opens or adopts a window and loads the scene, run_frame_loop takes over, and shut_down
 * releases everything. Settings are applied before the options so that the options win, except in
 * a screen saver benchmark, which loads the settings again afterwards. Exceptions from start-up,
 * the loop or shutdown end in run_tank_app, which reports the first one and then still releases
 * what exists. window_created separates runs with a window from scripted ones drawn off screen,
 * and steps that need a window test it.
 */
#include "app/tank_app.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/capture.h"
#include "app/frame_loop.h"
#include "app/monitor_covers.h"
#include "app/settings.h"
#include "app/ui_strings.h"
#include "app/window.h"
#include "platform/clock.h"
#include "platform/close_signals.h"
#include "platform/debug_output.h"
#include "platform/error.h"
#include "platform/executable_path.h"
#include "platform/message_box.h"
#include "platform/work_area.h"
#include "sensing/replay.h"
#include "platform/utf8_path.h"

namespace tidemere {
namespace {

// Whole milliseconds of the monotonic clock: 12 s and 345678901 ns give 12345. read_settings uses
// the value to pick a random habitat.
uint64_t tick_count_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

int local_hour_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour;
}

// What a stored setting has to be judged by, known before it is applied:
// "Auto" lighting picks day or night from the local hour at once, so a
// night launch does not start in daylight and fade.
void connect_settings_host(TankApp& app) {
  // Fills the hook only when it is empty, so a clock function supplied beforehand is kept.
  if (!app.aquarium.host.local_hour) app.aquarium.host.local_hour = local_hour_now;
}

}  // namespace

void load_settings(TankApp& app) {
  connect_settings_host(app);
  app.settings_path = settings_path([](const char* name) { return std::getenv(name); });
  // Without a path the defaults already in app stay as they are.
  if (app.settings_path.empty()) return;
  const LoadedSettings loaded = read_settings(app.settings_path, tick_count_ms());
  app.aquarium.director.night = loaded.night;
  app.random_habitat = loaded.random;
  app.aquarium.director.rotating = loaded.rotate;
  app.presentation.hide_interaction_guide = loaded.hide_interaction_guide;
  apply_selection(app.aquarium, loaded.selection);
  app.fps_limit = loaded.fps_limit;
}

namespace {

// What the options do to the settings values and the aquarium state.
void apply_option_effects(TankApp& app) {
  // Only options that were given change anything. The plain switches can turn a state on but not
  // off, so a stored "on" survives when the option is absent. Also called after a parse error,
  // with whatever was parsed up to then.
  const OptionEffects& effects = app.options.effects;
  SceneDirector& director = app.aquarium.director;
  if (effects.language) director.language = *effects.language;
  if (effects.debug_input) director.debug_input = true;
  if (effects.gesture_mode) director.gesture_mode = true;
  if (effects.camera_and_microphone) director.camera = director.microphone = true;
  if (effects.rotate) director.rotating = true;
  if (effects.night) director.night = true;
  if (effects.scene_index) load_scene(app.aquarium, *effects.scene_index);
  if (effects.fish_count) set_count(app.aquarium, *effects.fish_count);
  if (effects.fps_limit) app.fps_limit = *effects.fps_limit;
  if (effects.hide_time_bubbles) app.presentation.hide_time_bubbles = true;
  if (effects.neutral) app.presentation.graded_colour = false;
  app.width = app.options.width;
  app.height = app.options.height;
}

// The variable wins when it is set and not empty; otherwise the root window is used. Text that
// cannot be parsed, or a number too large, gives 0 and not the root window.
uint64_t screen_saver_host_window() {
  if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
    try {
      // Base 0 lets the prefix decide, so "0x1a" and "26" name the same window.
      return std::stoull(given, nullptr, 0);
    } catch (const std::exception&) {
      return 0;
    }
  }
  return root_window_id();
}

OptionHooks option_hooks() {
  OptionHooks hooks;
  hooks.screen_saver_host_window = screen_saver_host_window;
  hooks.window_exists = [](uint64_t id) { return window_exists(static_cast<unsigned long>(id)); };
  hooks.language_from_code = language_from_code;
  hooks.read_replay = [](const std::string& path) { return load_replay(path_from_utf8(path)); };
  return hooks;
}

// Client size and place of the main window for each run mode.
WindowRequest window_request(const TankApp& app) {
  // Preview takes its size from the parent window and ScreenSaver from the primary screen; the
  // other two modes start from the size in app.width and app.height, which apply_option_effects
  // must have set before.
  WindowRequest request;
  const LaunchOptions& o = app.options;
  switch (run_mode(o)) {
    case RunMode::Preview: {
      request.style = WindowStyle::Child;
      request.parent = static_cast<unsigned long>(o.preview_parent);
      if (!window_client_size(request.parent, &request.width, &request.height)) {
        fail("Invalid screensaver preview window");
      }
      break;
    }
    case RunMode::ScreenSaver: {
      const ScreenRect screen = primary_screen();
      request.style = WindowStyle::Popup;
      request.x = screen.left;
      request.y = screen.top;
      request.width = screen.width;
      request.height = screen.height;
      break;
    }
    case RunMode::Scripted:
      // A benchmark gets the Overlapped style and every other scripted run FixedCaption.
      request.style = o.benchmark_seconds != 0 ? WindowStyle::Overlapped : WindowStyle::FixedCaption;
      request.width = app.width;
      request.height = app.height;
      break;
    case RunMode::Desktop: {
      const ScreenRect work = desktop_work_area();
      if (work.width <= 0 || work.height <= 0) fail("Cannot read display work area");
      // The size from the options counts only when it was given explicitly; otherwise the helper
      // derives one from the work area.
      request = desktop_window_request(work, o.explicit_size, app.width, app.height);
      break;
    }
  }
  return request;
}

// Scripted runs without an X server draw off screen; their "window" only
// ever receives the events the loop sends itself.
bool runs_without_window(const TankApp& app) {
  const LaunchOptions& o = app.options;
  // The display is asked last, so a run that needs a window never ends up here and fails later,
  // when opening one, if there is no X server.
  return is_scripted_output(o) && !o.screen_saver && o.preview_parent == 0 && !display_available();
}

void open_main_window(TankApp& app) {
  if (runs_without_window(app)) return;
  if (app.options.adopt_parent) {
    const unsigned long host = static_cast<unsigned long>(app.options.preview_parent);
    if (!window_client_size(host, &app.width, &app.height)) fail("Invalid screensaver preview window");
    app.window = adopt_window(host);
    // An adopted window counts as created, so showing, titling and shutdown treat it like one made
    // here.
    app.window_created = true;
    return;
  }
  const WindowRequest request = window_request(app);
  app.window = create_window(request);
  app.window_created = true;
  // Takes over the size really requested, since the preview, screen saver and desktop modes may
  // differ from the options' size.
  app.width = request.width;
  app.height = request.height;
}

// SIGTERM and SIGINT reach the loop as the window's close request.
void open_main_window_for_signals(TankApp& app) {
  open_main_window(app);
  // An off-screen run has no window to receive the close request, so none is registered.
  if (app.window_created) set_close_signal_window(app.window);
}

// False when the command line asked only for information (--help,
// --version), which has then been printed.
bool start_up(TankApp& app, const std::vector<std::string>& args) {
  // Held until the main window's own connection exists.
  struct Hold {
    XServerHold server = hold_x_server();
    // Runs on every way out of start_up: the normal end, the early return for --help and
    // --version, and exceptions.
    ~Hold() { release_x_server(server); }
  } hold;
  app.has_long_options = has_long_options(args);
  app.system_language = system_language();
  if (!app.has_long_options) load_settings(app);
  // Any long option makes the run temporary: stored settings are not loaded above, and
  // save_settings will not overwrite them with values from the command line. This holds for the
  // screen saver benchmark too, although it loads the file further down.
  app.settings_persistence = !app.has_long_options;
  try {
    parse_options(args, option_hooks(), app.options);
  } catch (...) {
    // What was read before the error still counts: a --language given
    // earlier picks the language of the failure message.
    apply_option_effects(app);
    throw;
  }
  if (app.options.help || app.options.version) {
    std::fputs((app.options.help ? usage_text() : version_text()).c_str(), stdout);
    return false;
  }
  apply_option_effects(app);
  // A full-screen benchmark measures the screen saver the user configured.
  if (is_screen_saver_benchmark(app.options)) load_settings(app);
  // Taken after the last source of settings, so these are the states the run really starts with.
  app.initial_camera = app.aquarium.director.camera;
  app.initial_microphone = app.aquarium.director.microphone;
  finish_options(app.options);
  // Checked before the window and the scene are brought up, so an unusable stream is reported
  // without that work.
  if (app.options.record_frames != 0) check_record_stream(CaptureRequest{}.stream_fd);
  if (app.options.effects.clock_minute) app.presentation.clock_minute = *app.options.effects.clock_minute;

  open_main_window_for_signals(app);
  const std::filesystem::path folder = data_folder();
  app.screen_saver_path = executable_path();
  app.pose_model_path = folder / "assets" / "sensing" / "movenet-lightning.onnx";
  // Set before the scene loads, since the event hook skips the status line while this is null.
  // Both objects are members of app, so the pointer lasts as long as the renderer.
  app.renderer.interface = &app.interface;
  init_display_and_scene(app, folder / "assets" / "aquarium" / "aquarium.tdp");
  rebuild_interface_texts(app);

  const RunMode mode = run_mode(app.options);
  if (app.window_created) {
    const bool quiet = app.options.preview_parent != 0 || is_scripted_output(app.options);
    show_window(app.window, !quiet);
  }
  if (mode == RunMode::ScreenSaver) {
    if (app.window_created) app.covers = create_monitor_covers(app.window);
    // The starting place and time are noted after loading, so the time spent loading does not
    // count as screen saver time.
    const ScreenPoint pointer = pointer_position();
    app.screen_saver_start_x = pointer.x;
    app.screen_saver_start_y = pointer.y;
    app.screen_saver_start_time = monotonic_seconds();
    if (app.window_created) set_cursor_visible(app.window, false);
  }
  if (app.options.show_tray || app.options.show_exit_button) {
    app.presentation.exit_button_shown = app.options.show_exit_button;
    reveal_scene_bar(app);
  }
  // At most one of the two opens, and neither in a preview. An explicit request for the guide
  // beats the stored wish to hide it; without one, the guide opens only in a run with no long
  // options whose settings do not hide it.
  if (app.options.configure && mode != RunMode::Preview) {
    open_settings_panel(app);
  } else if (mode != RunMode::Preview && mode != RunMode::ScreenSaver && !app.options.configure &&
             (app.options.show_guide || (!app.has_long_options && !app.presentation.hide_interaction_guide))) {
    open_interaction_guide(app);
  }
  return true;
}

// The workers stop first, before the display and scene are released. The close signals let go of
// the window before it is destroyed, so a late SIGTERM is not sent to a window that is gone. It
// also runs after a start-up that failed part-way, and a second time if it throws itself, so each
// step has to cope with things that were never made or are already released.
void shut_down(TankApp& app) {
  app.workers.camera->shutdown();
  app.workers.microphone->shutdown();
  release_display_and_scene(app);
  destroy_monitor_covers(app.covers);
  clear_close_signal_window();
  if (app.window_created) destroy_window(app.window);
  app.window_created = false;
}

// The one place where every error of start-up and of the frame loop ends.
int handle_failure(TankApp& app, const std::string& message) {
  // The exact message goes to the debug output and the report file; the dialog shows only a
  // general text in the interface language.
  debug_output(message);
  if (!app.options.report_path.empty()) {
    // Truncates an earlier report, so the file holds this run's error alone.
    std::ofstream report(path_from_utf8(app.options.report_path), std::ios::binary | std::ios::trunc);
    report << message;
  }
  // Scripted runs leave before the message box, which would wait for somebody to close it.
  if (is_scripted_output(app.options)) return 1;
  message_box("Tidemere", ui_text(current_display_language(app), ui_key::start_failed));
  return 1;
}

}  // namespace

// Worked example: a work area of 1920 by 1040 gives k = min(1040 / 18, 1920 / 32) = min(57, 60) =
// 57, so the client is 912 by 513, placed 504 from the left and 263 from the top. Building both
// sides from one k keeps the ratio at exactly 16:9, and the lower bound of 1 keeps a tiny work
// area from giving an empty window.
WindowRequest desktop_window_request(const ScreenRect& work, bool explicit_size, int width, int height) {
  WindowRequest request;
  request.style = WindowStyle::Overlapped;
  if (explicit_size) {
    request.width = width;
    request.height = height;
  } else {
    // About half of the work area, in 16:9.
    const int k = std::max(1, std::min(work.height / 18, work.width / 32));
    request.width = 16 * k;
    request.height = 9 * k;
  }
  // A size larger than the work area gives a negative offset, so the overhang is shared by both
  // sides: 2560 in 1920 starts 320 left of the area.
  request.x = work.left + (work.width - request.width) / 2;
  request.y = work.top + (work.height - request.height) / 2;
  request.centre_frame_in = {work.left, work.top, work.width, work.height};
  return request;
}

int run_tank_app(TankApp& app, const std::vector<std::string>& args) {
  try {
    // False means only text was printed; no window or scene exists yet, so shut_down is not
    // needed.
    if (!start_up(app, args)) return 0;
    run_frame_loop(app);
    shut_down(app);
    return 0;
  } catch (const std::exception& error) {
    // Reported before shutting down, so the message comes out even if the release fails as well.
    const int code = handle_failure(app, error.what());
    try {
      shut_down(app);
    } catch (const std::exception&) {
      // The first error is the one reported.
    }
    return code;
  }
}

SettingsValues current_settings_values(const TankApp& app) {
  const SceneDirector& d = app.aquarium.director;
  SettingsValues v;
  v.hide_interaction_guide = app.presentation.hide_interaction_guide;
  v.language = d.language;
  // A negative pending_scene means no change is under way. Saving during a change stores the scene
  // being changed to, so the next start opens there.
  v.scene = d.pending_scene >= 0 ? d.pending_scene : d.scene;
  v.count = d.count;
  v.random = app.random_habitat;
  v.night = d.night;
  v.lighting = static_cast<int>(d.lighting);
  v.gesture_mode = d.gesture_mode;
  v.camera = d.camera;
  v.microphone = d.microphone;
  v.debug_input = d.debug_input;
  v.rotate = d.rotating;
  v.fps = app.fps_limit;
  return v;
}

void save_settings(const TankApp& app) {
  // Tests both conditions because a screen saver benchmark has a path but must not write to it.
  if (!app.settings_persistence || app.settings_path.empty()) return;
  write_settings(app.settings_path, current_settings_values(app));
}

int current_display_language(const TankApp& app) {
  return display_language(app.aquarium.director.language, app.system_language);
}

void rebuild_interface_texts(TankApp& app) {
  // The title is the only text rebuilt here, so without a window there is nothing to do.
  if (!app.window_created) return;
  TitleState state;
  state.scene_index = shown_scene(app.aquarium);
  state.animal_count = app.aquarium.director.count;
  state.paused = app.paused;
  state.fps_limit = app.fps_limit;
  state.software_rasteriser = display_is_software(app);
  state.night = app.aquarium.director.night;
  state.rotate = app.aquarium.director.rotating;
  state.graded = app.presentation.graded_colour;
  set_window_title(app.window, window_title(current_display_language(app), state));
}

}  // namespace tidemere
