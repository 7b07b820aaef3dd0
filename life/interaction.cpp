/*
 * Carries sensor events to the animals of the current scene. react stores the readings and passes
 * the camera's and then the microphone's event through admit_event, which both tests and sets the
 * cool-downs. Admitted events are recorded and go to respond, which picks the reef or the habitat
 * version. A click enters at respond and so bypasses the cool-downs, while a scripted run enters
 * at react and is subject to them. Cool-downs and motion following use the aquarium's own clock,
 * the microphone meter the time passed in.
 */
#include "life/interaction.h"

#include <algorithm>
#include <cmath>

#include "life/aquarium.h"
#include "life/fish_responses.h"
#include "life/habitat_responses.h"

namespace tidemere {

namespace {

// A microphone level (linear, 0..1) on the meter's 80 dB scale.
float meter_of_level(float level) {
  // The floor avoids the logarithm of zero and matches the bottom of the scale: 0.0001 is -80 dB
  // and reads 0, 0.01 is -40 dB and reads 0.5.
  const float db = 20.0f * std::log10(std::max(level, 0.0001f));
  return std::clamp((db + 80.0f) / 80.0f, 0.0f, 1.0f);
}

void update_meter(Aquarium& aq, const SensorSnapshot& microphone, double now) {
  SensingState& s = aq.sensing;
  if (microphone.status == sensor_status::running) {
    if (microphone.level > 0.0005f) s.last_loud_time = now;
    // Rises at once and falls by at most 14% per call, so the speed of the fall depends on how
    // often this runs.
    s.meter = std::max(meter_of_level(microphone.level), 0.86f * s.meter);
  } else {
    s.meter = 0;
    // Time without a running microphone does not count as silence; the quiet period starts when it
    // runs.
    s.last_loud_time = now;
  }
}

void answer(Aquarium& aq, const InteractionEvent& event, int width, int height) {
  // Comes first so that a refused event leaves the record and the count untouched. It also rejects
  // a zero height, which the aspect below divides by.
  if (!admit_event(aq, event.kind, width, height)) return;
  aq.last_event = event;
  ++aq.events_admitted;
  if (aq.host.record_event) aq.host.record_event(event);
  respond(aq, event, static_cast<float>(width) / static_cast<float>(height));
}

// A motion target a little ahead of where it was seen, to make up for the
// time the recognition took.
void predicted(float x, float y, float vx, float vy, float& px, float& py) {
  // A target at 0.5 with velocity 2 is aimed at 0.63; the clamp keeps fast ones inside the frame.
  px = std::clamp(x + 0.065f * vx, 0.0f, 1.0f);
  py = std::clamp(y + 0.065f * vy, 0.0f, 1.0f);
}

}  // namespace

void react(Aquarium& aq, const SensorSnapshot& camera, const SensorSnapshot& microphone, int width, int height,
           double now) {
  aq.sensing.camera_status = camera.status;
  aq.sensing.camera_presence = camera.presence;
  aq.sensing.microphone_status = microphone.status;
  update_meter(aq, microphone, now);
  // With the camera first, a clap heard in the same call cannot block the camera's hand event. If
  // both are admitted, the microphone's event is the one left in last_event.
  answer(aq, camera.event, width, height);
  answer(aq, microphone.event, width, height);
}

bool admit_event(Aquarium& aq, int kind_value, int width, int height) {
  const auto kind = static_cast<InteractionKind>(kind_value);
  // Zero is the empty event. The test runs before any cool-down is written, so a rejected call
  // changes nothing.
  if (kind_value <= 0 || kind_value > last_interaction_kind || width <= 0 || height <= 0) return false;
  const double t = aq.clock;
  const bool minor = kind == InteractionKind::person || kind == InteractionKind::hand || kind == InteractionKind::wave ||
                     kind == InteractionKind::motion;
  // Beckon, clap, knock, farewell, left, right and push are not held back by either cool-down. A
  // hand has to pass both.
  if (minor && t < aq.minor_block) return false;
  if (kind == InteractionKind::hand && t < aq.hand_block) return false;
  // Deadlines are overwritten, not extended: a person at time 0 blocks hands until 3.5, and a clap
  // at 1 changes that to 3.4. Hand, wave and motion set none, so motion can be answered on
  // successive calls.
  switch (kind) {
    case InteractionKind::person: aq.hand_block = t + 3.5; break;
    case InteractionKind::beckon:
      aq.minor_block = t + 1.5;
      aq.hand_block = t + 3.5;
      break;
    case InteractionKind::clap: case InteractionKind::knock: case InteractionKind::farewell:
      aq.hand_block = t + 2.4;
      aq.minor_block = t + 0.85;
      break;
    case InteractionKind::left: case InteractionKind::right: aq.hand_block = t + 3.1; break;
    case InteractionKind::push:
      aq.hand_block = t + 3.1;
      aq.minor_block = t + 1.5;
      break;
    default: break;
  }
  return true;
}

void respond(Aquarium& aq, const InteractionEvent& e, float aspect) {
  if (aq.director.scene < first_habitat_scene) {
    respond_reef(aq, e.kind, e.x, e.y, e.vx, e.vy, aspect);
  } else {
    respond_habitat(aq, e.kind, e.x, e.y, e.vx, e.vy, aspect);
  }
}

void respond_reef(Aquarium& aq, int kind_value, float x, float y, float vx, float vy, float aspect) {
  // Checked here as well as in respond, so that the layout is looked up for reef scenes alone even
  // on a direct call.
  if (aq.director.scene >= first_habitat_scene) return;
  FishSchool& school = aq.school;
  const ReefLayout& layout = reef_layout_of(aq, aq.director.scene);
  switch (static_cast<InteractionKind>(kind_value)) {
    case InteractionKind::person: case InteractionKind::beckon: gather(school, screen_to_tank(x, y, aspect, false)); break;
    case InteractionKind::hand:
      // Approaching waits until the scene's life is loaded; the other responses have no such
      // check.
      if (aq.director.life_ready) approach(school, layout, screen_to_tank(x, y, aspect, false));
      break;
    case InteractionKind::wave: scatter(school, layout, screen_to_tank(x, y, aspect, false), false); break;
    case InteractionKind::clap: case InteractionKind::knock: case InteractionKind::farewell:
      // The final true marks the strong scatter for sounds and farewell; a wave passes false.
      scatter(school, layout, screen_to_tank(x, y, aspect, false), true);
      break;
    case InteractionKind::left: swim_side(school, layout, -1); break;
    case InteractionKind::right: swim_side(school, layout, +1); break;
    case InteractionKind::push: swim_away(school, layout); break;
    case InteractionKind::motion: {
      float px = 0, py = 0;
      predicted(x, y, vx, vy, px, py);
      // The same clock has to be passed on successive calls, as following depends on the time
      // between them.
      follow(school, layout, screen_to_tank(px, py, aspect, true), aq.clock);
      break;
    }
    default: break;
  }
}

void respond_habitat(Aquarium& aq, int kind_value, float x, float y, float vx, float vy, float aspect) {
  if (aq.director.scene < first_habitat_scene) return;
  HabitatLife& life = aq.habitat;
  switch (static_cast<InteractionKind>(kind_value)) {
    case InteractionKind::person: case InteractionKind::beckon: gather(life, x, y, aspect); break;
    case InteractionKind::hand:
      // Frame fractions are passed on unchanged, since the habitat functions convert them with the
      // aspect themselves.
      if (aq.director.life_ready) attract_or_scatter(life, x, y, aspect, false, false);
      break;
    case InteractionKind::wave: attract_or_scatter(life, x, y, aspect, true, false); break;
    case InteractionKind::clap: case InteractionKind::knock: case InteractionKind::farewell:
      attract_or_scatter(life, x, y, aspect, true, true);
      break;
    case InteractionKind::left: swim_sideways(life, -1); break;
    case InteractionKind::right: swim_sideways(life, +1); break;
    case InteractionKind::push: swim_away(life); break;
    case InteractionKind::motion: {
      float px = 0, py = 0;
      predicted(x, y, vx, vy, px, py);
      follow_motion(life, px, py, aspect, aq.clock);
      break;
    }
    default: break;
  }
}

void approach_click(Aquarium& aq, int x, int y, int width, int height) {
  if (!aq.director.life_ready || width <= 0 || height <= 0) return;
  InteractionEvent hand;
  hand.kind = static_cast<int32_t>(InteractionKind::hand);
  // Pixels become fractions of the window, the form events use. The size check above keeps both
  // divisions valid.
  hand.x = static_cast<float>(x) / static_cast<float>(width);
  hand.y = static_cast<float>(y) / static_cast<float>(height);
  respond(aq, hand, static_cast<float>(width) / static_cast<float>(height));
}

void deliver_replay(Aquarium& aq, std::span<const InteractionEvent> events, size_t& next, double scripted_time,
                    int width, int height, double now) {
  const SensorSnapshot microphone{};
  // Stops at the first event still to come, so the events must be in time order. An event exactly
  // at scripted_time is due.
  while (next < events.size() && !(events[next].time > scripted_time)) {
    SensorSnapshot camera;
    camera.event = events[next];
    react(aq, camera, microphone, width, height, now);
    // Moves on even when the event was refused, so a blocked event is dropped and not tried again.
    // Events due in one step see the same aquarium clock: a hand right after an admitted person is
    // lost.
    ++next;
  }
}

}  // namespace tidemere
