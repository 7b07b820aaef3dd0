#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <mutex>

namespace tidemere {
namespace {

// Xlib's error handler is process-wide; the record of what it saw is per
// thread, because each thread that talks to a server uses its own connection.
thread_local int trapped_error = 0;

int record_x_error(Display*, XErrorEvent* event) {
  trapped_error = event->error_code;
  return 0;
}

}  // namespace

Display* open_x_display() {
  static std::once_flag handler_once;
  std::call_once(handler_once, [] { XSetErrorHandler(record_x_error); });
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  return XOpenDisplay(name);
}

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  trapped_error = 0;
}

bool XErrorTrap::failed() {
  XSync(display_, False);
  return trapped_error != 0;
}

Atom x_atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::vector<unsigned long> x_cardinal_property(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> values;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &actual_format,
                         &count, &remaining, &data) == Success &&
      data && actual_format == 32) {
    // Format 32 items arrive as longs, whatever the size of long.
    auto items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

bool x_window_manager_running(Display* display) {
  Window root = DefaultRootWindow(display);
  auto check = x_cardinal_property(display, root, x_atom(display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  return !check.empty() && check[0] != 0;
}

}  // namespace tidemere
