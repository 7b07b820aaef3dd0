/*
 * Finds the settings file from the environment, turns its integers into checked start-up values,
 * and writes the live values back under the same keys. Reading corrects or replaces values that do
 * not fit, while writing stores what it is given, so the range rules live in read_settings alone.
 * A key added to one side has to be added to the other.
 */
#include "app/settings.h"

#include <cstring>
#include <string_view>

#include "platform/ini_file.h"

namespace tidemere {
namespace {

// Compared with strlen, which leaves out the terminating null: 259 characters pass and 260 do not.
constexpr size_t max_local_app_data = 260;

bool non_empty(const char* value) { return value != nullptr && value[0] != '\0'; }

// Any non-zero number counts as true, and a missing key as false.
bool flag(const IniSection& section, const char* key) { return ini_int(section, key, 0) != 0; }

}  // namespace

std::string settings_path(const EnvironmentLookup& environment) {
  const char* local = environment("LOCALAPPDATA");
  std::string folder;
  if (non_empty(local)) {
    if (std::strlen(local) >= max_local_app_data) return {};
    folder = local;
  } else if (const char* data = environment("XDG_DATA_HOME"); non_empty(data) && data[0] == '/') {
    // Only an absolute path gets here; a relative XDG_DATA_HOME falls through to HOME.
    folder = data;
  } else if (const char* home = environment("HOME"); non_empty(home)) {
    folder = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return folder + "/Tidemere/aquarium.ini";
}

LoadedSettings read_settings(const std::string& path, uint64_t tick_ms) {
  // One read of the file; an unreadable file gives every default.
  const IniSection file = read_ini_section(path, settings_section).value_or(IniSection{});
  LoadedSettings s;
  s.night = flag(file, "night");
  s.random = flag(file, "random");
  s.rotate = flag(file, "rotate");
  SceneSelection& selection = s.selection;
  // With random on, the stored scene is not looked at: a tick of 1000 gives habitat 6, as 1000 =
  // 142 * 7 + 6.
  selection.habitat_choice =
      s.random ? static_cast<int32_t>(tick_ms % 7) : habitat_of_stored_scene(ini_int(file, "scene", 0));
  const int language = ini_int(file, "language", 0);
  // A number outside 0..6, such as 7, falls back to 0, the system's language.
  selection.language = language >= 0 && language <= 6 ? language : 0;
  // The file holds a number of animals, which is turned into a level here.
  selection.population_level = level_of_count(ini_int(file, "count", 10));
  // Without a lighting key the night flag, read above, picks the default.
  selection.lighting_mode = ini_int(file, "lighting", s.night ? 2 : 0);
  selection.gesture_mode = flag(file, "gestureMode");
  selection.camera = flag(file, "camera");
  selection.microphone = flag(file, "microphone");
  s.hide_interaction_guide = flag(file, "hideInteractionGuide");
  selection.debug_input = flag(file, "debugInput");
  // Only exactly 60 selects 60; 59 or 120 becomes 30.
  s.fps_limit = ini_int(file, "fps", 30) == 60 ? 60 : 30;
  return s;
}

std::vector<IniEntry> settings_entries(const SettingsValues& v) {
  // Booleans convert to int on the way in and so are written as 0 or 1.
  const auto entry = [](const char* key, int value) { return IniEntry{key, std::to_string(value)}; };
  return {entry("hideInteractionGuide", v.hide_interaction_guide),
          entry("language", v.language),
          entry("scene", v.scene),
          entry("count", v.count),
          entry("random", v.random),
          entry("night", v.night),
          entry("lighting", v.lighting),
          entry("gestureMode", v.gesture_mode),
          entry("camera", v.camera),
          entry("microphone", v.microphone),
          entry("debugInput", v.debug_input),
          entry("rotate", v.rotate),
          entry("fps", v.fps)};
}

void write_settings(const std::string& path, const SettingsValues& v) {
  // An empty path is how settings_path reports that no folder is known.
  if (path.empty()) return;
  write_ini_section(path, settings_section, settings_entries(v));
}

}  // namespace tidemere
