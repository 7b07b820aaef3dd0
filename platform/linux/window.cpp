/*
 * Creates, adopts, changes and destroys X11 windows through Xlib. create_window and adopt_window
 * open a display connection that the returned NativeWindow keeps, and later calls work through it
 * until destroy_window closes it. Queries that get no NativeWindow, such as window_client_size,
 * open a connection of their own and close it before returning. A window marked foreign belongs to
 * another client, so calls that would map, move, resize or retitle it return early. Full-screen
 * changes are requested from the window manager if one is running, and otherwise carried out
 * directly.
 */
#include "platform/window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <climits>

#include "platform/error.h"
#include "platform/linux/x11_connection.h"
#include "platform/window_icon.h"
#include "platform/work_area.h"

namespace tidemere {
namespace {

Display* x_display(const NativeWindow& window) { return static_cast<Display*>(window.display); }

// Shared by create_window and adopt_window; the latter drops the two button bits when the server
// refuses them.
constexpr long window_event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask | LeaveWindowMask | ExposureMask | StructureNotifyMask |
                                   FocusChangeMask | PropertyChangeMask | VisibilityChangeMask;

// _NET_WM_STATE client-message actions.
constexpr long state_remove = 0;
constexpr long state_add = 1;

// Writes the title twice: WM_NAME for readers of the old property, and _NET_WM_NAME, which carries
// the UTF-8 bytes unchanged.
void set_utf8_title(Display* display, Window window, const std::string& title) {
  // The legacy WM_NAME in the encodings it allows: Latin-1 (STRING) when the
  // title fits it, else compound text; never the raw UTF-8 bytes.
  XTextProperty name{};
  char* text = const_cast<char*>(title.c_str());
  // A positive result counts characters that could not be converted and still comes with a usable
  // property, so only the negative error codes skip it.
  if (Xutf8TextListToTextProperty(display, &text, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display, window, &name);
    XFree(name.value);
  }
  XChangeProperty(display, window, x_atom(display, "_NET_WM_NAME"), x_atom(display, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
}

// Equal minimum and maximum sizes tell the window manager that the user may not resize the window.
// The hints are written afresh, replacing what was there, so create_window calls this before
// set_position_hint and set_static_gravity, which read the hints back and add to them.
void set_fixed_size(Display* display, Window window, int width, int height) {
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void set_position_hint(Display* display, Window window, int x, int y) {
  // Without USPosition most window managers place new windows themselves.
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  // Reads back what is already set, so that the limits from set_fixed_size survive the write
  // below. If there are no hints yet, the zeroed allocation leaves flags at 0 and only the
  // position is added.
  XGetWMNormalHints(display, window, hints, &supplied);
  hints->flags |= USPosition;
  hints->x = x;
  hints->y = y;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

// The process and machine a window belongs to, so the window manager can
// tell a hung program from a busy one.
void set_owner_process(Display* display, Window window) {
  // Xlib takes 32-bit property data as longs, even where a long has 64 bits, so the pid is widened
  // before its address is passed.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, x_atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // The array is zeroed and gethostname is told of one byte less, so the text stays terminated.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(hosts, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }
}

// _NET_WM_ICON: width, height and the ARGB pixels of each size, one after
// another (32-bit values are longs to Xlib).
void set_icon(Display* display, Window window) {
  // In this layout a 16 x 16 icon takes 2 + 256 = 258 entries. The length passed to
  // XChangeProperty counts entries, not bytes.
  std::vector<unsigned long> data;
  for (int size : window_icon_sizes) {
    data.push_back(static_cast<unsigned long>(size));
    data.push_back(static_cast<unsigned long>(size));
    for (uint32_t pixel : window_icon_pixels(size)) data.push_back(pixel);
  }
  XChangeProperty(display, window, x_atom(display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Positions given for the client itself, not for the frame around it.
void set_static_gravity(Display* display, Window window) {
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  XGetWMNormalHints(display, window, hints, &supplied);
  hints->flags |= PWinGravity;
  // With static gravity the coordinates that centre_outer_frame passes to XMoveWindow place the
  // client area, which is why it adds the left and top extents itself.
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void remove_decorations(Display* display, Window window) {
  // The Motif hints are what window managers still read for "no border".
  struct {
    // The property is handed over as an array of five longs, so each field must have the size of a
    // long and the order must not change.
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints{2, 0, 0, 0, 0};
  Atom atom = x_atom(display, "_MOTIF_WM_HINTS");
  XChangeProperty(display, window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

// Asks for one or two states to be changed; a second atom of 0 means there is only one. The
// message goes to the root window with the substructure masks because that is where a window
// manager listens. Once a window is mapped, its state is the window manager's to change, so the
// property is not written here.
void send_wm_state(Display* display, Window window, long action, Atom first, Atom second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x_atom(display, "_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = action;
  event.xclient.data.l[1] = static_cast<long>(first);
  event.xclient.data.l[2] = static_cast<long>(second);
  event.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

// The atoms and server settings the event translation relies on.
void prepare_event_translation(Display* display, NativeWindow& window) {
  // These atoms have to be stored before other code uses them: create_window takes the delete and
  // state atoms from here, and set_full_screen the maximized ones.
  window.wm_protocols = x_atom(display, "WM_PROTOCOLS");
  window.wm_delete_window = x_atom(display, "WM_DELETE_WINDOW");
  window.net_wm_state = x_atom(display, "_NET_WM_STATE");
  window.net_wm_state_hidden = x_atom(display, "_NET_WM_STATE_HIDDEN");
  window.net_wm_state_maximized_vert = x_atom(display, "_NET_WM_STATE_MAXIMIZED_VERT");
  window.net_wm_state_maximized_horz = x_atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ");
  window.net_frame_extents = x_atom(display, "_NET_FRAME_EXTENTS");
  int randr_error_base = 0;
  int randr_major = 0;
  int randr_minor = 0;
  // The server speaks RandR to a client only after it has given its version.
  if (XRRQueryExtension(display, &window.randr_event_base, &randr_error_base) &&
      XRRQueryVersion(display, &randr_major, &randr_minor)) {
    // Selected on the root window, since the screen layout belongs to it and not to a single
    // window.
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
  } else {
    // The server hands out extension event numbers that are never negative, so -1 marks RandR as
    // unusable.
    window.randr_event_base = -1;
  }
  // Auto-repeat as repeated presses without releases, so a held key can be
  // told from a new press the way the Windows previous-key-state bit does.
  Bool supported = False;
  // The setting belongs to this one connection, so it is made again for each window that is
  // created or adopted.
  XkbSetDetectableAutoRepeat(display, True, &supported);
}

// Translates the client area's corner (0, 0) to root coordinates. The position in the window
// attributes would not do, as it is relative to the parent, which may be a frame.
void window_origin(Display* display, Window window, int* x, int* y) {
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

}  // namespace

// Tests by really opening a connection. create_window opens another one later and can still fail.
bool display_available() {
  Display* display = open_x_display();
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

// An X server may reset itself when its last client leaves; an open connection prevents that while
// others come and go. The display is null if it could not be opened, which release_x_server
// accepts.
XServerHold hold_x_server() { return XServerHold{open_x_display()}; }

void release_x_server(XServerHold& hold) {
  if (hold.display) XCloseDisplay(static_cast<Display*>(hold.display));
  hold.display = nullptr;
}

// Gives false for id 0, for a window that is gone and when no display can be opened. The outputs
// are written only on success, and either may be null.
bool window_client_size(unsigned long window_id, int* width, int* height) {
  Display* display = open_x_display();
  if (!display) return false;
  bool ok = false;
  if (window_id != 0) {
    // The id may be stale, and without a trap the resulting X error would go to Xlib's default
    // handler, which ends the process.
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    Status status = XGetWindowAttributes(display, window_id, &attributes);
    if (status != 0 && !trap.failed()) {
      ok = true;
      if (width) *width = attributes.width;
      if (height) *height = attributes.height;
    }
  }
  XCloseDisplay(display);
  return ok;
}

// Passes null for both outputs, because only the success of the query matters.
bool window_exists(unsigned long window_id) { return window_client_size(window_id, nullptr, nullptr); }

// Returns the window unmapped, so the hints and properties set here are in place when show_window
// maps it and the window manager first deals with it. The code after each call of fail relies on
// it not returning.
NativeWindow create_window(const WindowRequest& request) {
  Display* display = open_x_display();
  if (!display) fail("open native window");
  int screen = DefaultScreen(display);
  Window parent = request.style == WindowStyle::Child ? request.parent : RootWindow(display, screen);
  if (parent == 0) {
    XCloseDisplay(display);
    fail("open native window");
  }
  // X rejects a window with a width or height of 0, so a request for 0 x 0 becomes 1 x 1.
  int width = request.width > 0 ? request.width : 1;
  int height = request.height > 0 ? request.height : 1;

  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.event_mask = window_event_mask;
  // Keeps the existing pixels at the top left when the size changes; by default the server may
  // discard them.
  attributes.bit_gravity = NorthWestGravity;
  XErrorTrap trap(display);
  Window window = XCreateWindow(display, parent, request.x, request.y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask | CWBitGravity, &attributes);
  // Xlib chooses the id itself and returns it before the server has answered, so a refusal shows
  // up only through the trap.
  if (window == 0 || trap.failed()) {
    XCloseDisplay(display);
    fail("open native window");
  }

  NativeWindow result;
  result.display = display;
  result.window = window;
  result.style = request.style;
  result.width = width;
  result.height = height;
  prepare_event_translation(display, result);

  // Window managers look after children of the root only, so a window inside another one needs
  // none of the following.
  if (request.style != WindowStyle::Child) {
    // Once this protocol is announced, a request to close arrives as a client message. Without it
    // the window manager may simply cut the connection.
    Atom protocols[] = {static_cast<Atom>(result.wm_delete_window)};
    XSetWMProtocols(display, window, protocols, 1);
    XClassHint* class_hint = XAllocClassHint();
    class_hint->res_name = const_cast<char*>("tidemere");
    class_hint->res_class = const_cast<char*>("Tidemere");
    XSetClassHint(display, window, class_hint);
    XFree(class_hint);
    set_utf8_title(display, window, request.title);
    set_owner_process(display, window);
    if (request.style != WindowStyle::Cover) set_icon(display, window);
    if (request.style == WindowStyle::FixedCaption) set_fixed_size(display, window, width, height);
    set_position_hint(display, window, request.x, request.y);
    // A positive width and height mean that an area to centre in was given. It is kept in the
    // result because the frame's size is not known yet; centre_outer_frame uses it later.
    if (request.centre_frame_in[2] > 0 && request.centre_frame_in[3] > 0) {
      set_static_gravity(display, window);
      result.centre_frame_in = request.centre_frame_in;
      // An EWMH window manager publishes the frame it will add on request,
      // before the window is mapped.
      XEvent ask{};
      // The answer comes as a _NET_FRAME_EXTENTS property on this window, which frame_extents
      // reads.
      ask.xclient.type = ClientMessage;
      ask.xclient.window = window;
      ask.xclient.message_type = x_atom(display, "_NET_REQUEST_FRAME_EXTENTS");
      ask.xclient.format = 32;
      XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &ask);
    }
    if (request.style == WindowStyle::Popup || request.style == WindowStyle::Cover) {
      // Asked for before mapping, the state is applied as the window appears.
      remove_decorations(display, window);
      Atom states[] = {x_atom(display, "_NET_WM_STATE_FULLSCREEN"), x_atom(display, "_NET_WM_STATE_ABOVE"),
                       x_atom(display, "_NET_WM_STATE_SKIP_TASKBAR"), x_atom(display, "_NET_WM_STATE_SKIP_PAGER")};
      // A popup takes the first two states and a cover all four, so the task bar and pager entries
      // must stay last in the array.
      const int count = request.style == WindowStyle::Cover ? 4 : 2;
      XChangeProperty(display, window, static_cast<Atom>(result.net_wm_state), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(states), count);
      // Recorded without sending a request, so set_full_screen(true) returns early and
      // centre_outer_frame leaves the window alone.
      result.full_screen = true;
    }
    if (request.style == WindowStyle::Cover) {
      // A cover forwards its input to the main window and must never take
      // the keyboard from it.
      XWMHints* wm_hints = XAllocWMHints();
      wm_hints->flags = InputHint;
      wm_hints->input = False;
      XSetWMHints(display, window, wm_hints);
      XFree(wm_hints);
      if (request.parent) XSetTransientForHint(display, window, request.parent);
    }
  }
  // Requests wait in Xlib's buffer; without a flush the server might not see them until a later
  // call sends them.
  XFlush(display);
  return result;
}

// Wraps a window owned by another client, and fails for id 0 or a window that no longer exists.
// Marking it foreign is what keeps destroy_window from destroying it.
NativeWindow adopt_window(unsigned long window_id) {
  Display* display = open_x_display();
  if (!display) fail("open native window");
  XWindowAttributes attributes{};
  bool exists = false;
  {
    XErrorTrap trap(display);
    exists = window_id != 0 && XGetWindowAttributes(display, window_id, &attributes) != 0 && !trap.failed();
  }
  if (!exists) {
    XCloseDisplay(display);
    fail("open native window");
  }
  // Only one client may select button presses on a window, and the owner of
  // the root (the window manager) usually has them: ask without them then.
  {
    XErrorTrap trap(display);
    // The server keeps an event mask for each client, so this does not disturb what the owner has
    // selected.
    XSelectInput(display, window_id, window_event_mask);
    // A refusal drops the whole request and not just the button bits, so the rest of the mask has
    // to be sent again.
    if (trap.failed()) {
      XErrorTrap retry(display);
      XSelectInput(display, window_id, window_event_mask & ~(ButtonPressMask | ButtonReleaseMask));
      // The result is ignored: a second refusal does not make the adoption fail.
      retry.failed();
    }
  }
  NativeWindow result;
  result.display = display;
  result.window = window_id;
  result.style = WindowStyle::Child;
  result.foreign = true;
  result.width = attributes.width;
  result.height = attributes.height;
  // A window that is mapped inside an unmapped ancestor is reported as unviewable, and counts as
  // mapped here.
  result.mapped = attributes.map_state != IsUnmapped;
  prepare_event_translation(display, result);
  return result;
}

// Returns 0 when there is no display, a value that adopt_window and window_client_size both
// refuse.
unsigned long root_window_id() {
  Display* display = open_x_display();
  if (!display) return 0;
  unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

// EWMH stores the extents as left, right, top, bottom. A missing or short property yields the
// default extents.
FrameExtents frame_extents(NativeWindow& window) {
  FrameExtents extents;
  Display* display = x_display(window);
  if (!display || !window.window) return extents;
  auto values = x_cardinal_property(display, window.window, x_atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
  if (values.size() >= 4) {
    extents = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
               static_cast<int>(values[3])};
  }
  return extents;
}

// Centres the frame, not the client area. With an area of 0, 0, 1920, 1080, a client of 800 x 600
// and extents of 4 left, 4 right, 30 top and 4 bottom, the outer size is 808 x 634. The frame
// belongs at 556, 223, so the client goes to 560, 253.
void centre_outer_frame(NativeWindow& window) {
  Display* display = x_display(window);
  const std::array<int, 4> area = window.centre_frame_in;
  // An area without width means that centring was not asked for or has already been done.
  if (!display || !window.window || window.foreign || area[2] <= 0 || window.full_screen) return;
  const FrameExtents e = frame_extents(window);
  if (e.left + e.right + e.top + e.bottom == 0) return;  // not framed (yet)
  const int outer_width = window.width + e.left + e.right;
  const int outer_height = window.height + e.top + e.bottom;
  const int x = area[0] + (area[2] - outer_width) / 2 + e.left;
  const int y = area[1] + (area[3] - outer_height) / 2 + e.top;
  XMoveWindow(display, window.window, x, y);
  XFlush(display);
  // Estimated extents may come before the window is mapped; the framed
  // window is centred once, then left where the user puts it.
  if (window.mapped) window.centre_frame_in = {};
}

void show_window(NativeWindow& window, bool activate) {
  Display* display = x_display(window);
  if (!display || !window.window || window.foreign) return;
  if (!activate) {
    // A user time of 0 tells an EWMH window manager not to focus the window.
    unsigned long zero = 0;
    // Must be written before XMapRaised, because the window manager looks at it while handling the
    // map request.
    XChangeProperty(display, window.window, x_atom(display, "_NET_WM_USER_TIME"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
  }
  XMapRaised(display, window.window);
  // Mapping alone need not bring the focus, so it is asked for as well. Without a window manager
  // nobody would act on the message.
  if (activate && window.style != WindowStyle::Child && x_window_manager_running(display)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.window;
    event.xclient.message_type = x_atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // a normal application asks
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }
  XFlush(display);
}

void set_window_title(NativeWindow& window, const std::string& title) {
  Display* display = x_display(window);
  if (!display || !window.window || window.foreign) return;
  set_utf8_title(display, window.window, title);
  XFlush(display);
}

// The coordinates are relative to the parent: the root for an unframed top-level window, the
// enclosing window for a child.
void move_window(NativeWindow& window, int x, int y) {
  Display* display = x_display(window);
  if (!display || !window.window || window.foreign) return;
  XMoveWindow(display, window.window, x, y);
  XFlush(display);
}

void resize_window(NativeWindow& window, int width, int height) {
  Display* display = x_display(window);
  if (!display || !window.window || width <= 0 || height <= 0 || window.foreign) return;
  // The limits have to change first, or the window manager could hold the window to its former
  // size.
  if (window.style == WindowStyle::FixedCaption) set_fixed_size(display, window.window, width, height);
  XResizeWindow(display, window.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

void set_full_screen(NativeWindow& window, bool full_screen) {
  Display* display = x_display(window);
  if (!display || !window.window || window.style == WindowStyle::Child || window.foreign) return;
  if (window.full_screen == full_screen) return;
  // Set before the window manager has answered, so repeating the same request sends nothing.
  window.full_screen = full_screen;
  if (x_window_manager_running(display)) {
    // Otherwise the window could come back maximized when full screen ends.
    if (full_screen && window.maximized) {
      send_wm_state(display, window.window, state_remove, window.net_wm_state_maximized_vert,
                    window.net_wm_state_maximized_horz);
    }
    send_wm_state(display, window.window, full_screen ? state_add : state_remove,
                  x_atom(display, "_NET_WM_STATE_FULLSCREEN"), 0);
    XFlush(display);
    return;
  }
  // No window manager to ask: leave the maximized state and cover the
  // monitor the window is on ourselves.
  if (full_screen && window.maximized) {
    const Atom state = static_cast<Atom>(window.net_wm_state);
    auto states = x_cardinal_property(display, window.window, state, XA_ATOM);
    // Only the two maximized atoms are taken out; other states in the property are written back as
    // they were.
    std::erase_if(states, [&](unsigned long s) {
      return s == window.net_wm_state_maximized_vert || s == window.net_wm_state_maximized_horz;
    });
    std::vector<long> values(states.begin(), states.end());
    XChangeProperty(display, window.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    window.maximized = false;
  }
  if (full_screen) {
    int x = 0;
    int y = 0;
    window_origin(display, window.window, &x, &y);
    // Saved in root coordinates for the way back, before the window is moved.
    window.restore_geometry = {x, y, window.width, window.height};
    std::vector<Monitor> monitors = list_monitors();
    // The window's centre decides. At x = 1800 with a width of 800 it lies at 2200, which is on
    // the second of two 1920-wide monitors side by side.
    const Monitor* monitor = monitor_at(monitors, x + window.width / 2, y + window.height / 2);
    ScreenRect bounds = monitor ? monitor->bounds : default_screen;
    XMoveResizeWindow(display, window.window, bounds.left, bounds.top, static_cast<unsigned>(bounds.width),
                      static_cast<unsigned>(bounds.height));
  } else {
    const auto& g = window.restore_geometry;
    // A window that create_window made full screen has had no geometry saved here. The test keeps
    // a zero width or height, which X rejects, from being sent.
    if (g[2] > 0 && g[3] > 0) {
      XMoveResizeWindow(display, window.window, g[0], g[1], static_cast<unsigned>(g[2]),
                        static_cast<unsigned>(g[3]));
    }
  }
  XFlush(display);
}

void set_cursor_visible(NativeWindow& window, bool visible) {
  Display* display = x_display(window);
  if (!display || !window.window) return;
  if (visible) {
    // The window shows its parent's cursor again; the hidden one is kept for the next time.
    XUndefineCursor(display, window.window);
  } else {
    // Made on first use and then reused until destroy_window frees it.
    if (!window.hidden_cursor) {
      // X has no "no cursor": an all-transparent 1 x 1 bitmap cursor is the idiom.
      char bits[1] = {0};
      Pixmap blank = XCreateBitmapFromData(display, window.window, bits, 1, 1);
      XColor black{};
      // The blank bitmap is both shape and mask. No mask bit is set, so nothing is drawn and the
      // colours do not matter.
      window.hidden_cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
      // The pixmap may be freed at once, since the cursor does not depend on it after creation.
      XFreePixmap(display, blank);
    }
    XDefineCursor(display, window.window, window.hidden_cursor);
  }
  XFlush(display);
}

// Has to be the last call on a window's connection. The struct is reset to its defaults, so no
// pointer to the closed display stays behind.
void destroy_window(NativeWindow& window) {
  Display* display = x_display(window);
  if (display) {
    XErrorTrap trap(display);  // the server may have destroyed the window already
    if (window.hidden_cursor) XFreeCursor(display, window.hidden_cursor);
    if (window.window && !window.destroyed && !window.foreign) {
      XDestroyWindow(display, window.window);
    } else if (window.foreign && !window.destroyed) {
      XUndefineCursor(display, window.window);  // leave the owner's window as it was
    }
    trap.failed();
    XCloseDisplay(display);
  }
  window = NativeWindow{};
}

}  // namespace tidemere
