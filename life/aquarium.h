// The aquarium's mind as the shell owns it: the scene director, the reef
// school, the habitat animals, lighting and the simulation clock, with the
// entry points the frame loop calls. The director's operations for keys, the
// scene bar and the settings panel are in life/scene_director.h, included
// here. Everything is plain data driven by fixed steps; the few things that
// live outside (the asset pack's reef layouts, reading a habitat pack, the
// clock's rectangle, the local hour) come in through `LifeHost`.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "life/fish_school.h"
#include "life/habitat_life.h"
#include "life/reef_layout.h"
#include "life/scene_director.h"
#include "life/scene_selection.h"
#include "sensing/interaction_event.h"

namespace tidemere {

struct LifeHost {
  // The six reef layouts of the asset pack (empty before it is read; a reef
  // scene without its layout is populated as an open tank).
  std::span<const ReefLayout> layouts;
  // Makes habitat `index` the resident one (-1 unloads) and returns what life
  // needs of its pack. Reading a pack that is already resident is skipped by
  // the habitat renderer. May throw the pack reader's errors.
  std::function<HabitatRoster(int index)> load_habitat;
  // The clock furnishing's rectangle for a scene at an aspect ratio; with the
  // clock pack's face sizes this is clock_rect_for (life/clock_placement.h).
  std::function<ClockRect(int scene, float aspect)> clock_rect;
  // The local wall-clock hour 0-23, consulted by the "Auto" lighting.
  std::function<int()> local_hour;
  // The status line's record of each admitted event (optional).
  std::function<void(const InteractionEvent&)> record_event;
};

// The sensors as the panel shows them, copied from each frame's readings.
struct SensingState {
  int32_t camera_status = 0;      // SensorStatus
  int32_t camera_presence = 0;    // 0 nobody, 1 person, 2 hand
  int32_t microphone_status = 0;  // SensorStatus
  float meter = 0;                // microphone level meter 0..1
  double last_loud_time = 0;      // steady-clock seconds of the last sound above the floor
};

struct Aquarium {
  LifeHost host;
  SceneDirector director;
  FishSchool school;
  HabitatLife habitat;
  double clock = 0;        // simulation clock, seconds, reset on scene load
  double accumulator = 0;  // time not yet stepped
  double fade_timer = 0;   // scene cross-fade seconds left (set by the renderer)
  double hand_block = 0;   // simulation time until hand events are ignored
  double minor_block = 0;  // ... person, hand, wave and motion events
  SensingState sensing;
  InteractionEvent last_event{};  // the last admitted event, with its own time
  uint32_t events_admitted = 0;   // admitted events since start
};

// A new aquarium whose director draws from a generator seeded with `seed`
// (the program passes a value from std::random_device).
Aquarium make_aquarium(uint32_t seed);

// ---- Frame loop -------------------------------------------------------------

// Lighting timers, blend, fixed 1/60 s life steps of the current scene, then
// the one-minute rotation (which waits while the settings panel is open).
void simulation_step(Aquarium& aquarium, double dt, bool panel_open);
// A held aquarium: only the cross-fade countdown and the day/night blend move.
void paused_update(Aquarium& aquarium, double dt);
// After the asset pack is read: life becomes ready, the blend starts at the
// lighting's target, and the current scene is loaded with its animals.
void start_life(Aquarium& aquarium);
// Renderer, at the start of a frame: loads a pending scene (keeping the
// rotation timer) and clears it. Returns true when a scene was loaded.
bool apply_pending_scene(Aquarium& aquarium);
// Renderer, after the first committed frame: scene changes defer from now on.
void mark_frame_rendered(Aquarium& aquarium);
// The scene on screen once pending changes apply.
int shown_scene(const Aquarium& aquarium);
// Night factor n = s^2 (3 - 2s) of the blend.
float night_factor(const Aquarium& aquarium);
// The reef layout of a reef scene, or an open tank when the pack has none.
const ReefLayout& reef_layout_of(const Aquarium& aquarium, int scene);

}  // namespace tidemere
