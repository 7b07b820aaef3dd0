// How recognised events reach the reef school: which events pass their
// cool-downs, the cool-downs they set, and the school's response to each.
// The status line and the habitat animals' responses live elsewhere; the
// caller hands an admitted event to them itself.
#pragma once

#include <cstdint>

namespace tidemere {

struct Aquarium;

// Event kinds, as the sensing side numbers them.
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

// True when an event of this kind is to be answered now: not empty, the
// window has a size, and no cool-down blocks it. An admitted event sets the
// cool-downs of its kind on the simulation clock.
bool admit_event(Aquarium& aquarium, int kind, int window_width, int window_height);

// The reef school's response to an admitted event at (x, y), fractions of the
// window already mirrored, with velocity (vx, vy) for motion targets and the
// window's aspect (width / height). Does nothing outside reef scenes.
void respond_reef(Aquarium& aquarium, int kind, float x, float y, float vx, float vy, float aspect);

// A click on the water: the nearest fish come closer, as for a hand, without
// cool-downs. Only once the scene's life is loaded and the window has a size.
void approach_click_reef(Aquarium& aquarium, int x, int y, int width, int height);

}  // namespace tidemere
