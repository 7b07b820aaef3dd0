/*
 * Reads the argument list through one shared cursor: each argument is tried as a host-window
 * argument, then as a screen-saver mode, then as a long option, and a handler takes its values
 * from the same cursor. Results land in LaunchOptions, with settings and aquarium changes kept
 * apart in its effects. Everything outside the arguments is reached through the hooks. Rules that
 * span several options wait for finish_options, which has to run after parsing because the options
 * may come in any order. The mode queries below only read the finished fields.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/error.h"
#include "tidemere_version.h"

namespace tidemere {
namespace {

constexpr double max_light_seconds = 7200.0;
constexpr int scripted_clock_minute = 608;  // 10:08, the classic watch-face pose

// Walks the argument list; values are taken from the arguments that follow.
struct ArgCursor {
  // A reference, so the argument vector has to outlive the cursor.
  const std::vector<std::string>& args;
  size_t next = 0;

  // Takes the next argument whatever it looks like: in "--capture --night" the second word becomes
  // the path and night stays off.
  const std::string& value() {
    if (next >= args.size()) fail("missing option value");
    return args[next++];
  }
};

// std::stoi / std::stod keep the standard semantics: leading white space is
// skipped, trailing characters are ignored, and a value that does not begin
// with a number or is out of range throws the library's own exception.
int to_int(const std::string& text) { return std::stoi(text); }

double to_double(const std::string& text) { return std::stod(text); }

// A clamp that also tames NaN (which std::stod accepts): it becomes the low end.
double clamp_real(double value, double low, double high) {
  // Written as a negated comparison because every comparison with NaN is false, so NaN lands here
  // instead of slipping through.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// Turns seconds into ticks of 1/60 second, rounded to the nearest: 1.51 s is 90.6 and gives 91.
// The negated range test also rejects NaN, and the upper bound of 7200 s gives 432000, well inside
// int32_t.
int32_t light_tick(const std::string& text) {
  const double seconds = to_double(text);
  if (!(seconds >= 0.0 && seconds <= max_light_seconds)) fail("Invalid light replay time");
  return static_cast<int32_t>(std::lround(seconds * 60.0));
}

void parse_preview_window(const std::string& arg, ArgCursor& cursor, const OptionHooks& hooks,
                          LaunchOptions& options) {
  // The id may be attached behind a one-character separator or follow as its own argument:
  // "/p:4711" yields "4711", while "/p" and "/p:" take the next argument.
  const std::string text = arg.size() > 3 ? arg.substr(3) : cursor.value();
  // Base 0 lets the text choose its own base, so "0x1A" is 26; a leading 0 means octal.
  const uint64_t window = std::stoull(text, nullptr, 0);
  if (window == 0 || !hooks.window_exists(window)) {
    fail("Invalid screensaver preview window");
  }
  options.preview_parent = window;
  // The last window argument decides: this undoes the adoption set by an earlier -root or
  // -window-id.
  options.adopt_parent = false;
}

void parse_screen_saver_argument(const std::string& arg, ArgCursor& cursor, const OptionHooks& hooks,
                                 LaunchOptions& options) {
  // Only the letter after the dash or slash counts, in either case, so "/S", "-s" and "-start" all
  // mean the same. The caller has checked that the argument has two characters. The cast is needed
  // because tolower is undefined for negative char values.
  switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
    case 'c':
      options.configure = true;
      break;
    case 'p':
      parse_preview_window(arg, cursor, hooks, options);
      break;
    case 's':
      options.screen_saver = true;
      break;
    default:
      fail("Unknown screensaver mode");
  }
}

// XScreenSaver starts its hacks with "-window-id ID" or "-root" (version 6
// writes them with two dashes): the program then draws into that window the
// way a preview does.
bool is_window_id_argument(const std::string& arg) { return arg == "-window-id" || arg == "--window-id"; }
bool is_root_argument(const std::string& arg) { return arg == "-root" || arg == "--root"; }

// Returns false without touching the cursor or the options when the argument is neither form, so
// the caller can try the next grammar. Both forms end in the same check, and the options are
// written only once the window is known to exist.
bool parse_host_window_argument(const std::string& arg, ArgCursor& cursor, const OptionHooks& hooks,
                                LaunchOptions& options) {
  uint64_t window = 0;
  if (is_window_id_argument(arg)) {
    window = std::stoull(cursor.value(), nullptr, 0);
  } else if (is_root_argument(arg)) {
    window = hooks.screen_saver_host_window();
  } else {
    return false;
  }
  if (window == 0 || !hooks.window_exists(window)) fail("Invalid screensaver preview window");
  options.preview_parent = window;
  options.adopt_parent = true;
  return true;
}

// Two dashes are left to the long options. A lone "-" or "/" is too short for a mode and ends up
// as an unknown option.
bool is_screen_saver_argument(const std::string& arg) {
  return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && arg[1] != '-';
}

// Returns false when the argument names no long option.
bool parse_long_option(const std::string& arg, ArgCursor& cursor, const OptionHooks& hooks,
                       LaunchOptions& options) {
  OptionEffects& effects = options.effects;
  if (arg == "--inspect-fish") {
    // Both values are read before any field is set, so a missing or malformed yaw leaves the
    // inspection off. Separate statements also fix the order in which the cursor hands them out.
    const int index = to_int(cursor.value());
    const float yaw_degrees = std::stof(cursor.value());
    options.inspect_fish = true;
    options.inspect_index = index;
    options.inspect_yaw = yaw_degrees * 3.1415927f / 180.0f;
  } else if (arg == "--capture") {
    options.capture_path = cursor.value();
  } else if (arg == "--language") {
    const std::string& code = cursor.value();
    const std::optional<int> index = hooks.language_from_code(code);
    if (!index) fail("Unsupported language");
    // The hook counts languages from 0 and the setting from 1, so index 2 is stored as 3.
    effects.language = *index + 1;
  } else if (arg == "--hide-time-bubbles") {
    effects.hide_time_bubbles = true;
  } else if (arg == "--clock-minute") {
    // Out-of-range numbers are pulled to the nearest end rather than refused: 1500 becomes 1439,
    // which is 23:59.
    effects.clock_minute = std::clamp(to_int(cursor.value()), 0, 1439);
  } else if (arg == "--settings") {
    options.configure = true;
  } else if (arg == "--guide") {
    options.show_guide = true;
  } else if (arg == "--show-exit-button") {
    options.show_exit_button = true;
  } else if (arg == "--show-tray") {
    options.show_tray = true;
  } else if (arg == "--input-debug") {
    effects.debug_input = true;
  } else if (arg == "--gesture-mode") {
    effects.gesture_mode = true;
  } else if (arg == "--benchmark-inputs") {
    options.benchmark_inputs = true;
    // One option writes to both halves: the launch flag is validated in finish_options, the effect
    // is what switches the devices on.
    effects.camera_and_microphone = true;
  } else if (arg == "--warp") {
    options.warp = true;
  } else if (arg == "--replay-input") {
    const std::string& path = cursor.value();
    options.replay_events = hooks.read_replay(path);
  } else if (arg == "--scene") {
    // load_scene clamps n - 1 to 0..11; clamping first keeps n - 1 from overflowing.
    effects.scene_index = std::clamp(to_int(cursor.value()), 1, 12) - 1;
  } else if (arg == "--fish") {
    effects.fish_count = std::clamp(to_int(cursor.value()), 1, 28);
  } else if (arg == "--rotate") {
    effects.rotate = true;
  } else if (arg == "--record") {
    options.record_frames = std::clamp(to_int(cursor.value()), 1, 18000);
  } else if (arg == "--trace") {
    options.trace_path = cursor.value();
  } else if (arg == "--time") {
    // std::clamp would let a NaN through, so this goes through clamp_real, where "nan" becomes 0.
    options.start_seconds = clamp_real(to_double(cursor.value()), 0.0, 3600.0);
  } else if (arg == "--click") {
    // Read into locals first, so a click with its second coordinate missing does not leave half a
    // position behind.
    const int x = to_int(cursor.value());
    const int y = to_int(cursor.value());
    options.click_x = x;
    options.click_y = y;
  } else if (arg == "--night") {
    effects.night = true;
  } else if (arg == "--light-at") {
    // Each use adds an entry, in command-line order; finish_options sorts them.
    options.light_at_frames.push_back(light_tick(cursor.value()));
  } else if (arg == "--key-light-at") {
    options.key_light_at_frames.push_back(light_tick(cursor.value()));
  } else if (arg == "--neutral") {
    effects.neutral = true;
  } else if (arg == "--report") {
    options.report_path = cursor.value();
  } else if (arg == "--benchmark") {
    options.benchmark_seconds = std::clamp(to_int(cursor.value()), 1, 600);
  } else if (arg == "--width") {
    options.width = std::clamp(to_int(cursor.value()), 320, 3840);
    options.explicit_size = true;
  } else if (arg == "--height") {
    options.height = std::clamp(to_int(cursor.value()), 180, 2160);
    options.explicit_size = true;
  } else if (arg == "--fps") {
    // Every number other than 60 means 30, so 144 gives 30 as well.
    effects.fps_limit = to_int(cursor.value()) == 60 ? 60 : 30;
  } else if (arg == "--help") {
    options.help = true;
  } else if (arg == "--version") {
    options.version = true;
  } else {
    // No value has been consumed at this point; the caller turns this into the unknown-option
    // error.
    return false;
  }
  return true;
}

}  // namespace

// Host-window arguments are stepped over, not treated as an answer: "--root" alone gives false,
// "--root --night" gives true.
bool has_long_options(const std::vector<std::string>& args) {
  // XScreenSaver's own two-dash arguments launch a hack, which keeps the
  // user's settings like any screen-saver run.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (is_root_argument(arg)) continue;
    if (is_window_id_argument(arg)) {
      // Without this step an id that began with two dashes would count as a long option. When the
      // id is missing the loop simply ends; parse_options is what reports it.
      ++i;  // its window id
      continue;
    }
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] == '-') return true;
  }
  return false;
}

// When parsing throws, the partly filled options are lost with this local; a caller that needs
// them after an error uses the overload below.
LaunchOptions parse_options(const std::vector<std::string>& args, const OptionHooks& hooks) {
  LaunchOptions options;
  parse_options(args, hooks, options);
  return options;
}

void parse_options(const std::vector<std::string>& args, const OptionHooks& hooks, LaunchOptions& options) {
  ArgCursor cursor{args};
  while (cursor.next < args.size()) {
    // The cursor moves on before any handler runs, so value() starts at the argument after this
    // one and each round makes progress.
    const std::string& arg = args[cursor.next++];
    // Has to come before the mode test: "-root" and "-window-id" also start with a single dash and
    // would fail there as modes 'r' and 'w'.
    if (parse_host_window_argument(arg, cursor, hooks, options)) continue;
    if (is_screen_saver_argument(arg)) {
      parse_screen_saver_argument(arg, cursor, hooks, options);
    } else if (!parse_long_option(arg, cursor, hooks, options)) {
      fail("unknown option");
    }
  }
}

void finish_options(LaunchOptions& options) {
  const bool capture = !options.capture_path.empty();
  // The fixed minute is only a default for capture and record runs; a --clock-minute on the
  // command line wins, even when it is 0, since the optional then holds a value.
  if ((options.record_frames != 0 || capture) && !options.effects.clock_minute) {
    options.effects.clock_minute = scripted_clock_minute;
  }
  if (options.inspect_fish && !capture) fail("--inspect-fish requires --capture");
  if ((options.show_tray || options.show_exit_button) && !capture) fail("Tray review requires --capture");
  if (!options.replay_events.empty() && !capture && options.record_frames == 0) {
    fail("--replay-input requires capture or record");
  }
  if (options.benchmark_seconds != 0 && options.report_path.empty()) fail("--benchmark requires --report");
  if (options.benchmark_inputs &&
      (options.benchmark_seconds == 0 || options.screen_saver || options.preview_parent != 0)) {
    fail("--benchmark-inputs needs a desktop benchmark");
  }
  // Puts the ticks in ascending order whatever the order of the options: "--light-at 5 --light-at
  // 2" arrives as 300, 120 and leaves as 120, 300. Duplicates are kept.
  std::sort(options.light_at_frames.begin(), options.light_at_frames.end());
  std::sort(options.key_light_at_frames.begin(), options.key_light_at_frames.end());
}

// The order of the tests is the precedence. A preview window beats everything else, and "/s" with
// a benchmark is a ScreenSaver run although is_scripted_output is true for it as well.
RunMode run_mode(const LaunchOptions& options) {
  if (options.preview_parent != 0) return RunMode::Preview;
  if (options.screen_saver) return RunMode::ScreenSaver;
  if (is_scripted_output(options)) return RunMode::Scripted;
  return RunMode::Desktop;
}

// A trace or report path alone does not make a run scripted.
bool is_scripted_output(const LaunchOptions& options) {
  return options.benchmark_seconds != 0 || options.record_frames != 0 || !options.capture_path.empty();
}

// The ranges are written out by hand and repeat the clamps in parse_long_option, so a changed
// limit has to be changed in both places.
std::string usage_text() {
  return "Usage: tidemere [screen-saver argument] [option...]\n"
         "With no argument Tidemere opens as a desktop window.\n"
         "\n"
         "Screen saver:\n"
         "  /s                     run full screen as the screen saver\n"
         "  /c                     open the settings panel\n"
         "  /p ID                  draw the preview inside window ID\n"
         "  -root, --root          draw into XScreenSaver's window (as its hack)\n"
         "  -window-id ID          draw into window ID (as a hack; also --window-id)\n"
         "\n"
         "Scene:\n"
         "  --scene N              scene 1-6 reef layouts, 7-12 habitats\n"
         "  --fish N               number of animals, 1-28\n"
         "  --rotate               change habitat every minute\n"
         "  --night                night lighting\n"
         "  --time S               start S seconds into the scene (0-3600)\n"
         "  --clock-minute M       clocks show minute M of the day (0-1439)\n"
         "  --hide-time-bubbles    no bubbles in the shape of the time\n"
         "  --neutral              colour grading off\n"
         "  --language CODE        interface language: zh, en, ja, ko, de, fr\n"
         "  --fps N                frame-rate limit, 30 or 60\n"
         "  --width W              width in pixels (320-3840)\n"
         "  --height H             height in pixels (180-2160)\n"
         "  --warp                 software rendering only\n"
         "\n"
         "Interface:\n"
         "  --settings             open the settings panel\n"
         "  --guide                show the interaction guide\n"
         "  --show-tray            show the scene bar (with --capture)\n"
         "  --show-exit-button     show the exit button (with --capture)\n"
         "  --inspect-fish N YAW   capture fish N alone, turned YAW degrees\n"
         "\n"
         "Input:\n"
         "  --click X Y            click the water at pixel X, Y\n"
         "  --light-at S           switch day and night at S seconds (repeatable)\n"
         "  --key-light-at S       press the light key at S seconds (repeatable)\n"
         "  --replay-input FILE    replay recognition events from FILE\n"
         "  --input-debug          show recognition details\n"
         "  --gesture-mode         camera recognises gestures, not motion\n"
         "  --benchmark-inputs     camera and microphone on in a benchmark\n"
         "\n"
         "Output:\n"
         "  --capture FILE         write one frame as a PNG file and exit\n"
         "  --record N             write N raw frames to standard output\n"
         "  --trace FILE           write a motion trace in CSV\n"
         "  --benchmark S          measure frame times for S seconds (with --report)\n"
         "  --report FILE          benchmark report in JSON\n"
         "\n"
         "Information:\n"
         "  --help                 print this text and exit\n"
         "  --version              print the version and exit\n";
}

std::string version_text() { return std::string("Tidemere ") + TIDEMERE_VERSION + "\n"; }

bool is_screen_saver_benchmark(const LaunchOptions& options) {
  return options.screen_saver && options.benchmark_seconds != 0;
}

}  // namespace tidemere
