// The program's windows on Win32. NativeWindow keeps the HWND in both its
// display and window fields (a window handle fits in 32 bits, so it also
// travels as a screen-saver /p argument); the X-only fields stay unused.
#include "platform/window.h"

#include <windows.h>
#include <windowsx.h>
#include <wtsapi32.h>

#include <map>

#include "platform/error.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/window_queue.h"

namespace tidemere {
namespace {

HWND handle_of(const NativeWindow& window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window)); }
HWND handle_of(unsigned long id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }

// Map entries do not move, so a reference to one window's queue stays valid while other windows
// are added, until that window's entry is erased.
std::map<HWND, std::deque<WindowEvent>>& queues() {
  static std::map<HWND, std::deque<WindowEvent>> all;
  return all;
}

// Per-window state the procedure itself needs.
struct ProcedureState {
  bool cursor_hidden = false;
  // True while a leave notice is pending, so that mouse moves do not ask for it again.
  bool tracking_leave = false;
  HPOWERNOTIFY display_power = nullptr;  // the display power registration of a main window
};
std::map<HWND, ProcedureState>& states() {
  static std::map<HWND, ProcedureState> all;
  return all;
}

// The high bit means the key is down. GetKeyState follows the messages taken from the queue, so
// the modifiers match the event being handled, not the keyboard at this instant.
bool key_state(int key) { return (GetKeyState(key) & 0x8000) != 0; }

WindowEvent pointer_event(HWND window, EventKind kind, LPARAM lparam) {
  WindowEvent event;
  event.kind = kind;
  // The macros keep the sign: a position left of or above the client area, as during a mouse
  // capture, is negative.
  event.x = GET_X_LPARAM(lparam);
  event.y = GET_Y_LPARAM(lparam);
  POINT screen{event.x, event.y};
  ClientToScreen(window, &screen);
  event.screen_x = screen.x;
  event.screen_y = screen.y;
  event.shift = key_state(VK_SHIFT);
  event.control = key_state(VK_CONTROL);
  event.alt = key_state(VK_MENU);
  return event;
}

WindowEvent key_event(EventKind kind, WPARAM wparam, LPARAM lparam) {
  WindowEvent event;
  event.kind = kind;
  event.key = static_cast<uint32_t>(wparam) & 0xFF;
  // Bit 30 says the key was already down. It is also set on every key-up, so it only means a
  // repeat for the two key-down kinds.
  event.repeat = (kind == EventKind::KeyDown || kind == EventKind::SysKeyDown) && (lparam & (1 << 30)) != 0;
  event.shift = key_state(VK_SHIFT);
  event.control = key_state(VK_CONTROL);
  event.alt = key_state(VK_MENU);
  return event;
}

// Turns messages into events at the end of the window's queue and leaves acting on them to whoever
// reads it. A case that returns has dealt with the message; one that breaks also lets the default
// procedure act. Merely looking up the queue creates it, so messages sent while CreateWindowExW is
// still running are kept too.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  std::deque<WindowEvent>& queue = window_queue(window);
  switch (message) {
    case WM_KEYDOWN: queue.push_back(key_event(EventKind::KeyDown, wparam, lparam)); return 0;
    case WM_KEYUP: queue.push_back(key_event(EventKind::KeyUp, wparam, lparam)); return 0;
    case WM_SYSKEYDOWN:
      queue.push_back(key_event(EventKind::SysKeyDown, wparam, lparam));
      break;  // Alt+F4 and the system menu keep working
    case WM_SYSKEYUP: queue.push_back(key_event(EventKind::SysKeyUp, wparam, lparam)); break;
    case WM_CHAR: {
      // UTF-16 arrives one unit at a time: a surrogate pair is two messages.
      static wchar_t high = 0;
      const auto unit = static_cast<wchar_t>(wparam);
      if (unit >= 0xD800 && unit < 0xDC00) {
        // The first half is only remembered; the event waits for the second.
        high = unit;
        return 0;
      }
      WindowEvent event;
      event.kind = EventKind::Char;
      if (unit >= 0xDC00 && unit < 0xE000) {
        // A second half with no first half before it is dropped.
        if (high == 0) return 0;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        event.character = 0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) + (unit - 0xDC00);
      } else {
        event.character = unit;
      }
      // Clearing this after an ordinary character keeps an abandoned first half from pairing with
      // a later second half.
      high = 0;
      queue.push_back(event);
      return 0;
    }
    case WM_LBUTTONDOWN: queue.push_back(pointer_event(window, EventKind::LButtonDown, lparam)); return 0;
    case WM_LBUTTONUP: queue.push_back(pointer_event(window, EventKind::LButtonUp, lparam)); return 0;
    case WM_RBUTTONDOWN: queue.push_back(pointer_event(window, EventKind::RButtonDown, lparam)); return 0;
    case WM_RBUTTONUP:
      queue.push_back(pointer_event(window, EventKind::RButtonUp, lparam));
      break;  // the default procedure follows with WM_CONTEXTMENU
    case WM_MBUTTONDOWN: queue.push_back(pointer_event(window, EventKind::MButtonDown, lparam)); return 0;
    case WM_XBUTTONDOWN:
      queue.push_back(pointer_event(window, EventKind::XButtonDown, lparam));
      // For the X buttons, TRUE is what tells the system the message was handled.
      return TRUE;
    case WM_MOUSEMOVE: {
      ProcedureState& state = states()[window];
      if (!state.tracking_leave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
        // A request covers one leave only, so WM_MOUSELEAVE clears the flag and the next move asks
        // again. If the request fails, the flag stays false and the next move retries.
        state.tracking_leave = TrackMouseEvent(&track) != FALSE;
      }
      queue.push_back(pointer_event(window, EventKind::MouseMove, lparam));
      return 0;
    }
    case WM_MOUSELEAVE: {
      states()[window].tracking_leave = false;
      WindowEvent event;
      event.kind = EventKind::MouseLeave;
      queue.push_back(event);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel's position is in screen pixels.
      WindowEvent event = pointer_event(window, EventKind::MouseWheel, 0);
      // The zero passed to pointer_event was a placeholder, used to fill in the modifier keys.
      // Both pairs of coordinates are replaced here.
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      event.screen_x = point.x;
      event.screen_y = point.y;
      ScreenToClient(window, &point);
      event.x = point.x;
      event.y = point.y;
      // The delta is signed, 120 for one notch away from the user and -120 for one towards.
      event.wheel_delta = GET_WHEEL_DELTA_WPARAM(wparam);
      queue.push_back(event);
      return 0;
    }
    case WM_CONTEXTMENU: {
      WindowEvent event;
      event.kind = EventKind::ContextMenu;
      // A menu asked for by keyboard arrives as -1, -1. That pair is recognisable in the screen
      // coordinates only, since x and y are converted to the client area.
      event.screen_x = GET_X_LPARAM(lparam);
      event.screen_y = GET_Y_LPARAM(lparam);
      POINT point{event.screen_x, event.screen_y};
      ScreenToClient(window, &point);
      event.x = point.x;
      event.y = point.y;
      queue.push_back(event);
      return 0;
    }
    case WM_SIZE: {
      WindowEvent event;
      event.kind = EventKind::Size;
      // Minimizing reports a size of 0 by 0, so a reader of the event should look at this flag
      // before using the size.
      event.minimized = wparam == SIZE_MINIMIZED;
      event.width = LOWORD(lparam);
      event.height = HIWORD(lparam);
      queue.push_back(event);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The pair draws nothing but marks the window as painted. Without it Windows would keep
      // sending WM_PAINT.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      WindowEvent event;
      event.kind = EventKind::Paint;
      queue.push_back(event);
      return 0;
    }
    case WM_ERASEBKGND:
      // Every frame covers a drawn window's client area; a monitor cover
      // draws nothing and is erased black by its class brush.
      if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) break;
      // Claiming the erase is done avoids a black flash before the next frame.
      return 1;
    case WM_SETCURSOR:
      // Outside the client area the default procedure sets the cursor, so borders keep their
      // resize arrows.
      if (LOWORD(lparam) == HTCLIENT) {
        SetCursor(states()[window].cursor_hidden ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_CLOSE: {
      // The shell decides; it destroys the window when it is done.
      WindowEvent event;
      event.kind = EventKind::Close;
      queue.push_back(event);
      // Passing this on to the default procedure would destroy the window at once.
      return 0;
    }
    case WM_DESTROY: {
      WindowEvent event;
      event.kind = EventKind::Destroy;
      queue.push_back(event);
      return 0;
    }
    case WM_ACTIVATEAPP: {
      WindowEvent event;
      event.kind = EventKind::ActivateApp;
      event.active = wparam != FALSE;
      queue.push_back(event);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wparam for itself, so they are masked off before
      // comparing. The message still goes on, and the default procedure does the maximizing.
      if ((wparam & 0xFFF0) == SC_MAXIMIZE) {
        WindowEvent event;
        event.kind = EventKind::Maximize;
        queue.push_back(event);
      }
      break;
    case WM_DISPLAYCHANGE: {
      WindowEvent event;
      event.kind = EventKind::DisplayChange;
      queue.push_back(event);
      return 0;
    }
    case WM_WTSSESSION_CHANGE:
      if (wparam == WTS_SESSION_LOCK || wparam == WTS_SESSION_UNLOCK) {
        WindowEvent event;
        event.kind = EventKind::SessionChange;
        // Here active means unlocked, and for PowerBroadcast below it means resumed.
        event.active = wparam == WTS_SESSION_UNLOCK;
        queue.push_back(event);
      }
      return 0;
    case WM_POWERBROADCAST:
      if (wparam == PBT_APMSUSPEND || wparam == PBT_APMRESUMEAUTOMATIC) {
        WindowEvent event;
        event.kind = EventKind::PowerBroadcast;
        event.active = wparam == PBT_APMRESUMEAUTOMATIC;
        queue.push_back(event);
      } else if (wparam == PBT_POWERSETTINGCHANGE) {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
        // The same message carries any power setting, so both the setting and the size of its data
        // are checked before a DWORD is read from it.
        if (setting && IsEqualGUID(setting->PowerSetting, GUID_CONSOLE_DISPLAY_STATE) &&
            setting->DataLength >= sizeof(DWORD)) {
          WindowEvent event;
          event.kind = EventKind::DisplayPower;
          event.power_state = static_cast<int>(*reinterpret_cast<const DWORD*>(setting->Data));
          queue.push_back(event);
        }
      }
      return TRUE;
    case WM_MOUSEACTIVATE:
      // A click on a cover neither activates it nor is discarded, so the main window keeps the
      // focus and the button message still arrives.
      if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The awareness has to be set before the process has any window, so create_window calls this
// first. Later calls do nothing.
void make_dpi_aware() {
  static bool done = false;
  if (done) return;
  done = true;
  // Per-monitor awareness (Windows 10 1703 on); the program draws in real
  // pixels, so the system must not scale its windows.
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    // The function is looked up at run time because linking to it would stop the program from
    // starting on a Windows that lacks it. There the step is skipped.
    if (auto set = reinterpret_cast<SetContext>(
            reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")))) {
      set(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    }
  }
}

NativeWindow record_for(HWND handle, WindowStyle style, int width, int height) {
  NativeWindow window;
  window.display = handle;
  window.window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle));
  window.style = style;
  window.width = width;
  window.height = height;
  return window;
}

}  // namespace

std::deque<WindowEvent>& window_queue(HWND window) { return queues()[window]; }

// References obtained from window_queue for this window are invalid after this call.
void forget_window_queue(HWND window) {
  queues().erase(window);
  states().erase(window);
}

// The class is registered on the first call, by the initializer of the static; later calls only
// return the name.
const wchar_t* tidemere_window_class() {
  static const wchar_t* name = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    // The window's own device context keeps its settings between uses. The two redraw styles
    // invalidate the whole client area when the width or height changes, so a resize also leads to
    // a Paint event.
    window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = L"TidemereWindow";
    RegisterClassExW(&window_class);
    return L"TidemereWindow";
  }();
  return name;
}

bool display_available() { return true; }

XServerHold hold_x_server() { return {}; }
void release_x_server(XServerHold& hold) { hold.display = nullptr; }

// IsWindow only says that some window has this handle now. Windows reuses handles, so an old id
// may name a different window.
bool window_exists(unsigned long window_id) { return window_id != 0 && IsWindow(handle_of(window_id)); }

bool window_client_size(unsigned long window_id, int* width, int* height) {
  RECT client;
  // On failure the caller's width and height are left as they were.
  if (!window_exists(window_id) || !GetClientRect(handle_of(window_id), &client)) return false;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
  return true;
}

NativeWindow create_window(const WindowRequest& request) {
  make_dpi_aware();
  DWORD style = 0;
  DWORD extended = 0;
  HWND parent = nullptr;
  switch (request.style) {
    case WindowStyle::Overlapped: style = WS_OVERLAPPEDWINDOW; break;
    case WindowStyle::FixedCaption: style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case WindowStyle::Popup: style = WS_POPUP; extended = WS_EX_TOPMOST; break;
    case WindowStyle::Child:
      style = WS_CHILD | WS_CLIPSIBLINGS;
      parent = handle_of(request.parent);
      // A child window cannot exist without its parent, and the id may be out of date, so it is
      // checked before creation.
      if (!IsWindow(parent)) fail("open native window");
      break;
    case WindowStyle::Cover:
      style = WS_POPUP;
      // These keep a cover above other windows, out of the activation order and off the taskbar.
      // The procedure also recognises a cover by WS_EX_NOACTIVATE.
      extended = WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
      parent = handle_of(request.parent);  // the owner: covers go with the main window
      break;
  }
  // The request gives the client size; the frame comes on top.
  RECT frame{0, 0, request.width, request.height};
  // The rectangle grows outwards from 0, 0, so left and top turn negative. With 8-pixel borders a
  // client width of 800 gives -8 to 808, and right minus left is 816.
  AdjustWindowRectEx(&frame, style, FALSE, extended);
  HWND handle = CreateWindowExW(extended, tidemere_window_class(), widen(request.title).c_str(), style, request.x,
                                request.y, frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!handle) fail("open native window");
  // The main window hears of session locks and the display's power; the
  // registrations end with the window.
  if (request.style != WindowStyle::Child && request.style != WindowStyle::Cover) {
    WTSRegisterSessionNotification(handle, NOTIFY_FOR_THIS_SESSION);
    // The registration handle is kept because destroy_window needs it to unregister.
    states()[handle].display_power =
        RegisterPowerSettingNotification(handle, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
  return record_for(handle, request.style, request.width, request.height);
}

NativeWindow adopt_window(unsigned long window_id) {
  if (!window_exists(window_id)) fail("open native window");
  int width = 0;
  int height = 0;
  window_client_size(window_id, &width, &height);
  NativeWindow window = record_for(handle_of(window_id), WindowStyle::Child, width, height);
  // This mark makes set_window_title and destroy_window leave the window itself alone, since it
  // belongs to someone else.
  window.foreign = true;
  return window;
}

unsigned long root_window_id() {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetDesktopWindow()));
}

FrameExtents frame_extents(NativeWindow& window) {
  RECT outer;
  RECT client;
  HWND handle = handle_of(window);
  // If either rectangle cannot be read, the result is a default FrameExtents.
  if (!GetWindowRect(handle, &outer) || !GetClientRect(handle, &client)) return {};
  POINT origin{0, 0};
  ClientToScreen(handle, &origin);
  FrameExtents extents;
  // A client rectangle starts at 0, 0, so its right and bottom are its size. With the outer left
  // at 100, the client origin at 108, a client width of 800 and the outer right at 916, left and
  // right are both 8.
  extents.left = origin.x - outer.left;
  extents.top = origin.y - outer.top;
  extents.right = outer.right - (origin.x + client.right);
  extents.bottom = outer.bottom - (origin.y + client.bottom);
  return extents;
}

void show_window(NativeWindow& window, bool activate) {
  ShowWindow(handle_of(window), activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  // This sends a due WM_PAINT straight to the procedure, so for a window of this program the Paint
  // event is queued before the function returns.
  UpdateWindow(handle_of(window));
  window.mapped = true;
}

void set_window_title(NativeWindow& window, const std::string& title) {
  if (!window.foreign) SetWindowTextW(handle_of(window), widen(title).c_str());
}

void move_window(NativeWindow& window, int x, int y) {
  // x and y place the outer corner, frame included. The zero size is ignored because of
  // SWP_NOSIZE.
  SetWindowPos(handle_of(window), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void resize_window(NativeWindow& window, int width, int height) {
  HWND handle = handle_of(window);
  RECT frame{0, 0, width, height};
  // The given size is that of the client area, so the frame is added from the styles the window
  // has now, which may differ from those it was created with.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)));
  SetWindowPos(handle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_full_screen(NativeWindow& window, bool full_screen) {
  // The usual Win32 form: keep the placement and style, become a popup over
  // the whole monitor, and put both back when leaving.
  static std::map<HWND, std::pair<LONG_PTR, WINDOWPLACEMENT>> saved;
  HWND handle = handle_of(window);
  if (full_screen) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    // The placement holds the normal rectangle as well as the maximized state, so a window that
    // was maximized comes back maximized.
    GetWindowPlacement(handle, &placement);
    saved[handle] = {GetWindowLongPtrW(handle, GWL_STYLE), placement};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTOPRIMARY), &info);
    SetWindowLongPtrW(handle, GWL_STYLE, (saved[handle].first & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    // rcMonitor is the entire monitor, taskbar area included, unlike rcWork.
    const RECT& r = info.rcMonitor;
    // Windows caches the frame, so the new style takes effect only with SWP_FRAMECHANGED.
    SetWindowPos(handle, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else if (auto found = saved.find(handle); found != saved.end()) {
    // The style goes back first, so that the placement is applied to a window that has its normal
    // frame again.
    SetWindowLongPtrW(handle, GWL_STYLE, found->second.first);
    SetWindowPlacement(handle, &found->second.second);
    // Position, size and order are all left alone here; the call only makes Windows recompute the
    // frame.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    // With the entry gone, leaving full screen a second time changes nothing but the flag below.
    saved.erase(found);
  }
  window.full_screen = full_screen;
}

void set_cursor_visible(NativeWindow& window, bool visible) {
  HWND handle = handle_of(window);
  // WM_SETCURSOR reads this on the next mouse movement. The rest of the function applies the
  // change at once when the pointer is already over the client area, so a still mouse does not
  // keep the old cursor.
  states()[handle].cursor_hidden = !visible;
  POINT pointer;
  RECT client;
  if (GetCursorPos(&pointer) && ScreenToClient(handle, &pointer) && GetClientRect(handle, &client) &&
      PtInRect(&client, pointer)) {
    SetCursor(visible ? LoadCursorW(nullptr, IDC_ARROW) : nullptr);
  }
}

void destroy_window(NativeWindow& window) {
  HWND handle = handle_of(window);
  // An adopted window is not destroyed, and one that is already gone is not touched; both still
  // have their entries and record cleared below.
  if (handle && !window.foreign && IsWindow(handle)) {
    WTSUnRegisterSessionNotification(handle);
    // The registrations are undone while the handle is still valid. Windows that never had a power
    // registration hold null here.
    if (HPOWERNOTIFY power = states()[handle].display_power) UnregisterPowerSettingNotification(power);
    DestroyWindow(handle);
  }
  // This has to follow DestroyWindow, which sends messages to the procedure and would create the
  // queue again. The Destroy event queued by that call is therefore discarded with the rest.
  forget_window_queue(handle);
  // The cleared record has no handle, so destroying it again does nothing.
  window = NativeWindow{};
}

}  // namespace tidemere
