/*
 * Finds the monitors, the pointer and the usable desktop area, each public call using a
 * short-lived connection of its own. monitors_of and pointer_of work on a connection the caller
 * already holds, which lets desktop_work_area do all its queries over one. Without a display the
 * results fall back to default_screen, an empty list or a default point.
 */
#include "platform/work_area.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_connection.h"

namespace tidemere {
namespace {

std::vector<Monitor> monitors_of(Display* display) {
  std::vector<Monitor> monitors;
  Window root = DefaultRootWindow(display);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  // XRRGetMonitors needs RandR 1.5: version 1.4 is passed over, while 1.6 and 2.0 qualify.
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; info && i < count; ++i) {
      monitors.push_back({{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
    }
    if (info) XRRFreeMonitors(info);
  }
  // Covers an old or absent RandR and an empty answer with one monitor the size of the screen. It
  // also guarantees that front() below has an element.
  if (monitors.empty()) {
    int screen = DefaultScreen(display);
    monitors.push_back({{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, true});
  }
  // Without a primary output configured the first monitor stands in for it.
  bool any_primary = false;
  for (const Monitor& m : monitors) any_primary = any_primary || m.primary;
  if (!any_primary) monitors.front().primary = true;
  return monitors;
}

ScreenPoint pointer_of(Display* display) {
  Window root_return = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, &root_x, &root_y, &window_x,
                &window_y, &mask);
  return {root_x, root_y};
}

}  // namespace

std::vector<Monitor> list_monitors() {
  Display* display = open_x_display();
  if (!display) return {};
  std::vector<Monitor> monitors = monitors_of(display);
  XCloseDisplay(display);
  return monitors;
}

// default_screen is returned only when the list is empty, since monitors_of makes sure that some
// monitor is primary.
ScreenRect primary_screen() {
  std::vector<Monitor> monitors = list_monitors();
  for (const Monitor& m : monitors) {
    if (m.primary) return m.bounds;
  }
  return default_screen;
}

ScreenPoint pointer_position() {
  Display* display = open_x_display();
  if (!display) return {};
  ScreenPoint point = pointer_of(display);
  XCloseDisplay(display);
  return point;
}

ScreenRect desktop_work_area() {
  Display* display = open_x_display();
  if (!display) return default_screen;
  std::vector<Monitor> monitors = monitors_of(display);
  ScreenPoint pointer = pointer_of(display);
  const Monitor* monitor = monitor_at(monitors, pointer.x, pointer.y);
  ScreenRect result = monitor ? monitor->bounds : default_screen;

  // _NET_WORKAREA holds x, y, width, height for each virtual desktop.
  Window root = DefaultRootWindow(display);
  auto area = x_cardinal_property(display, root, x_atom(display, "_NET_WORKAREA"), XA_CARDINAL);
  auto current = x_cardinal_property(display, root, x_atom(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL);
  // The first desktop is assumed if the current one is not published. Desktop 2 uses values 8 to
  // 11, so at least 12 must be present.
  size_t desktop = current.empty() ? 0 : current[0];
  if (area.size() >= (desktop + 1) * 4) {
    const unsigned long* a = &area[desktop * 4];
    ScreenRect work{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3])};
    // The published area describes a whole desktop, not one monitor, so it is combined with the
    // bounds of the monitor under the pointer.
    result = monitor_work_area(result, work);
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace tidemere
