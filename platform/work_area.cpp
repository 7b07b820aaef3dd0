/*
 * Does plain arithmetic on half-open rectangles: left and top belong to a rectangle, left + width
 * and top + height do not.
 */
#include "platform/work_area.h"

#include <algorithm>

namespace tidemere {

ScreenRect intersect_rects(const ScreenRect& a, const ScreenRect& b) {
  int left = std::max(a.left, b.left);
  int top = std::max(a.top, b.top);
  int right = std::min(a.left + a.width, b.left + b.width);
  int bottom = std::min(a.top + a.height, b.top + b.height);
  // Rectangles that merely touch count as apart: 0..100 and 100..200 give left = right = 100.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

const Monitor* monitor_at(const std::vector<Monitor>& monitors, int x, int y) {
  for (const Monitor& m : monitors) {
    const ScreenRect& r = m.bounds;
    if (x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height) return &m;
  }
  for (const Monitor& m : monitors) {
    if (m.primary) return &m;
  }
  // The result points into the caller's vector and dies with its elements.
  return monitors.empty() ? nullptr : &monitors.front();
}

ScreenRect monitor_work_area(const ScreenRect& monitor, const ScreenRect& desktop_work_area) {
  ScreenRect overlap = intersect_rects(monitor, desktop_work_area);
  if (overlap.width <= 0 || overlap.height <= 0) return monitor;
  return overlap;
}

}  // namespace tidemere
