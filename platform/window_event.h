// One event of the main window, in the meaning of the Windows window
// procedure's messages, so the shell handles input the same way on every
// platform. Coordinates are client pixels, top-left origin.
#pragma once

#include <cstdint>

namespace tidemere {

enum class EventKind {
  NoEvent,      // not "None": Xlib defines that as a macro
  KeyDown,      // WM_KEYDOWN: key = virtual-key code
  KeyUp,        // WM_KEYUP
  SysKeyDown,   // WM_SYSKEYDOWN: a key pressed while Alt is held, or F10
  SysKeyUp,     // WM_SYSKEYUP
  Char,         // WM_CHAR: character = Unicode code point of the typed text
  LButtonDown,  // WM_LBUTTONDOWN
  LButtonUp,    // WM_LBUTTONUP
  RButtonDown,  // WM_RBUTTONDOWN
  RButtonUp,    // WM_RBUTTONUP
  MButtonDown,  // WM_MBUTTONDOWN
  XButtonDown,  // WM_XBUTTONDOWN (the back and forward buttons)
  MouseMove,    // WM_MOUSEMOVE
  MouseWheel,   // WM_MOUSEWHEEL: wheel_delta = +-120 per notch, positive away from the user
  MouseLeave,   // WM_MOUSELEAVE
  ContextMenu,  // WM_CONTEXTMENU: after a right-button release or the menu key
  Size,         // WM_SIZE: width, height, minimized
  Paint,        // WM_PAINT: part of the window needs drawing again
  Close,        // WM_CLOSE: the user asked the window to close
  Destroy,      // WM_DESTROY: the window is gone (for a preview, its parent went away)
  ActivateApp,  // WM_ACTIVATEAPP: active = gained (true) or lost (false) the focus
  Maximize,     // WM_SYSCOMMAND SC_MAXIMIZE: the user maximized the window (the window manager did it already)
  DisplayChange,  // WM_DISPLAYCHANGE: the screen's size or its monitors changed
  SessionChange,  // WM_WTSSESSION_CHANGE: active = the session was unlocked (false: locked)
  PowerBroadcast, // WM_POWERBROADCAST: active = the system resumed (false: it is suspending)
  DisplayPower,   // WM_POWERBROADCAST for the console display: power_state 0 off, 1 on, 2 dimmed
};

struct WindowEvent {
  EventKind kind = EventKind::NoEvent;
  uint32_t key = 0;        // virtual-key code of key events
  uint32_t character = 0;  // Char: Unicode code point
  bool repeat = false;     // key events: the key was already down (auto-repeat)
  bool shift = false;      // modifier state when the event happened
  bool control = false;
  bool alt = false;
  int x = 0;               // pointer events: client pixels
  int y = 0;
  int screen_x = 0;        // pointer events: desktop pixels
  int screen_y = 0;
  int wheel_delta = 0;     // MouseWheel
  int width = 0;           // Size: the new client size
  int height = 0;
  bool minimized = false;  // Size: the window was iconified (width and height then keep the old size)
  bool active = false;     // ActivateApp, SessionChange, PowerBroadcast
  int power_state = 0;     // DisplayPower
};

}  // namespace tidemere
