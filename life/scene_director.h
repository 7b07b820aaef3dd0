// The scene director: which of the twelve scenes is shown, how many animals
// live in it, day or night, the random orders of reef layouts and habitats,
// and the operations keys, the scene bar and the settings panel call.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "life/scene_selection.h"

namespace tidemere {

struct Aquarium;

// Everything `begin_panel` saves so that Cancel can undo what the panel tried.
struct RestorePoint {
  SceneSelection selection{};
  int32_t scene = 0;
  int32_t count = 10;
  bool scene_chosen = false;
  bool night = false;
  double auto_timer = 0;
  double flip_countdown = 0;
  double blend_speed = 120;
  std::mt19937 generator{};
  std::array<int32_t, 6> reef_order{};
  int32_t reef_cursor = 6;
  int32_t reef_last = -1;
  std::array<int32_t, 7> habitat_order{};
  int32_t habitat_cursor = 7;
  double rotation_timer = 0;
};

struct SceneDirector {
  int32_t scene = 0;          // current SceneIndex
  int32_t pending_scene = -1; // loaded at the next rendered frame; -1 none
  bool deferring = false;     // true once the first frame was rendered
  bool scene_chosen = false;  // a habitat was chosen: timers and cycling on
  bool rotating = false;      // one-minute random habitat rotation
  std::array<int32_t, 7> habitat_order{0, 1, 2, 3, 4, 5, 6};
  int32_t habitat_cursor = 7; // 7 forces a reshuffle
  std::array<int32_t, 6> reef_order{0, 1, 2, 3, 4, 5};
  int32_t reef_cursor = 6;    // 6 forces a reshuffle
  int32_t reef_last = -1;     // reef layout chosen last
  double rotation_timer = 0;  // since the last habitat or layout choice
  std::mt19937 generator{};   // the director's one random source
  int32_t count = 10;         // animals requested, 1-28
  LightingMode lighting = LightingMode::automatic;
  bool night = false;         // lighting aimed at night
  double auto_timer = 0;      // since the clock was last consulted
  double flip_countdown = 0;  // until the next "Random (1 min)" flip
  int32_t blend = 0;          // NightBlend 0 (day) .. 960 (night)
  double blend_speed = 120;   // blend units per second
  double blend_carry = 0;     // fractional blend units between frames
  bool life_ready = false;    // assets loaded: changes reach the animals
  bool restore_held = false;
  RestorePoint restore{};
  // Stored for the panel and the sensing side.
  bool camera = false;
  bool microphone = false;
  int32_t language = 0;
  bool debug_input = false;
  bool gesture_mode = false;
};

void load_scene(Aquarium& aquarium, int scene);
void request_scene(Aquarium& aquarium, int scene);
void select_habitat(Aquarium& aquarium, int habitat);
void choose_habitat(Aquarium& aquarium, int choice);
void next_random_habitat(Aquarium& aquarium);
void set_rotation(Aquarium& aquarium, bool on);
void set_count(Aquarium& aquarium, int count);
void set_lighting(Aquarium& aquarium, int mode);
void apply_selection(Aquarium& aquarium, const SceneSelection& selection);
SceneSelection current_selection(const Aquarium& aquarium);

// Keys: a habitat named directly (digits 1-7, G-L) clears the rotation and
// selects it even when shown; next/previous step among habitats 0-6.
void habitat_key(Aquarium& aquarium, int habitat);
void next_habitat_key(Aquarium& aquarium);
void previous_habitat_key(Aquarium& aquarium);
// Population one level up or down, cyclically through 4, 10 and 28.
void population_up(Aquarium& aquarium);
void population_down(Aquarium& aquarium);
// R: rotation on or off.
void toggle_rotation(Aquarium& aquarium);
// N: Day when night is aimed at, else Night, at the fast blend speed.
void day_night_key(Aquarium& aquarium);

// Settings panel. `begin_panel` takes the restore point and returns the values
// the panel opens with, or false when the panel is already open.
bool begin_panel(Aquarium& aquarium, bool panel_open, SceneSelection& values);
// What a panel result code asks the rest of the program to do.
struct PanelOutcome {
  bool clear_status_event = false; // hand an empty event to the status line
};
// Codes: 2 apply the pending values live, 3 cancel, 4 saved.
PanelOutcome panel_action(Aquarium& aquarium, int code, const SceneSelection& pending);
// Scene bar commands 2-7; true when the settings should be saved.
bool scene_bar_action(Aquarium& aquarium, int command, int item);

}  // namespace tidemere
