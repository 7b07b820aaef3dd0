// The black windows a full-screen screen saver lays over every monitor but
// the primary one (which the main window covers). Input on a cover reaches
// the main window as if it had happened there, so the exit rules hold on
// every screen.
#pragma once

#include <optional>
#include <vector>

#include "platform/window.h"
#include "platform/window_event.h"
#include "platform/work_area.h"

namespace tidemere {

struct MonitorCover {
  NativeWindow window;
  ScreenRect bounds;  // desktop pixels
};

struct MonitorCovers {
  std::vector<MonitorCover> covers;
  int main_left = 0;  // desktop position of the main window's client area
  int main_top = 0;
  bool cursor_shown = false;
};

// The rectangles to cover: every monitor except the primary one.
std::vector<ScreenRect> secondary_monitors(const std::vector<Monitor>& monitors);

// What a cover at `cover` does with one of its events: the event the main
// window gets (a pointer position moved into the main window's client
// coordinates), or nothing. While the settings panel is open only keys pass,
// so the pointer can wander over the other screens.
std::optional<WindowEvent> cover_forward(const WindowEvent& event, bool panel_open, const ScreenRect& cover,
                                         int main_left, int main_top);

// Creates and shows, without activating them, one cover per secondary
// monitor, owned by the main window. Nothing without an X server.
MonitorCovers create_monitor_covers(const NativeWindow& main_window);

// Pumps the covers' events, posts what passes to the main window, and shows
// the arrow over the covers exactly while the panel is open.
void pump_monitor_covers(MonitorCovers& covers, NativeWindow& main_window, bool panel_open);

void destroy_monitor_covers(MonitorCovers& covers);

}  // namespace tidemere
