// The records the sensing side hands to the rest of the program: one
// recognised interaction, and what the main thread reads of a sensor worker
// each frame. Plain values only, so the aquarium's life can take them without
// depending on devices or recognisers.
#pragma once

#include <cstdint>

namespace tidemere {

// Event kinds, numbered as the recognisers and the replay file give them.
enum class InteractionKind : int32_t {
  none = 0,
  person = 1,
  hand = 2,
  wave = 3,
  clap = 4,
  knock = 5,
  left = 6,
  right = 7,
  push = 8,
  beckon = 9,
  farewell = 10,
  motion = 11,
};

inline constexpr int32_t last_interaction_kind = static_cast<int32_t>(InteractionKind::motion);

// One recognised interaction. Positions are fractions of the camera image,
// already mirrored as the viewer sees the screen; the neutral event is the
// default value.
struct InteractionEvent {
  int32_t kind = 0;         // InteractionKind
  float x = 0.5f;
  float y = 0.5f;
  double time = 0;          // seconds the event was seen (steady or scripted clock)
  float confidence = -1.0f; // 0..1, -1 when the source gives none
  float vx = 0, vy = 0;     // motion target velocity, image fractions per second
};

// kind 0 at the centre, no time, no confidence, no velocity.
inline constexpr InteractionEvent neutral_event{};

// Worker states as the panel shows them.
namespace sensor_status {
inline constexpr int32_t off = 0;
inline constexpr int32_t connecting = 1;  // switched on, nothing posted yet
inline constexpr int32_t running = 2;     // set by every posted frame or block
inline constexpr int32_t access_denied = 3;
inline constexpr int32_t unavailable = 4;  // missing, busy, unplugged, failed
inline constexpr int32_t pose_unavailable = 5;
}  // namespace sensor_status

// What one sensor worker reports to the main thread in a frame.
struct SensorSnapshot {
  int32_t status = sensor_status::off;
  InteractionEvent event;
  int32_t count = 0;     // frames or blocks posted since the worker was last configured
  float level = 0;       // largest level posted since the last read (microphone)
  uint8_t flag = 0;      // posted with the last frame or block
  int32_t presence = 0;  // camera: 0 nobody, 1 person, 2 hand
};

}  // namespace tidemere
