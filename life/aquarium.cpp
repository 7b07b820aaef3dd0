/*
 * Moves the aquarium forward by one frame of real time. Lighting timers and the day/night blend
 * take the frame's time directly, while animals move in fixed steps paid for from an accumulator,
 * so their motion does not depend on the frame rate. The rotation timer runs last. The director
 * holds the scene, pending scene, timers and blend these functions share.
 */
#include "life/aquarium.h"

#include <algorithm>
#include <cmath>

#include "life/habitat_motion.h"

namespace tidemere {

namespace {

constexpr double longest_frame = 0.15;
constexpr double lighting_recheck_seconds = 15;
constexpr double rotation_seconds = 60;

void run_lighting_timers(Aquarium& aq, double dt) {
  SceneDirector& d = aq.director;
  d.auto_timer += dt;
  if (d.lighting == LightingMode::automatic && d.auto_timer >= lighting_recheck_seconds) {
    set_lighting(aq, static_cast<int>(LightingMode::automatic));
  } else if (d.lighting == LightingMode::random_minute) {
    d.flip_countdown -= dt;
    if (d.flip_countdown <= 0) {
      // A long frame can pass several flips, and an even number cancels out. Overshoot 10 means
      // one flip with 50 seconds left; overshoot 70 means two, so night stays as it was, again
      // with 50 left.
      const double overshoot = -d.flip_countdown;
      if (std::fmod(overshoot, 120.0) < 60.0) d.night = !d.night;
      d.flip_countdown = 60.0 - std::fmod(overshoot, 60.0);
    }
  }
}

void run_blend(Aquarium& aq, double dt) {
  SceneDirector& d = aq.director;
  aq.fade_timer = std::max(aq.fade_timer - std::max(dt, 0.0), 0.0);
  const int target = d.night ? night_blend_max : 0;
  if (d.blend == target) return;
  // The blend is a whole number, so the fraction of a step is carried over: a step of 2.75 moves 2
  // and keeps 0.75. Without the carry, short frames would never move it.
  const double step = d.blend_speed * std::clamp(dt, 0.0, night_blend_max / d.blend_speed) + d.blend_carry;
  const int whole = static_cast<int>(step);
  d.blend = std::clamp(d.blend + (target > d.blend ? whole : -whole), 0, night_blend_max);
  d.blend_carry = step - whole;
  if (d.blend == target) d.blend_carry = 0;
}

void run_rotation_timer(Aquarium& aq, double dt, bool panel_open) {
  SceneDirector& d = aq.director;
  // The timer is held here, not reset, and resumes from the same value.
  if (panel_open || d.pending_scene >= 0) return;
  d.rotation_timer += std::max(dt, 0.0);
  if (d.rotation_timer < rotation_seconds) return;
  if (d.rotating) {
    next_random_habitat(aq);
  } else if (d.scene_chosen && d.scene < first_habitat_scene) {
    select_habitat(aq, 0);
  }
}

}  // namespace

Aquarium make_aquarium(uint32_t seed) {
  Aquarium aq;
  aq.director.generator.seed(seed);
  return aq;
}

void simulation_step(Aquarium& aq, double dt, bool panel_open) {
  if (aq.director.scene_chosen) run_lighting_timers(aq, dt);
  run_blend(aq, dt);
  // Caps a stalled frame at about nine steps; time beyond that is dropped, not caught up later.
  aq.accumulator += std::clamp(dt, 0.0, longest_frame);
  while (aq.accumulator >= step_seconds) {
    const int scene = aq.director.scene;
    if (scene < first_habitat_scene) {
      school_step(aq.school, reef_layout_of(aq, scene), static_cast<float>(step_seconds), aq.clock);
    } else {
      habitat_step(aq.habitat, static_cast<float>(step_seconds), aq.clock);
    }
    aq.clock += step_seconds;
    aq.accumulator -= step_seconds;
  }
  run_rotation_timer(aq, dt, panel_open);
}

void paused_update(Aquarium& aq, double dt) { run_blend(aq, dt); }

void start_life(Aquarium& aq) {
  SceneDirector& d = aq.director;
  d.life_ready = true;
  // The blend jumps to its target, so the first scene does not fade in from the other lighting.
  d.blend = d.night ? night_blend_max : 0;
  d.blend_carry = 0;
  load_scene(aq, d.scene);
}

bool apply_pending_scene(Aquarium& aq) {
  SceneDirector& d = aq.director;
  if (d.pending_scene < 0) return false;
  const double rotation = d.rotation_timer;
  load_scene(aq, d.pending_scene);
  d.rotation_timer = rotation;
  d.pending_scene = -1;
  return true;
}

void mark_frame_rendered(Aquarium& aq) { aq.director.deferring = true; }

int shown_scene(const Aquarium& aq) {
  return aq.director.pending_scene >= 0 ? aq.director.pending_scene : aq.director.scene;
}

const ReefLayout& reef_layout_of(const Aquarium& aq, int scene) {
  // Static because a reference to it is returned.
  static const ReefLayout open_tank{};
  if (scene < 0 || scene >= static_cast<int>(aq.host.layouts.size())) return open_tank;
  return aq.host.layouts[scene];
}

float night_factor(const Aquarium& aq) {
  const float s = static_cast<float>(aq.director.blend) / night_blend_max;
  // Eases both ends: a quarter of the way gives about 0.16, halfway gives 0.5.
  return s * s * (3.0f - 2.0f * s);
}

}  // namespace tidemere
