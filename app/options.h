// The command line: screen-saver arguments (/s, /c, /p id) and the long
// options of scripted runs, read into LaunchOptions by a pure parser so the
// whole grammar can be tested without a window, a display or a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensing/interaction_event.h"

namespace tidemere {

enum class RunMode { Preview, ScreenSaver, Scripted, Desktop };

// What an option does to the Settings values or the aquarium state rather
// than to the launch itself. Applied by the application after parsing.
struct OptionEffects {
  std::optional<int> language;      // Settings "language" value, 1..6
  std::optional<int> scene_index;   // load_scene request, 0..11
  std::optional<int> fish_count;    // set_count request, 1..28
  std::optional<int> clock_minute;  // fixed minute of the day, 0..1439
  std::optional<int> fps_limit;     // 30 or 60
  bool hide_time_bubbles = false;
  bool debug_input = false;
  bool gesture_mode = false;
  bool camera_and_microphone = false;  // --benchmark-inputs turns both devices on
  bool rotate = false;
  bool night = false;
  bool neutral = false;                // colour grading off
};

struct LaunchOptions {
  int width = 1280;
  int height = 720;
  bool explicit_size = false;
  int benchmark_seconds = 0;
  int record_frames = 0;
  bool show_guide = false;
  bool screen_saver = false;
  bool configure = false;
  uint64_t preview_parent = 0;  // X window id given by /p; 0 = none
  bool adopt_parent = false;    // draw into preview_parent itself (XScreenSaver's -window-id, -root)
  bool show_tray = false;
  bool show_exit_button = false;
  bool warp = false;
  bool benchmark_inputs = false;
  double start_seconds = 0.0;
  int click_x = -1;
  int click_y = -1;
  std::vector<int32_t> light_at_frames;
  std::vector<int32_t> key_light_at_frames;
  std::vector<InteractionEvent> replay_events;  // read by the last --replay-input, in file order
  std::string capture_path;
  std::string report_path;
  std::string trace_path;
  bool help = false;     // --help: print the usage and stop
  bool version = false;  // --version: print the version and stop
  bool inspect_fish = false;
  int inspect_index = 0;
  float inspect_yaw = 0.0f;  // radians
  OptionEffects effects;
};

// The outside world the parser needs, injected so it stays pure.
struct OptionHooks {
  // Whether a native window with this id exists (the /p check).
  std::function<bool(uint64_t window)> window_exists;
  // The language-code rule: a language index 0..5, or nothing.
  std::function<std::optional<int>(std::string_view code)> language_from_code;
  // The window XScreenSaver gives a hack started with -root (its
  // XSCREENSAVER_WINDOW, else the root window); 0 when there is none.
  std::function<uint64_t()> screen_saver_host_window;
  // Reads a recognition replay file at once, replacing any earlier one;
  // returns its events. Throws on a bad file.
  std::function<std::vector<InteractionEvent>(const std::string& path)> read_replay;
};

// Some argument is at least two characters long and begins with "--".
bool has_long_options(const std::vector<std::string>& args);

// Parses the arguments after the program name in command-line order into
// options, which keeps whatever was read before an error (so the error
// handler still knows the report file and the kind of run). Throws
// tidemere::Error with the option's message, or the number conversion's own
// std::exception.
void parse_options(const std::vector<std::string>& args, const OptionHooks& hooks, LaunchOptions& options);
LaunchOptions parse_options(const std::vector<std::string>& args, const OptionHooks& hooks);

// The steps after parsing that need no outside state: the 10:08 clock of
// capture and record runs, the validation rules in order, and the sorting of
// the light lists.
void finish_options(LaunchOptions& options);

RunMode run_mode(const LaunchOptions& options);

// The --help text: every argument on one line, in the groups of the grammar.
std::string usage_text();
// The --version text: "Tidemere <version>".
std::string version_text();

// Capture, record or benchmark run (a screen-saver benchmark included).
bool is_scripted_output(const LaunchOptions& options);

// Full-screen screen saver measured like a benchmark.
bool is_screen_saver_benchmark(const LaunchOptions& options);

}  // namespace tidemere
