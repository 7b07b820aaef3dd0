/*
 * Turns a model point by drift about x, then heading about y, before scaling and placing it; turns
 * do not commute, so the order matters.
 */
#include "habitat/habitat_pose.h"

#include <cmath>

namespace tidemere {

Vec3 rest_pose(uint32_t kind, const std::array<float, 3>& m, const HabitatAnimal& a) {
  const float cd = std::cos(a.drift), sd = std::sin(a.drift);
  Vec3 p{m[0], m[1] * cd - m[2] * sd, m[1] * sd + m[2] * cd};
  const float ch = std::cos(a.heading), sh = std::sin(a.heading);
  p = {p.x * ch - p.z * sh, p.y, p.x * sh + p.z * ch};
  if (kind == 7) {
    const float ct = std::cos(resting_ray_tilt), st = std::sin(resting_ray_tilt);
    // With a drop of 0.5, (0, -0.5, 0) reaches the origin here and the tilt leaves it fixed.
    p.y += ray_body_drop;
    p = {p.x, p.y * ct - p.z * st, p.y * st + p.z * ct};
    p.y -= ray_body_drop;
  }
  // Placement y grows downward; the drawing space's y grows upward.
  return {p.x * a.scale + a.position.x, p.y * a.scale - a.position.y, p.z * a.scale + a.position.z};
}

}  // namespace tidemere
