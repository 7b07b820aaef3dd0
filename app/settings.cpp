#include "app/settings.h"

#include <cstring>
#include <string_view>

#include "platform/ini_file.h"

namespace tidemere {
namespace {

constexpr size_t max_local_app_data = 260;

bool non_empty(const char* value) { return value != nullptr && value[0] != '\0'; }

int read_key(const std::string& path, const char* key, int fallback) {
  return read_ini_int(path, settings_section, key, fallback);
}

bool read_flag(const std::string& path, const char* key) { return read_key(path, key, 0) != 0; }

void write_key(const std::string& path, const char* key, int value) {
  write_ini_string(path, settings_section, key, std::to_string(value));
}

}  // namespace

std::string settings_path(const EnvironmentLookup& environment) {
  const char* local = environment("LOCALAPPDATA");
  std::string folder;
  if (non_empty(local)) {
    if (std::strlen(local) >= max_local_app_data) return {};
    folder = local;
  } else if (const char* data = environment("XDG_DATA_HOME"); non_empty(data) && data[0] == '/') {
    folder = data;
  } else if (const char* home = environment("HOME"); non_empty(home)) {
    folder = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return folder + "/Tidemere/aquarium.ini";
}

LoadedSettings read_settings(const std::string& path, uint64_t tick_ms) {
  LoadedSettings s;
  s.night = read_flag(path, "night");
  s.random = read_flag(path, "random");
  s.rotate = read_flag(path, "rotate");
  SceneSelection& selection = s.selection;
  selection.habitat_choice =
      s.random ? static_cast<int32_t>(tick_ms % 7) : habitat_of_stored_scene(read_key(path, "scene", 0));
  const int language = read_key(path, "language", 0);
  selection.language = language >= 0 && language <= 6 ? language : 0;
  selection.population_level = level_of_count(read_key(path, "count", 10));
  selection.lighting_mode = read_key(path, "lighting", s.night ? 2 : 0);
  selection.gesture_mode = read_flag(path, "gestureMode");
  selection.camera = read_flag(path, "camera");
  selection.microphone = read_flag(path, "microphone");
  s.hide_interaction_guide = read_flag(path, "hideInteractionGuide");
  selection.debug_input = read_flag(path, "debugInput");
  s.fps_limit = read_key(path, "fps", 30) == 60 ? 60 : 30;
  return s;
}

void write_settings(const std::string& path, const SettingsValues& v) {
  if (path.empty()) return;
  write_key(path, "hideInteractionGuide", v.hide_interaction_guide);
  write_key(path, "language", v.language);
  write_key(path, "scene", v.scene);
  write_key(path, "count", v.count);
  write_key(path, "random", v.random);
  write_key(path, "night", v.night);
  write_key(path, "lighting", v.lighting);
  write_key(path, "gestureMode", v.gesture_mode);
  write_key(path, "camera", v.camera);
  write_key(path, "microphone", v.microphone);
  write_key(path, "debugInput", v.debug_input);
  write_key(path, "rotate", v.rotate);
  write_key(path, "fps", v.fps);
}

}  // namespace tidemere
