/*
 * Reads and edits the _NET_WM_STATE list and related hints of a window through the connection its
 * NativeWindow holds, and does nothing without a display or window. clear_maximized asks a running
 * window manager for the change and rewrites the property itself only when there is none.
 * make_owned_helper always writes directly, which suits a window that is not mapped yet.
 */
#include "platform/window_extras.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/linux/x11_connection.h"

namespace tidemere {
namespace {

Display* x_display(const NativeWindow& window) { return static_cast<Display*>(window.display); }

bool has_state(const std::vector<unsigned long>& states, Atom state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

}  // namespace

// Both directions must be set; a window maximized only in height does not count.
bool window_maximized(NativeWindow& window) {
  Display* display = x_display(window);
  if (!display || !window.window) return false;
  const auto states = x_cardinal_property(display, window.window, x_atom(display, "_NET_WM_STATE"), XA_ATOM);
  return has_state(states, x_atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")) &&
         has_state(states, x_atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"));
}

void clear_maximized(NativeWindow& window) {
  Display* display = x_display(window);
  if (!display || !window.window) return;
  const Atom state = x_atom(display, "_NET_WM_STATE");
  if (!x_window_manager_running(display)) {
    // Nobody would act on a request: drop the states from the property itself.
    auto states = x_cardinal_property(display, window.window, state, XA_ATOM);
    const Atom vert = x_atom(display, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horz = x_atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ");
    std::erase_if(states, [&](unsigned long s) { return s == vert || s == horz; });
    // Xlib expects 32-bit property data as an array of longs, whatever the size of a long.
    std::vector<long> values(states.begin(), states.end());
    XChangeProperty(display, window.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XFlush(display);
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.window;
  event.xclient.message_type = state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 0;  // remove
  // One message carries both atoms, so the window manager can drop the two directions in a single
  // step.
  event.xclient.data.l[1] = static_cast<long>(x_atom(display, "_NET_WM_STATE_MAXIMIZED_VERT"));
  event.xclient.data.l[2] = static_cast<long>(x_atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"));
  event.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

void make_owned_helper(NativeWindow& window, unsigned long owner_id) {
  Display* display = x_display(window);
  if (!display || !window.window) return;
  if (owner_id != 0) XSetTransientForHint(display, window.window, owner_id);
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint;
  // Asks the window manager not to give this window the keyboard focus.
  hints->input = False;
  XSetWMHints(display, window.window, hints);
  XFree(hints);
  // Kept out of task bars and pagers: the cover is part of the screen saver.
  const Atom state = x_atom(display, "_NET_WM_STATE");
  // The present states are read first because replacing the property would lose them.
  auto states = x_cardinal_property(display, window.window, state, XA_ATOM);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom extra = x_atom(display, name);
    // Skipping atoms already listed keeps a second call from adding duplicates.
    if (!has_state(states, extra)) states.push_back(extra);
  }
  std::vector<long> values(states.begin(), states.end());
  XChangeProperty(display, window.window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XFlush(display);
}

}  // namespace tidemere
