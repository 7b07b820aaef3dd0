// The settings store: the user's choices in the section "aquarium" of
// aquarium.ini, read once at start-up and written back after the user
// changes something. Everything is a decimal integer; booleans are 0 or 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "life/scene_selection.h"
#include "platform/ini_file.h"

namespace tidemere {

inline constexpr const char* settings_section = "aquarium";

// The file's values after the read rules. The selection goes to the scene
// director; the flags go to the aquarium state and the application.
struct LoadedSettings {
  bool night = false;
  bool random = false;
  bool rotate = false;
  bool hide_interaction_guide = false;
  // Habitat 0..6, population level 0..2, lighting mode, devices, language
  // (0 = system, 1..6 = zh, en, ja, ko, de, fr), debugInput, gestureMode.
  SceneSelection selection;
  int fps_limit = 30;  // 30 or 60
};

// The live values written back, in the file's key order.
struct SettingsValues {
  bool hide_interaction_guide = false;
  int language = 0;
  int scene = 0;  // SceneIndex of the pending scene, else the current one
  int count = 10; // number of animals, not the level
  bool random = false;
  bool night = false;
  int lighting = 0;
  bool gesture_mode = false;
  bool camera = false;
  bool microphone = false;
  bool debug_input = false;
  bool rotate = false;
  int fps = 30;
};

using EnvironmentLookup = std::function<const char*(const char* name)>;

// $LOCALAPPDATA/Tidemere/aquarium.ini when LOCALAPPDATA is set (and shorter
// than 260 characters: a longer value means no settings at all), else
// $XDG_DATA_HOME/Tidemere/aquarium.ini, else ~/.local/share/Tidemere/aquarium.ini.
// Empty when no folder is known: the run then never reads nor writes.
std::string settings_path(const EnvironmentLookup& environment);

// Reads the file once with every read rule; missing keys and a missing or
// unreadable file give the defaults. With "random" set the habitat is tick_ms modulo 7.
LoadedSettings read_settings(const std::string& path, uint64_t tick_ms);

// The keys and their decimal texts, in the file's order.
std::vector<IniEntry> settings_entries(const SettingsValues& values);

// Writes all keys in order in one replace of the whole file, creating the
// folder when missing. Failures are ignored: the settings are a
// convenience, never a reason to stop.
void write_settings(const std::string& path, const SettingsValues& values);

}  // namespace tidemere
