/*
 * Turns keys, scene bar commands and panel results into a scene number, an animal count and a
 * lighting mode. Habitat choices run through select_habitat, which picks the scene, and
 * request_scene, which loads it at once or, while deferring, parks it in pending_scene. What is
 * chosen is therefore read with pending_or_current, not from scene alone. Until life_ready is set,
 * scene and count are only recorded. begin_panel has to come before panel_action, which does
 * nothing without a held restore point.
 */
#include "life/scene_director.h"

#include <algorithm>
#include <utility>

#include "life/aquarium.h"
#include "life/habitat_placement.h"

namespace tidemere {

namespace {

constexpr float standard_aspect = 16.0f / 9.0f;

int pending_or_current(const SceneDirector& d) { return d.pending_scene >= 0 ? d.pending_scene : d.scene; }

// An unbiased draw in [0, n) from the generator, the same on every platform.
uint32_t bounded(std::mt19937& gen, uint32_t n) {
  // Computes 2^32 mod n in 32 bits and rejects that many values at the top, so each remainder is
  // equally likely. For n = 6, 4294967295 % 6 + 1 = 4, draws above 4294967291 are repeated, and 6
  // x 715827882 values remain. The outer % n gives 0 when n divides 2^32. n must not be 0.
  const uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % n + 1u) % n;
  uint32_t x;
  do {
    x = static_cast<uint32_t>(gen());
  } while (x > limit);
  return x % n;
}

template <size_t N>
void shuffle(std::array<int32_t, N>& order, std::mt19937& gen) {
  // Each place from the end swaps with one at or before it; i + 1 lets an entry stay where it is.
  for (uint32_t i = N - 1; i > 0; --i) std::swap(order[i], order[bounded(gen, i + 1)]);
}

int next_reef_layout(SceneDirector& d) {
  if (d.reef_cursor < 0 || d.reef_cursor >= 6) {
    shuffle(d.reef_order, d.generator);
    // Layouts within one pass differ, so a repeat could only come where two passes meet; swapping
    // the first two entries prevents it.
    if (d.reef_order[0] == d.reef_last) std::swap(d.reef_order[0], d.reef_order[1]);
    d.reef_cursor = 0;
  }
  return d.reef_order[d.reef_cursor++];
}

}  // namespace

// Resets the clocks, then replaces the animals. pending_scene is left alone, so a caller that
// loads a pending scene clears it itself.
void load_scene(Aquarium& aq, int scene) {
  SceneDirector& d = aq.director;
  scene = std::clamp(scene, 0, scene_count - 1);
  aq.clock = 0;
  aq.accumulator = 0;
  d.rotation_timer = 0;
  aq.hand_block = 0;
  aq.minor_block = 0;
  d.scene = scene;
  if (!d.life_ready) return;
  // Scenes 6..11 become pack index 0..5; a reef scene becomes -1.
  const int index = scene >= first_habitat_scene ? scene - first_habitat_scene : -1;
  HabitatRoster pack;
  if (aq.host.load_habitat) pack = aq.host.load_habitat(index);
  // The loader is called with -1 for a reef scene too; its result is dropped here so that no
  // habitat pack stays behind.
  if (index < 0) pack = HabitatRoster{};
  aq.habitat.pack = std::move(pack);
  aq.habitat.keep_left = aq.habitat.keep_bottom = aq.habitat.keep_width = aq.habitat.keep_height = 0;
  aq.habitat.keep_aspect = 0;
  aq.habitat.animals.clear();
  if (index >= 0) {
    place_animals(aq.habitat, d.count);
    const ClockRect rect = aq.host.clock_rect ? aq.host.clock_rect(scene, standard_aspect) : ClockRect{};
    update_keep_out(aq.habitat, standard_aspect, rect);
  } else {
    populate(aq.school, reef_layout_of(aq, scene), scene, d.count);
  }
}

void request_scene(Aquarium& aq, int scene) {
  SceneDirector& d = aq.director;
  if (d.deferring) {
    // Asking for the scene already shown cancels a pending change instead of reloading.
    d.pending_scene = scene == d.scene ? -1 : scene;
  } else {
    load_scene(aq, scene);
  }
}

void select_habitat(Aquarium& aq, int habitat) {
  SceneDirector& d = aq.director;
  d.scene_chosen = true;
  d.rotation_timer = 0;
  int scene;
  if (habitat >= 1) {
    // Habitats 1..6 are scenes 6..11; larger numbers clamp to 11.
    scene = std::min(habitat, 6) + 5;
  } else {
    // Choosing the reef draws a fresh layout each time, even when a reef is already shown. Layout
    // numbers equal scene numbers, so the result serves as both.
    scene = next_reef_layout(d);
    d.reef_last = scene;
  }
  request_scene(aq, scene);
}

void next_random_habitat(Aquarium& aq) {
  SceneDirector& d = aq.director;
  if (d.habitat_cursor < 0 || d.habitat_cursor >= 7) {
    for (int i = 0; i < 7; ++i) d.habitat_order[i] = i;
    shuffle(d.habitat_order, d.generator);
    // Keeps a new pass from starting with the habitat already chosen, so the rotation visibly
    // moves on.
    if (d.habitat_order[0] == habitat_of_scene(pending_or_current(d))) std::swap(d.habitat_order[0], d.habitat_order[1]);
    d.habitat_cursor = 0;
  }
  select_habitat(aq, d.habitat_order[d.habitat_cursor++]);
}

void choose_habitat(Aquarium& aq, int choice) {
  SceneDirector& d = aq.director;
  const int current = d.rotating ? rotation_choice : habitat_of_scene(pending_or_current(d));
  // While rotating, current is 7, so picking the habitat on show still gets past this test and
  // stops the rotation.
  if (choice == current) return;
  if (choice == rotation_choice) {
    d.rotating = true;
    d.rotation_timer = 0;
    d.habitat_cursor = 7;
    next_random_habitat(aq);
  } else {
    d.rotating = false;
    select_habitat(aq, choice);
  }
}

void set_rotation(Aquarium& aq, bool on) {
  SceneDirector& d = aq.director;
  d.rotating = on;
  d.rotation_timer = 0;
  // A cursor of 7 makes the next draw reshuffle instead of resuming an old order.
  d.habitat_cursor = 7;
  if (on) next_random_habitat(aq);
}

void set_count(Aquarium& aq, int count) {
  SceneDirector& d = aq.director;
  d.count = std::clamp(count, 1, max_fish);
  if (!d.life_ready) return;
  // Tests the scene on show, not a pending one; a pending scene takes d.count when load_scene
  // runs.
  if (d.scene < first_habitat_scene) {
    resize(aq.school, reef_layout_of(aq, d.scene), d.count);
  } else {
    place_animals(aq.habitat, d.count);
  }
}

void set_lighting(Aquarium& aq, int mode) {
  SceneDirector& d = aq.director;
  // Each call returns to the slow blend, so callers that want the fast one set blend_speed
  // afterwards.
  d.blend_speed = 120;
  d.auto_timer = 0;
  d.lighting = static_cast<LightingMode>(std::clamp(mode, 0, 3));
  switch (d.lighting) {
    case LightingMode::random_minute: d.flip_countdown = 60; break;
    case LightingMode::automatic: {
      const int hour = aq.host.local_hour ? aq.host.local_hour() : 12;
      // Night runs from 19:00 to 6:59; without a clock from the host, hour 12 means day.
      d.night = hour < 7 || hour > 18;
      break;
    }
    case LightingMode::night: d.night = true; break;
    case LightingMode::day: d.night = false; break;
  }
}

SceneSelection current_selection(const Aquarium& aq) {
  const SceneDirector& d = aq.director;
  SceneSelection s;
  s.habitat_choice = d.rotating ? rotation_choice : habitat_of_scene(pending_or_current(d));
  s.population_level = level_of_count(d.count);
  s.lighting_mode = static_cast<int32_t>(d.lighting);
  s.camera = d.camera;
  s.microphone = d.microphone;
  s.language = d.language;
  s.debug_input = d.debug_input;
  s.gesture_mode = d.gesture_mode;
  return s;
}

void apply_selection(Aquarium& aq, const SceneSelection& sel) {
  SceneDirector& d = aq.director;
  // Skips a habitat that is already chosen, because selecting the reef again would change its
  // layout.
  if (!(d.scene_chosen && sel.habitat_choice == habitat_of_scene(pending_or_current(d)))) {
    select_habitat(aq, sel.habitat_choice);
  }
  d.count = std::clamp(count_of_level(sel.population_level), 1, max_fish);
  if (d.life_ready) set_count(aq, d.count);
  // Before life_ready the mode is set even if unchanged, so that automatic consults the hour at
  // startup.
  if (sel.lighting_mode != static_cast<int32_t>(d.lighting) || !d.life_ready) set_lighting(aq, sel.lighting_mode);
  d.camera = sel.camera;
  d.microphone = sel.microphone;
  d.language = sel.language >= 0 && sel.language <= 6 ? sel.language : 0;
  d.debug_input = sel.debug_input;
  d.gesture_mode = sel.gesture_mode;
}

void habitat_key(Aquarium& aq, int habitat) {
  aq.director.rotating = false;
  select_habitat(aq, habitat);
}

void next_habitat_key(Aquarium& aq) {
  // Adding 8 modulo 7 steps forward by one, from 6 to 0. Stepping from the pending habitat lets
  // quick presses add up.
  habitat_key(aq, (habitat_of_scene(pending_or_current(aq.director)) + 8) % 7);
}

void previous_habitat_key(Aquarium& aq) {
  // Adding 6 modulo 7 steps back by one, from 0 to 6.
  habitat_key(aq, (habitat_of_scene(pending_or_current(aq.director)) + 6) % 7);
}

void population_up(Aquarium& aq) { set_count(aq, count_of_level((level_of_count(aq.director.count) + 1) % 3)); }

void population_down(Aquarium& aq) { set_count(aq, count_of_level((level_of_count(aq.director.count) + 2) % 3)); }

void toggle_rotation(Aquarium& aq) { set_rotation(aq, !aq.director.rotating); }

void day_night_key(Aquarium& aq) {
  set_lighting(aq, aq.director.night ? static_cast<int>(LightingMode::day) : static_cast<int>(LightingMode::night));
  aq.director.blend_speed = 320;
}

bool begin_panel(Aquarium& aq, bool panel_open, SceneSelection& values) {
  if (panel_open) return false;
  SceneDirector& d = aq.director;
  RestorePoint& r = d.restore;
  r.selection = current_selection(aq);
  r.scene = pending_or_current(d);
  r.count = d.count;
  r.scene_chosen = d.scene_chosen;
  r.night = d.night;
  r.auto_timer = d.auto_timer;
  r.flip_countdown = d.flip_countdown;
  r.blend_speed = d.blend_speed;
  // Saving the generator along with both orders makes the draws after a cancel the same as if the
  // panel had never drawn.
  r.generator = d.generator;
  r.reef_order = d.reef_order;
  r.reef_cursor = d.reef_cursor;
  r.reef_last = d.reef_last;
  r.habitat_order = d.habitat_order;
  r.habitat_cursor = d.habitat_cursor;
  r.rotation_timer = d.rotation_timer;
  d.restore_held = true;
  values = r.selection;
  return true;
}

PanelOutcome panel_action(Aquarium& aq, int code, const SceneSelection& pending) {
  SceneDirector& d = aq.director;
  PanelOutcome out;
  if (!d.restore_held) return out;
  // Applying keeps the restore point, so a later cancel still undoes it; codes 3 and 4 release it.
  if (code == 2) {
    choose_habitat(aq, pending.habitat_choice);
    if (pending.population_level != level_of_count(d.count)) set_count(aq, count_of_level(pending.population_level));
    if (pending.lighting_mode != static_cast<int32_t>(d.lighting)) set_lighting(aq, pending.lighting_mode);
    d.language = pending.language >= 0 && pending.language <= 6 ? pending.language : 0;
    d.gesture_mode = pending.gesture_mode;
    d.camera = pending.camera;
    d.microphone = pending.microphone;
    d.debug_input = pending.debug_input;
    out.clear_status_event = !d.debug_input;
  } else if (code == 3) {
    const RestorePoint r = d.restore;
    if (r.scene != pending_or_current(d)) {
      d.rotation_timer = 0;
      if (d.deferring) {
        d.pending_scene = r.scene == d.scene ? -1 : r.scene;
      } else {
        load_scene(aq, r.scene);
      }
    }
    // These fields are written back after the load, which zeroes rotation_timer.
    d.rotating = r.selection.habitat_choice == rotation_choice;
    d.habitat_order = r.habitat_order;
    d.habitat_cursor = r.habitat_cursor;
    d.rotation_timer = r.rotation_timer;
    if (r.count != d.count) set_count(aq, r.count);
    d.scene_chosen = r.scene_chosen;
    d.language = r.selection.language;
    d.gesture_mode = r.selection.gesture_mode;
    d.camera = r.selection.camera;
    d.microphone = r.selection.microphone;
    d.debug_input = r.selection.debug_input;
    out.clear_status_event = !d.debug_input;
    // Set directly, because set_lighting would reset the blend speed and timers and could consult
    // the hour again.
    d.lighting = static_cast<LightingMode>(std::clamp(r.selection.lighting_mode, 0, 3));
    d.night = r.night;
    d.auto_timer = r.auto_timer;
    d.flip_countdown = r.flip_countdown;
    d.blend_speed = r.blend_speed;
    d.generator = r.generator;
    d.reef_order = r.reef_order;
    d.reef_cursor = r.reef_cursor;
    d.reef_last = r.reef_last;
    d.restore_held = false;
  } else if (code == 4) {
    d.camera = pending.camera;
    d.microphone = pending.microphone;
    d.gesture_mode = pending.gesture_mode;
    d.restore_held = false;
  }
  return out;
}

bool scene_bar_action(Aquarium& aq, int command, int item) {
  SceneDirector& d = aq.director;
  const int choice = current_selection(aq).habitat_choice;
  switch (command) {
    // Adding 7 modulo 8 steps back through the seven habitats and the rotation: 0 goes to 7.
    case 2: choose_habitat(aq, (choice + 7) % 8); return true;
    case 3: choose_habitat(aq, (choice + 1) % 8); return true;
    case 4: choose_habitat(aq, item); return true;
    case 5:
      if (item != static_cast<int>(d.lighting)) {
        set_lighting(aq, item);
        // Explicit day or night blends fast; the other two modes keep the 120 from set_lighting.
        if (d.lighting == LightingMode::night || d.lighting == LightingMode::day) d.blend_speed = 320;
      }
      return true;
    case 6: population_down(aq); return true;
    case 7: population_up(aq); return true;
    default: return false;
  }
}

}  // namespace tidemere
