// Where the clock furnishing stands in each scene, as fractions of a 16:9
// frame, and its rectangle on a target of any aspect. Habitat animals that
// avoid the clock are kept clear of this rectangle.
#pragma once

#include <array>

#include "life/habitat_life.h"

namespace tidemere {

struct ClockPlacement {
  float x;      // horizontal centre
  float y;      // bottom edge
  float width;  // fraction of the frame width
};

inline constexpr std::array<ClockPlacement, 12> clock_placements{{
    {0.61f, 0.94f, 0.154f}, {0.32f, 0.94f, 0.148f}, {0.71f, 0.94f, 0.148f}, {0.67f, 0.94f, 0.15f},
    {0.35f, 0.94f, 0.15f},  {0.57f, 0.94f, 0.15f},  {0.77f, 0.945f, 0.151f}, {0.63f, 0.953f, 0.15f},
    {0.72f, 0.946f, 0.155f}, {0.79f, 0.93f, 0.14f}, {0.71f, 0.951f, 0.159f}, {0.936f, 1.013f, 0.144f},
}};

// The clock's rectangle (left, top, width, height as fractions of the target)
// for a scene on a target of `aspect` = width / height, given the size of the
// scene's clock face in texels. Wider frames than 16:9 keep the clock's pixel
// size and its place in a centred 16:9 frame; narrower ones scale it down.
ClockRect clock_rect_for(int scene, float aspect, float face_width, float face_height);

}  // namespace tidemere
