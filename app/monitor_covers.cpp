#include "app/monitor_covers.h"

#include "platform/message_pump.h"
#include "platform/window_extras.h"

namespace tidemere {
namespace {

bool is_key(EventKind kind) { return kind == EventKind::KeyDown || kind == EventKind::SysKeyDown; }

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

std::optional<WindowEvent> cover_forward(const WindowEvent& event, bool panel_open, const ScreenRect& cover,
                                         int main_left, int main_top) {
  if (is_key(event.kind)) return event;
  if (!is_pointer_input(event.kind) || panel_open) return std::nullopt;
  WindowEvent forwarded = event;
  if (event.kind == EventKind::MouseMove) {
    forwarded.x = event.x + cover.left - main_left;
    forwarded.y = event.y + cover.top - main_top;
  }
  return forwarded;
}

MonitorCovers create_monitor_covers(const NativeWindow& main_window) {
  MonitorCovers result;
  if (!main_window.display) return result;
  const std::vector<Monitor> monitors = list_monitors();
  const ScreenRect primary = primary_screen();
  result.main_left = primary.left;
  result.main_top = primary.top;
  for (const ScreenRect& bounds : secondary_monitors(monitors)) {
    WindowRequest request;
    request.title.clear();
    request.style = WindowStyle::Popup;
    request.x = bounds.left;
    request.y = bounds.top;
    request.width = bounds.width;
    request.height = bounds.height;
    MonitorCover cover{create_window(request), bounds};
    make_owned_helper(cover.window, main_window.window);
    set_cursor_visible(cover.window, false);
    show_window(cover.window, false);
    result.covers.push_back(std::move(cover));
  }
  return result;
}

void pump_monitor_covers(MonitorCovers& covers, NativeWindow& main_window, bool panel_open) {
  if (covers.cursor_shown != panel_open) {
    for (MonitorCover& cover : covers.covers) set_cursor_visible(cover.window, panel_open);
    covers.cursor_shown = panel_open;
  }
  for (MonitorCover& cover : covers.covers) {
    for (const WindowEvent& event : pump_events(cover.window)) {
      const auto forwarded = cover_forward(event, panel_open, cover.bounds, covers.main_left, covers.main_top);
      if (forwarded) post_event(main_window, *forwarded);
    }
  }
}

void destroy_monitor_covers(MonitorCovers& covers) {
  for (MonitorCover& cover : covers.covers) destroy_window(cover.window);
  covers = MonitorCovers{};
}

}  // namespace tidemere
