// The main window's reactions to its events: keyboard shortcuts for habitat,
// population, lighting, pause and full screen; clicks on the aquarium, the
// scene bar and the settings panel; resizing; the screen-saver exit rules;
// and the session and power notifications that pause interaction or end a
// screen saver.
#pragma once

#include <cstdint>

#include "platform/window_event.h"

namespace tidemere {

struct TankApp;

// A screen saver ignores pointer movement this long after it starts, so the
// jitter of the hand leaving the mouse does not end it at once.
inline constexpr double screen_saver_settle_seconds = 0.65;
// A screen saver ends once the pointer has moved more than this many pixels
// (horizontal plus vertical distance) from where it started.
inline constexpr int screen_saver_move_pixels = 6;

// Panel action codes: what the panel's key and click handlers ask for.
namespace panel_code {
inline constexpr int nothing = 0;
inline constexpr int redraw = 1;
inline constexpr int apply = 2;
inline constexpr int cancel = 3;
inline constexpr int confirm = 4;
inline constexpr int full_screen = 7;
inline constexpr int set_screen_saver = 8;
inline constexpr int notices = 10;
}  // namespace panel_code

// Navigation codes handed to the open panel for keys.
namespace panel_key {
inline constexpr int next = 0;
inline constexpr int previous = 1;
inline constexpr int activate = 6;
inline constexpr int back = 7;
}  // namespace panel_key

// Scene-bar commands that the window carries out itself; the others go to
// the scene director.
inline constexpr int bar_open_settings = 8;
inline constexpr int bar_full_screen = 9;

// One event of the main window. `now` is the monotonic clock in seconds; the
// two-argument form reads it.
void window_procedure(TankApp& app, const WindowEvent& event, double now);
void window_procedure(TankApp& app, const WindowEvent& event);

// Window-managed borderless full screen on and off; never in a screen saver
// or a preview.
void toggle_full_screen(TankApp& app);

// Opens the settings page of the panel (or, with the guide, the interaction
// guide page). Nothing but a redraw while the panel is already open.
void open_settings_panel(TankApp& app);
void open_interaction_guide(TankApp& app);

// Carries out a panel action code.
void do_panel_action(TankApp& app, int code, double now);
void do_panel_action(TankApp& app, int code);

// The navigation code of a key for the open panel; -1 when the panel does
// not take the key.
int panel_navigation_code(uint32_t key, bool shift);

// Shows the scene bar at once, as if the pointer rested on it (the launch
// options' tray review).
void reveal_scene_bar(TankApp& app);
// Copies the applied values the interface shows into it; before each frame.
void prepare_interface(TankApp& app);
// Seconds until the interface's look next changes on its own (the bar's
// fades), for an idle frame loop.
double interface_redraw_in(const TankApp& app, double now);

// Session and power notifications.
void session_lock_changed(TankApp& app, bool locked);
void system_suspending(TankApp& app);
void system_resumed(TankApp& app);
// The console display's power state: 0 off, 1 on, 2 dimmed.
void display_power_changed(TankApp& app, int state);
// The monitor layout or resolution changed.
void display_settings_changed(TankApp& app);

// The panel is open (its settings page or the interaction guide).
bool settings_panel_is_open(const TankApp& app);

}  // namespace tidemere
