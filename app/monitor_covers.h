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

// The rectangles to cover: every monitor except the primary one.
std::vector<ScreenRect> secondary_monitors(const std::vector<Monitor>& monitors);

// What the main window gets for one event of a cover, or nothing. Pointer
// positions are moved into the client coordinates of the main window, whose
// client area starts at desktop pixel (main_left, main_top). While the
// settings panel is open only keys pass, so the pointer can wander over the
// other screens.
std::optional<WindowEvent> cover_forward(const WindowEvent& event, bool panel_open, int main_left, int main_top);

// Creates and shows, without activating them, one cover per secondary
// monitor, owned by the main window and without a cursor. None without an
// X server.
std::vector<NativeWindow> create_monitor_covers(const NativeWindow& main_window);

// Pumps the covers' events and posts what passes to the main window, to be
// handled by its next pump.
void forward_cover_input(std::vector<NativeWindow>& covers, NativeWindow& main_window, bool panel_open);

// The arrow over the covers while the panel is open, no cursor otherwise.
void set_covers_cursor(std::vector<NativeWindow>& covers, bool visible);

void destroy_monitor_covers(std::vector<NativeWindow>& covers);

}  // namespace tidemere
