// One reef fish: its activity, pose, motion, swimming phases and the state of
// its responses to the viewer. The school keeps its fish contiguously.
#pragma once

#include <cstdint>
#include <string_view>

#include "life/vec3.h"

namespace tidemere {

enum class Activity : int32_t {
  cruise = 0,
  inspect = 1,
  hover = 2,
  approach = 3,
  startle = 4,
  guided = 5,
  gathering = 6,
  feeding = 7,
};

// The name the motion trace writes for an activity.
std::string_view activity_name(Activity activity);

struct Fish {
  Activity activity = Activity::cruise;
  float x = 0, y = 0, z = 0;
  Vec3 target{};            // destination point
  float yaw = 0;            // heading about the vertical axis, in [-pi, pi]
  float pitch = 0;          // nose-up angle
  float bank = 0;           // roll angle
  float turn = 0;           // yaw rate, rad/s
  float speed = 0;          // forward speed, units/s
  float drive = 0;          // swimming effort 0..1
  float swim_phase = 0;     // body wave, [0, 2pi)
  float fin_phase = 0;      // [0, 2pi)
  float breath_phase = 0;   // [0, 2pi)
  float timer = 0;          // seconds left in the current activity
  float size = 0;           // body size factor and render scale
  float tempo = 0;          // per-fish rate factor
  int32_t mesh_kind = 0;    // 1, 30, 31, 32, 33 or 34
  float guide_duration = 0; // guided swim length; 0 = no arc
  float guide_delay = 0;    // time before a guided swim steers
  float guide_speed = 1;    // speed factor of a guided swim
  Vec3 guide_arc{};         // peak offset of the guided swim's arc
  Vec3 follow_anchor{};     // point followed in motion-follow mode
  double follow_seen = -10.0;       // last time a motion target was seen
  double follow_since = 0.0;        // time following began
  double follow_rest_until = -10.0; // motion targets ignored until then
  float follow_side = 1.0f;         // +1 or -1
  uint32_t rng = 1;                 // xorshift32 state
};

inline Vec3 position(const Fish& f) { return {f.x, f.y, f.z}; }
inline void set_position(Fish& f, Vec3 p) { f.x = p.x; f.y = p.y; f.z = p.z; }

// The three body-bend offsets the renderer and the trace derive from a fish.
struct BodyBend {
  float midbody = 0;
  float peduncle = 0;
  float tail = 0;
};
BodyBend body_bend(const Fish& fish);

}  // namespace tidemere
