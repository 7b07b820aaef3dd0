/*
 * Puts a cover window on each monitor except the primary and passes input landing there to the
 * main window. Events are pumped from the covers, filtered and translated, then posted to the main
 * window's queue, so they are handled like its own when it is pumped next. The caller owns the
 * list of covers and must destroy them through it.
 */
#include "app/monitor_covers.h"

#include "platform/message_pump.h"

namespace tidemere {
namespace {

bool is_key(EventKind kind) { return kind == EventKind::KeyDown || kind == EventKind::SysKeyDown; }

// Button releases fall to the default and are not forwarded.
bool is_pointer_input(EventKind kind) {
  switch (kind) {
    case EventKind::MouseMove:
    case EventKind::LButtonDown:
    case EventKind::RButtonDown:
    case EventKind::MButtonDown:
    case EventKind::MouseWheel:
    case EventKind::XButtonDown: return true;
    default: return false;
  }
}

}  // namespace

std::vector<ScreenRect> secondary_monitors(const std::vector<Monitor>& monitors) {
  std::vector<ScreenRect> result;
  for (const Monitor& monitor : monitors) {
    if (!monitor.primary) result.push_back(monitor.bounds);
  }
  return result;
}

// Keys pass unchanged even with the panel open; pointer input is then dropped. Positions are
// rebased from the screen to the main area: screen x 2500 with main_left 1920 becomes 580. Results
// may be negative or beyond the main window's size.
std::optional<WindowEvent> cover_forward(const WindowEvent& event, bool panel_open, int main_left, int main_top) {
  if (is_key(event.kind)) return event;
  if (!is_pointer_input(event.kind) || panel_open) return std::nullopt;
  WindowEvent forwarded = event;
  forwarded.x = event.screen_x - main_left;
  forwarded.y = event.screen_y - main_top;
  return forwarded;
}

std::vector<NativeWindow> create_monitor_covers(const NativeWindow& main_window) {
  std::vector<NativeWindow> covers;
  // Without a display connection there are no covers, and the other functions here accept the
  // empty list.
  if (!main_window.display) return covers;
  for (const ScreenRect& bounds : secondary_monitors(list_monitors())) {
    WindowRequest request;
    request.title.clear();
    request.style = WindowStyle::Cover;  // owned by the main window, never focused
    request.parent = main_window.window;
    request.x = bounds.left;
    request.y = bounds.top;
    request.width = bounds.width;
    request.height = bounds.height;
    NativeWindow cover = create_window(request);
    set_cursor_visible(cover, false);
    show_window(cover, false);
    covers.push_back(std::move(cover));
  }
  return covers;
}

void forward_cover_input(std::vector<NativeWindow>& covers, NativeWindow& main_window, bool panel_open) {
  std::optional<ScreenRect> main_area;  // asked for only when a pointer event needs it
  for (NativeWindow& cover : covers) {
    for (const WindowEvent& event : pump_events(cover)) {
      if (is_pointer_input(event.kind) && !panel_open && !main_area) main_area = primary_screen();
      // The zero rectangle stands in only for events whose position is not used: keys, and input
      // that cover_forward drops.
      const ScreenRect origin = main_area.value_or(ScreenRect{});
      if (const auto forwarded = cover_forward(event, panel_open, origin.left, origin.top)) post_event(main_window, *forwarded);
    }
  }
}

void set_covers_cursor(std::vector<NativeWindow>& covers, bool visible) {
  for (NativeWindow& cover : covers) set_cursor_visible(cover, visible);
}

void destroy_monitor_covers(std::vector<NativeWindow>& covers) {
  for (NativeWindow& cover : covers) destroy_window(cover);
  // Emptying the list keeps a second call from destroying the same windows again.
  covers.clear();
}

}  // namespace tidemere
