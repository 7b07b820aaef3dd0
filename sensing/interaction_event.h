// One recognised interaction, as the camera and microphone bodies post it
// and as the aquarium reads it.
#pragma once

#include <cstdint>

namespace tidemere {

struct InteractionEvent {
  int32_t kind = 0;  // InteractionKind of life/interaction.h; 0 = none
  float x = 0.5f;    // image fractions, mirrored for the screen
  float y = 0.5f;
  double time = 0;           // steady-clock seconds when it was seen; 0 = none
  float confidence = -1.0f;  // 0..1, -1 when the source gives none
  float vx = 0;              // motion targets: image widths and heights per second
  float vy = 0;
};

// kind 0 at the centre, no time, no confidence, no velocity.
inline constexpr InteractionEvent neutral_event{};

}  // namespace tidemere
