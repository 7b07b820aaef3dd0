/*
 * Moves window events from the system to the caller. Dispatching a message lets the window
 * procedure fill a queue per window; pump_events then drains this window's queue, updating the
 * window's state on the way. Events from post_event wait in the window itself and come out ahead
 * of the queued ones.
 */
#include "platform/message_pump.h"

#include <windows.h>

#include <cmath>

#include "platform/windows/window_queue.h"

namespace tidemere {

std::vector<WindowEvent> pump_events(NativeWindow& window) {
  std::vector<WindowEvent> events(window.posted.begin(), window.posted.end());
  window.posted.clear();
  // Every message of the thread: the procedure files each window's events
  // under its handle, covers included.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window));
  if (!handle) return events;
  std::deque<WindowEvent>& queue = window_queue(handle);
  for (const WindowEvent& event : queue) {
    if (event.kind == EventKind::Size) {
      window.minimized = event.minimized;
      // A minimized window keeps its last real size.
      if (!event.minimized) {
        window.width = event.width;
        window.height = event.height;
      }
    } else if (event.kind == EventKind::Destroy) {
      window.destroyed = true;
    } else if (event.kind == EventKind::ActivateApp) {
      window.focused = event.active;
    }
    events.push_back(event);
  }
  queue.clear();
  return events;
}

void post_event(NativeWindow& window, const WindowEvent& event) { window.posted.push_back(event); }

bool wait_for_input(NativeWindow& window, double timeout_seconds) {
  HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window));
  if (!window.posted.empty() || (handle && !window_queue(handle).empty())) return true;
  // Rounded up so that 0.0004 seconds waits 1 ms instead of none; the cap of a day keeps the
  // number within a DWORD.
  const DWORD milliseconds =
      timeout_seconds < 0 ? INFINITE : static_cast<DWORD>(std::ceil(std::min(timeout_seconds, 86400.0) * 1000.0));
  const DWORD result = MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  // With no handles to wait on, this value means input arrived; a timeout gives false.
  return result == WAIT_OBJECT_0;
}

}  // namespace tidemere
