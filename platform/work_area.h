// The desktop's monitors and work area, and the pointer's position on it.
#pragma once

#include <vector>

namespace tidemere {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Monitor {
  ScreenRect bounds;
  bool primary = false;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// What the program assumes when there is no display to ask.
inline constexpr ScreenRect default_screen{0, 0, 1920, 1080};

// The monitors of the X screen (XRandR), the primary one flagged; a server
// without XRandR monitors gives the whole screen as one primary monitor.
// Empty when there is no X server.
std::vector<Monitor> list_monitors();

// The primary monitor's rectangle, default_screen without an X server.
ScreenRect primary_screen();

// The work area (the monitor minus panels and docks) of the monitor under
// the pointer, default_screen without an X server.
ScreenRect desktop_work_area();

// The pointer in desktop pixels; (0, 0) without an X server.
ScreenPoint pointer_position();

// The overlap of two rectangles; width and height 0 when they do not meet.
ScreenRect intersect_rects(const ScreenRect& a, const ScreenRect& b);

// The monitor containing the point, else the primary one, else the first;
// null for an empty list.
const Monitor* monitor_at(const std::vector<Monitor>& monitors, int x, int y);

// A monitor's work area given the desktop-wide one: their overlap, or the
// whole monitor when they do not overlap.
ScreenRect monitor_work_area(const ScreenRect& monitor, const ScreenRect& desktop_work_area);

}  // namespace tidemere
