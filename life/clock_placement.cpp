/*
 * Turns a scene's placement in a 16:9 frame into a rectangle on the actual target.
 */
#include "life/clock_placement.h"

#include <algorithm>

namespace tidemere {

ClockRect clock_rect_for(int scene, float aspect, float face_width, float face_height) {
  const ClockPlacement& p = clock_placements[std::clamp(scene, 0, static_cast<int>(clock_placements.size()) - 1)];
  // At 32:9 f is 0.5, so a centre of 0.61 becomes 0.555.
  const float f = std::min((16.0f / 9.0f) / aspect, 1.0f);
  ClockRect r;
  r.width = f * p.width;
  r.height = aspect * r.width * face_height / face_width;
  r.left = (p.x - 0.5f) * f + 0.5f - r.width / 2;
  r.top = p.y - r.height;
  return r;
}

}  // namespace tidemere
