// Everything of the in-scene interface that lives between frames: the
// settings panel, the scene bar, the status line and what the shell copies
// in for them (device status, applied values, run mode).
#pragma once

#include "overlay/scene_bar.h"
#include "overlay/settings_panel.h"
#include "overlay/status_line.h"

namespace tidemere {

struct InterfaceState {
  SettingsPanel panel;
  SceneBar bar;
  StatusLine status;
  DeviceStatus devices;
  // Applied values, refreshed by the shell before each frame.
  int applied_language = 0;  // Settings "language" 0..6
  int system_language = 1;   // language index 0..5
  int habitat_choice = 0;    // 0..7
  int lighting_mode = 0;
  bool messages_on = false;
  bool gesture_mode = false;
  bool screen_saver_run = false;
  bool full_screen = false;  // or the exit button asked for by the options
  double status_clock = -1;  // replay clock for the status line; -1 none
};

// The language index 0..5 labels are read in: the pending language while
// the panel is open, else the applied one; 0 follows the system language.
int interface_language(const InterfaceState& state);

// The panel and scene bar are off in a screen saver and while the panel is
// open; the bar only answers when neither holds.
inline bool bar_blocked(const InterfaceState& state) { return state.panel.open || state.screen_saver_run; }

}  // namespace tidemere
