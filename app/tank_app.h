// TankApp: the one application object. It owns the launch options, the
// frame-loop flags, the window, the display, the aquarium state and the
// benchmark counters, and runs start-up, the frame loop and shutdown.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/benchmark.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "app/scene_renderer.h"
#include "app/settings.h"
#include "life/aquarium.h"
#include "overlay/interface_state.h"
#include "platform/window.h"
#include "platform/window_event.h"
#include "platform/work_area.h"
#include "sensing/camera_body.h"
#include "sensing/microphone_body.h"
#include "sensing/sensor_worker.h"

namespace tidemere {

// The shell's parts of the overlay and clocks that the options set.
struct PresentationState {
  bool graded_colour = true;      // colour grading; --neutral turns it off
  bool hide_time_bubbles = false;
  int clock_minute = -1;          // fixed minute of the day; -1 = live time
  bool hide_interaction_guide = false;
  bool exit_button_shown = false;
  double scripted_clock = -1;     // seconds of the scripted run; -1 = none
};

// The camera and microphone workers. Each worker stays where it was made
// (its thread refers to it), so TankApp holds them by pointer.
struct SensorWorkers {
  std::unique_ptr<SensorWorker> camera = std::make_unique<SensorWorker>();
  std::unique_ptr<SensorWorker> microphone = std::make_unique<SensorWorker>();
  // The bodies the frame loop runs them with: the devices' own. A test that
  // plays its own camera frames into the whole program hands in others.
  SensorBody motion_follow = motion_follow_body;
  SensorBody gesture = gesture_body;
  SensorBody listening = microphone_body;
};

struct TankApp {
  LaunchOptions options;
  bool has_long_options = false;

  // Frame-loop flags.
  bool running = true;
  bool paused = false;
  bool minimized = false;
  bool redraw_requested = true;  // the first frame builds the targets
  bool targets_stale = true;
  bool clock_reset = false;
  bool session_locked = false;
  bool suspended = false;
  bool display_off = false;
  bool initial_camera = false;
  bool initial_microphone = false;
  int fps_limit = 30;
  SensingPermission sensing;  // what the sensor workers may do this pass
  SensorWorkers workers;

  // Settings store.
  bool random_habitat = false;
  bool settings_persistence = false;
  std::string settings_path;

  int system_language = 1;
  int width = 1280;   // client size in pixels, kept equal to the live size
  int height = 720;

  NativeWindow window;  // without an X server: receives only posted events
  bool window_created = false;
  std::vector<NativeWindow> covers;  // black windows over the other monitors of a screen saver
  DisplayDevice display;
  bool display_ready = false;
  SceneRenderer renderer;  // the reef, clock, language and habitat renderers
  std::filesystem::path pose_model_path;
  std::filesystem::path screen_saver_path;
  double screen_saver_start_time = 0;
  int screen_saver_start_x = 0;
  int screen_saver_start_y = 0;

  Aquarium aquarium;
  PresentationState presentation;
  InterfaceState interface;  // settings panel, guide, scene bar and status line
  BenchmarkCounters benchmark_counters;
};

// The whole life of the program: start-up, the frame loop and shutdown, with
// every error caught in one place. Returns the process exit code.
int run_tank_app(TankApp& app, const std::vector<std::string>& args);

// The desktop window: centred in the work area, the given client size or
// else 16:9 at about half of the work area.
WindowRequest desktop_window_request(const ScreenRect& work, bool explicit_size, int width, int height);

// Reads the settings file (when its folder is known) and hands its values to
// the aquarium, the scene director and the application; the local hour is
// connected first, so "Auto" lighting starts in the right state.
void load_settings(TankApp& app);

// The values the settings file gets when it is saved.
SettingsValues current_settings_values(const TankApp& app);
// Writes the settings when persistence is on and the path is known.
void save_settings(const TankApp& app);

// The language the interface is shown in.
int current_display_language(const TankApp& app);

// Recomposes the window title from the aquarium state.
void rebuild_interface_texts(TankApp& app);

}  // namespace tidemere
