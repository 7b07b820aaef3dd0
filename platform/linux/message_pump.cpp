/*
 * Turns the X events of one window into a list of WindowEvents with Windows-style kinds and key
 * codes. pump_events hands out what post_event queued, then drains the X connection through
 * translate, where one X event may give no WindowEvent, one or several. The handlers keep size,
 * minimized, focus and held-key state in NativeWindow and report changes against it, so X events
 * have to be translated in the order they arrive. wait_for_input blocks until there is something
 * to pump but removes nothing itself.
 */
#include "platform/message_pump.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/clock.h"
#include "platform/linux/key_map.h"
#include "platform/linux/x11_connection.h"
#include "platform/virtual_keys.h"

namespace tidemere {
namespace {

constexpr int wheel_notch = 120;

// X reports the state as it was just before the event: a modifier's own press is not in it yet,
// its own release still is.
void set_modifiers(WindowEvent& event, unsigned int state) {
  event.shift = (state & ShiftMask) != 0;
  event.control = (state & ControlMask) != 0;
  event.alt = (state & Mod1Mask) != 0;
}

// x and y are relative to the window, x_root and y_root to the root window.
WindowEvent pointer_event(EventKind kind, int x, int y, int x_root, int y_root, unsigned int state) {
  WindowEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.screen_x = x_root;
  event.screen_y = y_root;
  set_modifiers(event, state);
  return event;
}

WindowEvent size_event(const NativeWindow& window) {
  WindowEvent event;
  event.kind = EventKind::Size;
  event.width = window.width;
  event.height = window.height;
  event.minimized = window.minimized;
  return event;
}

// The keysym that decides the virtual key: the unshifted level, except on the
// keypad, where Num Lock picks digits or navigation keys.
unsigned long key_keysym(XKeyEvent& key, unsigned long* typed) {
  char text[16];
  KeySym applied = NoSymbol;
  // XLookupString applies Shift and the locks, which gives what is typed. On a US layout Shift+1
  // has '!' as applied and '1' as base, so the key code stays that of the 1 key.
  XLookupString(&key, text, sizeof text, &applied, nullptr);
  *typed = applied;
  KeySym base = XLookupKeysym(&key, 0);
  return is_keypad_keysym(base) ? applied : base;
}

// The key event and the Char are decided separately, so a keysym without a virtual key can still
// deliver its character.
void translate_key_press(NativeWindow& window, XKeyEvent& key, std::vector<WindowEvent>& out) {
  unsigned long typed = 0;
  uint32_t code = virtual_key_from_keysym(key_keysym(key, &typed));
  WindowEvent event;
  set_modifiers(event, key.state);
  // The Alt key itself is not yet in the state of its own press.
  if (code == vk_menu) event.alt = true;
  if (code != 0) {
    event.kind = event.alt || code == vk_f10 ? EventKind::SysKeyDown : EventKind::KeyDown;
    event.key = code;
    // The flag is read before it is set: a press of a key already down is an auto-repeat. The
    // release clears it.
    event.repeat = window.keys_down[code & 0xFF];
    window.keys_down[code & 0xFF] = true;
    out.push_back(event);
    // Holding the key asks for the menu once. The -1 coordinates stand for a request without a
    // pointer position.
    if (code == vk_apps && !event.repeat) {
      WindowEvent menu = pointer_event(EventKind::ContextMenu, -1, -1, -1, -1, key.state);
      out.push_back(menu);
    }
  }
  // Alt combinations type nothing (Windows sends them as system characters).
  if (event.alt) return;
  uint32_t character = character_from_keysym(typed);
  // Ctrl with a letter gives an ASCII control character: 'c' is 0x63, and 0x63 & 0x1F is 3. Ctrl+@
  // becomes 0 and is dropped by the next check.
  if (event.control && character >= '@' && character <= '~') character &= 0x1F;
  if (character == 0) return;
  WindowEvent text = event;
  text.kind = EventKind::Char;
  text.character = character;
  out.push_back(text);
}

void translate_key_release(NativeWindow& window, XKeyEvent& key, std::vector<WindowEvent>& out) {
  Display* display = static_cast<Display*>(window.display);
  // Without detectable auto-repeat a held key arrives as release + press
  // pairs with one time stamp; such a release is not a real one.
  if (XEventsQueued(display, QueuedAfterReading) > 0) {
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time) return;
  }
  unsigned long typed = 0;
  uint32_t code = virtual_key_from_keysym(key_keysym(key, &typed));
  if (code == 0) return;
  WindowEvent event;
  set_modifiers(event, key.state);
  event.kind = event.alt || code == vk_f10 || code == vk_menu ? EventKind::SysKeyUp : EventKind::KeyUp;
  event.key = code;
  window.keys_down[code & 0xFF] = false;
  out.push_back(event);
}

// The core protocol sends a wheel step as press and release of button 4 (up) or 5 (down). The
// press carries the whole step, so their releases add nothing.
void translate_button(const XButtonEvent& button, bool press, std::vector<WindowEvent>& out) {
  auto make = [&](EventKind kind) {
    return pointer_event(kind, button.x, button.y, button.x_root, button.y_root, button.state);
  };
  if (press) {
    switch (button.button) {
      case 1: out.push_back(make(EventKind::LButtonDown)); break;
      case 2: out.push_back(make(EventKind::MButtonDown)); break;
      case 3: out.push_back(make(EventKind::RButtonDown)); break;
      case 4:
      case 5: {
        WindowEvent wheel = make(EventKind::MouseWheel);
        wheel.wheel_delta = button.button == 4 ? wheel_notch : -wheel_notch;
        out.push_back(wheel);
        break;
      }
      case 8:
      case 9: out.push_back(make(EventKind::XButtonDown)); break;
      default: break;  // horizontal scrolling has no meaning here
    }
    return;
  }
  if (button.button == 1) out.push_back(make(EventKind::LButtonUp));
  if (button.button == 3) {
    out.push_back(make(EventKind::RButtonUp));
    // The default handling of a right-button release on Windows asks for the
    // context menu; the shell opens its settings panel on it.
    out.push_back(make(EventKind::ContextMenu));
  }
}

void translate_window_state(NativeWindow& window, std::vector<WindowEvent>& out) {
  Display* display = static_cast<Display*>(window.display);
  auto states = x_cardinal_property(display, window.window, window.net_wm_state, XA_ATOM);
  auto has = [&](unsigned long atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
  // Compositing window managers keep iconified windows mapped and say so
  // here instead.
  bool hidden = has(window.net_wm_state_hidden);
  // Leaving the hidden state counts only while the window is mapped; an unmapped one stays
  // minimized until MapNotify clears the flag.
  if (hidden != window.minimized && (hidden || window.mapped)) {
    window.minimized = hidden;
    out.push_back(size_event(window));
  }
  // The title bar's maximize button: the shell turns it into full screen.
  bool maximized = has(window.net_wm_state_maximized_vert) && has(window.net_wm_state_maximized_horz);
  // Only the change to maximized is reported, and it takes both directions: a window maximized in
  // height alone does not count.
  if (maximized && !window.maximized) {
    WindowEvent event;
    event.kind = EventKind::Maximize;
    out.push_back(event);
  }
  window.maximized = maximized;
}

void set_focus(NativeWindow& window, bool focused, std::vector<WindowEvent>& out) {
  if (window.focused == focused) return;
  window.focused = focused;
  WindowEvent event;
  event.kind = EventKind::ActivateApp;
  event.active = focused;
  out.push_back(event);
}

void translate(NativeWindow& window, XEvent& event, std::vector<WindowEvent>& out) {
  switch (event.type) {
    case KeyPress: translate_key_press(window, event.xkey, out); break;
    case KeyRelease: translate_key_release(window, event.xkey, out); break;
    case ButtonPress: translate_button(event.xbutton, true, out); break;
    case ButtonRelease: translate_button(event.xbutton, false, out); break;
    case MotionNotify: {
      const XMotionEvent& m = event.xmotion;
      out.push_back(pointer_event(EventKind::MouseMove, m.x, m.y, m.x_root, m.y_root, m.state));
      break;
    }
    case LeaveNotify:
      // Grabs cause crossing events too, and NotifyInferior means the pointer went into a child
      // window; neither is a real leave.
      if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior) {
        WindowEvent leave;
        leave.kind = EventKind::MouseLeave;
        out.push_back(leave);
      }
      break;
    case Expose:
      // count tells how many Expose events of this batch still follow, so one Paint stands for
      // them all.
      if (event.xexpose.count == 0) {
        WindowEvent paint;
        paint.kind = EventKind::Paint;
        out.push_back(paint);
      }
      break;
    case ConfigureNotify:
      // A plain move also sends ConfigureNotify; comparing the size filters it out.
      if (event.xconfigure.window == window.window &&
          (event.xconfigure.width != window.width || event.xconfigure.height != window.height)) {
        window.width = event.xconfigure.width;
        window.height = event.xconfigure.height;
        out.push_back(size_event(window));
      }
      break;
    case MapNotify:
      if (event.xmap.window != window.window) break;
      window.mapped = true;
      centre_outer_frame(window);
      if (window.minimized) {
        window.minimized = false;
        out.push_back(size_event(window));
      }
      break;
    case UnmapNotify:
      // A managed window is unmapped when it is iconified.
      if (event.xunmap.window != window.window || !window.mapped) break;
      window.mapped = false;
      // The _NET_WM_STATE change may have reported this already; the flag keeps it to one Size
      // event.
      if (!window.minimized) {
        window.minimized = true;
        out.push_back(size_event(window));
      }
      break;
    case VisibilityNotify:
      if (event.xvisibility.window != window.window) break;
      window.obscured = event.xvisibility.state == VisibilityFullyObscured;
      if (!window.obscured) {
        WindowEvent paint;
        paint.kind = EventKind::Paint;
        out.push_back(paint);
      }
      break;
    case PropertyNotify:
      if (event.xproperty.window == window.window && event.xproperty.atom == window.net_wm_state) {
        translate_window_state(window, out);
      } else if (event.xproperty.window == window.window && event.xproperty.atom == window.net_frame_extents) {
        centre_outer_frame(window);
      }
      break;
    case FocusIn:
    case FocusOut:
      // A keyboard grab takes the focus only for a while, and the two details below concern child
      // windows and the pointer's position, so activation does not change.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) break;
      if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) break;
      set_focus(window, event.type == FocusIn, out);
      break;
    case ClientMessage:
      // The window manager asks for closing with this message and leaves the window alone; it
      // exists until something destroys it.
      if (event.xclient.message_type == window.wm_protocols && event.xclient.format == 32 &&
          static_cast<unsigned long>(event.xclient.data.l[0]) == window.wm_delete_window) {
        WindowEvent close;
        close.kind = EventKind::Close;
        out.push_back(close);
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window.window && !window.destroyed) {
        window.destroyed = true;
        window.mapped = false;
        WindowEvent destroy;
        destroy.kind = EventKind::Destroy;
        out.push_back(destroy);
      }
      break;
    default:
      // RandR's event numbers are assigned at run time, so they cannot be case labels; a negative
      // base turns the check off. XRRUpdateConfiguration brings the screen size held by Xlib up to
      // date.
      if (window.randr_event_base >= 0 && event.type == window.randr_event_base + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&event);
        WindowEvent change;
        change.kind = EventKind::DisplayChange;
        out.push_back(change);
      }
      break;
  }
}

// 2.25 gives tv_sec 2 and tv_nsec 250000000. Negative spans, from a deadline already past, become
// 0, and tv_nsec is kept below a full second because the system calls reject more.
timespec to_timespec(double seconds) {
  seconds = std::max(0.0, seconds);
  timespec span{};
  span.tv_sec = static_cast<time_t>(seconds);
  span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
  if (span.tv_nsec >= 1000000000L) span.tv_nsec = 999999999L;
  return span;
}

}  // namespace

std::vector<WindowEvent> pump_events(NativeWindow& window) {
  std::vector<WindowEvent> events(window.posted.begin(), window.posted.end());
  window.posted.clear();
  auto display = static_cast<Display*>(window.display);
  if (!display) return events;
  // XPending also flushes the output buffer, so pending requests go out even when no event is
  // waiting.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    translate(window, event, events);
  }
  return events;
}

void post_event(NativeWindow& window, const WindowEvent& event) { window.posted.push_back(event); }

// True means there is something to pump, false that the time is up or the wait cannot go on. A
// negative timeout has no limit; zero only looks.
bool wait_for_input(NativeWindow& window, double timeout_seconds) {
  if (!window.posted.empty()) return true;
  auto display = static_cast<Display*>(window.display);
  const bool unlimited = timeout_seconds < 0;
  const double deadline = monotonic_seconds() + (unlimited ? 0.0 : timeout_seconds);
  if (!display) {
    if (unlimited) return false;
    // Only a deadline can end this wait; sleep to it even across signals.
    // The deadline is on the same CLOCK_MONOTONIC as monotonic_seconds.
    timespec until = to_timespec(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return false;
  }
  // Requests left in the buffer would not reach the server during the wait, nor cause the events
  // waited for. The queue is checked as well because poll sees only the socket, not events Xlib
  // has already read.
  XFlush(display);
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    timespec span{};
    // The remaining time is computed anew on each pass, so signals and partial reads do not
    // stretch the wait.
    if (!unlimited) span = to_timespec(deadline - monotonic_seconds());
    int ready = ppoll(&connection, 1, unlimited ? nullptr : &span, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // Readable data may be only a reply or a partial event; read it and look.
    if (ready > 0 && XEventsQueued(display, QueuedAfterReading) > 0) return true;
    // Checked after the queue, so events that came in before a hang-up are still reported.
    if (connection.revents & (POLLHUP | POLLERR)) return false;
    if (!unlimited && monotonic_seconds() >= deadline) return false;
  }
}

}  // namespace tidemere
