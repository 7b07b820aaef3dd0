// The program's native window on X11: created with a title and a client
// size, or inside another program's window (the screen-saver preview), or as
// a full-screen popup above everything (the screen saver). Its events come
// back through pump_events (platform/message_pump.h).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/window_event.h"

namespace tidemere {

enum class WindowStyle {
  Overlapped,    // an ordinary resizable desktop window
  FixedCaption,  // a title bar but no resizing (capture and record runs)
  Popup,         // borderless, full screen and above other windows (screen saver)
  Child,         // embedded in the parent window (screen-saver preview)
  Cover,         // a black full-screen popup over a secondary monitor: never focused, not in the task bar
};

struct WindowRequest {
  std::string title = "Tidemere";  // UTF-8
  WindowStyle style = WindowStyle::Overlapped;
  int x = 0;  // position of the top-left corner: desktop pixels, or parent pixels for Child
  int y = 0;
  int width = 1280;  // client size in pixels
  int height = 720;
  unsigned long parent = 0;  // Child: the X window id to embed into; Cover: the owning main window
  // A desktop window's work area (left, top, width, height): once the window
  // manager reports its frame, the window moves so that the outer frame,
  // title bar included, is centred there. Zero width: placed as given.
  std::array<int, 4> centre_frame_in{};
};

struct NativeWindow {
  void* display = nullptr;     // Display*; null when there is no X server, so only posted events arrive
  unsigned long window = 0;    // X window id, 0 when none
  WindowStyle style = WindowStyle::Overlapped;
  int width = 0;               // client size as last reported by a Size event
  int height = 0;
  bool full_screen = false;
  std::deque<WindowEvent> posted;   // synthetic events waiting for the next pump
  // Translation state of the X event stream.
  std::array<bool, 256> keys_down{};  // by virtual-key code, to flag auto-repeat
  bool mapped = false;
  bool minimized = false;
  bool obscured = false;       // fully covered by other windows (a Paint follows when it shows again)
  bool focused = false;
  bool destroyed = false;      // the server destroyed the window (its parent went away)
  bool foreign = false;        // adopted from another program: never destroyed by us
  unsigned long wm_protocols = 0;     // atoms used by the close request
  unsigned long wm_delete_window = 0;
  unsigned long net_wm_state = 0;
  unsigned long net_wm_state_hidden = 0;
  unsigned long net_wm_state_maximized_vert = 0;
  unsigned long net_wm_state_maximized_horz = 0;
  bool maximized = false;             // both maximized states were last seen set
  int randr_event_base = -1;          // screen-change events, -1 without XRandR
  unsigned long hidden_cursor = 0;    // created on first hide
  std::array<int, 4> restore_geometry{};  // x, y, width, height before full screen without a window manager
  std::array<int, 4> centre_frame_in{};   // as requested; cleared once the framed window is centred
  unsigned long net_frame_extents = 0;
};

// True when an X server can be reached through DISPLAY.
bool display_available();

// One connection kept open while start-up makes and closes its short query
// connections: an X server whose last client leaves resets itself and drops
// connections that arrive meanwhile (a bare Xvfb does this), so without a
// client in between the main window could fail to open. Empty without DISPLAY.
struct XServerHold {
  void* display = nullptr;  // Display*
};
XServerHold hold_x_server();
void release_x_server(XServerHold& hold);

// True when an X server is reachable and the id names an existing window.
bool window_exists(unsigned long window_id);

// The client size of any existing X window; false when it cannot be read.
bool window_client_size(unsigned long window_id, int* width, int* height);

// Opens a connection to the X server and creates the window, not yet shown.
// Throws Error("open native window") when there is no server or the server
// refuses (for example when the Child parent does not exist).
NativeWindow create_window(const WindowRequest& request);

// Draws into a window another program made (XScreenSaver hands its hacks
// one through XSCREENSAVER_WINDOW or -window-id, or the root window with
// -root): the window is never mapped, moved, resized, renamed or destroyed
// by us (only its cursor may be hidden), and input it
// already delivers to its owner (button presses on the root) is left to it.
// Throws Error("open native window") when there is no server or no such window.
NativeWindow adopt_window(unsigned long window_id);

// The root window of the default screen, 0 without an X server.
unsigned long root_window_id();

// Decoration sizes the window manager adds around the client area.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The window's frame as the window manager reports it (_NET_FRAME_EXTENTS);
// all 0 before it has framed the window or without a window manager.
FrameExtents frame_extents(NativeWindow& window);

// Moves a window created with a centre_frame_in area so that its outer
// frame is centred in it, from the frame extents known now. The pump calls
// it when the window manager publishes them.
void centre_outer_frame(NativeWindow& window);

// Maps the window. Without activation the window manager is asked not to
// give it the focus (a preview, or a scripted run that must not steal the
// keyboard).
void show_window(NativeWindow& window, bool activate);

void set_window_title(NativeWindow& window, const std::string& title);
void move_window(NativeWindow& window, int x, int y);
void resize_window(NativeWindow& window, int width, int height);

// Borderless full screen on the window's monitor through the window
// manager's _NET_WM_STATE_FULLSCREEN (a maximized window is un-maximized
// first, so leaving gives the old size back); without a window manager the
// window is moved over the monitor itself and put back when leaving.
void set_full_screen(NativeWindow& window, bool full_screen);

// Shows the arrow or no cursor while the pointer is over the window.
void set_cursor_visible(NativeWindow& window, bool visible);

// Destroys the window and closes its connection; the record is left empty.
void destroy_window(NativeWindow& window);

}  // namespace tidemere
