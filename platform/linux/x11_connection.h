// Shared plumbing of the X11 backend: opening connections with an error
// handler that records instead of exiting, and small property helpers.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace tidemere {

// A connection to the X server named by DISPLAY, or null. The first call
// replaces Xlib's default error handler (which ends the process) by one that
// records the error, so a request on a window that has just gone away (a
// preview whose parent was closed) is survivable.
Display* open_x_display();

// Records X protocol errors raised between construction and failed() on the
// calling thread.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  // Waits for the server to process every request so far; true when any of
  // them raised an error since the trap was set.
  bool failed();

 private:
  Display* display_;
};

Atom x_atom(Display* display, const char* name);

// A 32-bit-format property of a window as a list of values; empty when unset.
std::vector<unsigned long> x_cardinal_property(Display* display, Window window, Atom property, Atom type);

// True when an EWMH window manager is running (it sets _NET_SUPPORTING_WM_CHECK).
bool x_window_manager_running(Display* display);

}  // namespace tidemere
