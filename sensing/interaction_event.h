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

// Worker states as the panel shows them.
enum class SensorStatus : int32_t {
  off = 0,
  connecting = 1,
  running = 2,
  access_denied = 3,
  unavailable = 4,
  pose_unavailable = 5,
};

// What one sensor worker reports to the main thread in a frame.
struct SensorSnapshot {
  int32_t status = 0;        // SensorStatus
  InteractionEvent event{};
  int32_t event_count = 0;   // events posted since the worker was configured
  float level = 0;           // microphone: loudest level since the last read
  uint8_t flag = 0;          // posted with the last frame or block
  int32_t presence = 0;      // camera: 0 nobody, 1 person, 2 hand
};

}  // namespace tidemere
