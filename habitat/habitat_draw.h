// Drawing one habitat frame: the optional shadow cast, then inside the main
// pass the water, the backdrop, the solid layer back to front, the clock
// furnishing, the plume, the floating animals, the sand puffs of "Shell
// sands" and the overlay.
#pragma once

#include <array>
#include <functional>

#include "habitat/habitat_renderer.h"
#include "life/habitat_life.h"
#include "render/frame.h"

namespace tidemere {

// The other renderers' parts of a habitat frame; an empty function draws nothing.
struct HabitatFrameHooks {
  // The clock place of the scene at the target's aspect (for the keep-out).
  std::function<ClockRect(int scene, float aspect)> clock_rect;
  std::function<void(int scene, float night, float clock)> draw_clock_furnishing;
  // Habitat number (index + 1), animal count, upper water colour, night factor.
  std::function<void(int habitat_number, int animals, std::array<float, 3> tint, float night)> draw_overlay;
};

// Draws the resident habitat with life's animals into in.pass (which this
// begins and ends). Nothing is drawn when no habitat is resident. Loads the
// panoramic bank on the first wide frame; its errors end the frame.
void draw_habitat(HabitatScene& renderer, HabitatLife& life, const HabitatPassInputs& in,
                  const HabitatFrameHooks& hooks);

}  // namespace tidemere
