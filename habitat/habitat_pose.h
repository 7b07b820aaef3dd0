// Where a point of a habitat model lies in the drawing space (x right, y up,
// z toward the viewer) when its animal rests: no gait, pulse or sway. The
// habitat vertex stage poses every animal the same way before it animates
// it; placement checks and tests use this to see animals where they are
// drawn.
#pragma once

#include <array>
#include <cstdint>

#include "life/habitat_life.h"
#include "life/vec3.h"

namespace tidemere {

// Radians by which a resting ray (kind 7) is tipped toward the viewer after
// its heading turn, so its back shows whichever way it faces.
inline constexpr float resting_ray_tilt = 0.42f;
// A ray's body lies this far (model units) below its model's origin, so the
// place given for a ray is above it and the ray itself lies on the sand
// below; it is tipped about its own body.
inline constexpr float ray_body_drop = 0.5f;

Vec3 rest_pose(uint32_t kind, const std::array<float, 3>& model_point, const HabitatAnimal& animal);

}  // namespace tidemere
