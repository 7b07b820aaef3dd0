#include "app/window.h"

#include <cstdlib>

#include "app/frame_loop.h"
#include "app/monitor_covers.h"
#include "app/tank_app.h"
#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/work_area.h"

namespace tidemere {
namespace {

// ---- Run mode ----------------------------------------------------------------

bool is_preview(const TankApp& app) { return app.options.preview_parent != 0; }
bool is_screen_saver(const TankApp& app) { return app.options.screen_saver && !is_preview(app); }
bool fixed_size_run(const TankApp& app) { return app.options.record_frames != 0 || !app.options.capture_path.empty(); }
bool scripted_pointer_run(const TankApp& app) { return fixed_size_run(app) || app.options.benchmark_seconds != 0; }
bool has_client_area(const TankApp& app) { return app.width > 0 && app.height > 0; }

// Input that ends a screen saver unless the viewer is working in the panel.
void end_screen_saver_unless_panel(TankApp& app) {
  if (!settings_panel_is_open(app)) app.running = false;
}

// ---- Overlay seams -------------------------------------------------------------
// The panel and the scene bar hit-test what they last drew. Until they draw
// anything of their own, the panel has no controls on screen and the scene
// bar no buttons; these functions answer for exactly that.

struct SceneBarHit {
  bool consumed = false;  // the bar took the click
  int command = 0;        // 2..9, 0 = none
  int item = 0;           // list item of commands 4 and 5
};

// The open panel's answer to a navigation key. With no controls there is
// nothing to move the focus to; Back still closes the panel (Cancel), and
// Activate on the guide page is its "View aquarium".
int panel_navigate(TankApp& app, int navigation) {
  if (!settings_panel_is_open(app)) return panel_code::nothing;
  if (navigation == panel_key::back) return panel_code::cancel;
  if (navigation == panel_key::activate) return app.presentation.show_guide ? panel_code::confirm : panel_code::nothing;
  return panel_code::redraw;
}

// The open panel's answer to a click at target fractions (x, y): no control
// lies under any point, so the click only redraws.
int panel_click(TankApp& app, float, float) {
  return settings_panel_is_open(app) ? panel_code::redraw : panel_code::nothing;
}

// The values the panel is editing, handed to the director with each action.
SceneSelection panel_pending_values(const TankApp& app) { return current_selection(app.aquarium); }

// The pointer reached (x, y) in target fractions, or left the window (-1, -1).
// Leaving resets a revealed bar; true when that changes what is drawn.
bool scene_bar_pointer(TankApp& app, float x, float y) {
  if (settings_panel_is_open(app) || is_screen_saver(app)) return false;
  if (x < 0 || y < 0) {
    const bool was_revealed = app.presentation.scene_bar_revealed;
    app.presentation.scene_bar_revealed = false;
    return was_revealed;
  }
  return false;
}

// Forgets the pointer (the window changes shape under it).
void scene_bar_reset(TankApp& app) { app.presentation.scene_bar_revealed = false; }

// The bar's button under a click at target fractions.
SceneBarHit scene_bar_click(TankApp&, float, float) { return SceneBarHit{}; }

// True when Esc found something of the bar to hide.
bool scene_bar_hide(TankApp& app) {
  if (!app.presentation.scene_bar_revealed) return false;
  app.presentation.scene_bar_revealed = false;
  return true;
}

// A click inside the clock furnishing as last drawn; no clock is drawn yet.
bool clock_hit(const TankApp&, float, float) { return false; }

// ---- Keys ----------------------------------------------------------------------

bool is_letter(uint32_t key, char letter) { return key == static_cast<uint32_t>(letter); }

// The habitat a key names directly: 1..7 on the top row give 0..6, G..L 1..6.
int habitat_of_key(uint32_t key) {
  if (key >= '1' && key <= '7') return static_cast<int>(key - '1');
  if (key >= 'G' && key <= 'L') return static_cast<int>(key - 'G') + 1;
  return -1;
}

bool is_population_up_key(uint32_t key) { return key == vk_up || key == vk_oem_plus || key == vk_add; }
bool is_population_down_key(uint32_t key) { return key == vk_down || key == vk_oem_minus || key == vk_subtract; }

// Keys whose change the settings file keeps, even when it changed nothing.
bool is_saved_scene_key(uint32_t key) {
  return habitat_of_key(key) >= 0 || key == vk_tab || key == vk_left || key == vk_right || is_population_up_key(key) ||
         is_population_down_key(key);
}

// The aquarium's own shortcuts, with the panel closed outside a screen saver.
void aquarium_key(TankApp& app, uint32_t key) {
  Aquarium& aquarium = app.aquarium;
  if (key == vk_space) {
    open_settings_panel(app);
    return;
  }
  if (const int habitat = habitat_of_key(key); habitat >= 0) {
    habitat_key(aquarium, habitat);
  } else if (key == vk_tab || key == vk_right) {
    next_habitat_key(aquarium);
  } else if (key == vk_left) {
    previous_habitat_key(aquarium);
  } else if (is_population_up_key(key)) {
    population_up(aquarium);
  } else if (is_population_down_key(key)) {
    population_down(aquarium);
  } else if (is_letter(key, 'R')) {
    toggle_rotation(aquarium);
    app.redraw_requested = true;
    save_settings(app);
    rebuild_interface_texts(app);
    return;
  }
  app.redraw_requested = true;
  if (key == vk_escape) {
    app.running = false;
  } else if (is_letter(key, 'Z')) {
    app.paused = !app.paused;
    app.clock_reset = true;
  } else if (is_letter(key, 'N')) {
    day_night_key(aquarium);
    app.clock_reset = true;
    save_settings(app);
  } else if (is_letter(key, 'C')) {
    app.presentation.graded_colour = !app.presentation.graded_colour;
  } else if (is_letter(key, 'P')) {
    app.fps_limit = app.fps_limit == 60 ? 30 : 60;
    save_settings(app);
  } else if (is_saved_scene_key(key)) {
    save_settings(app);
  }
  rebuild_interface_texts(app);
}

void key_down(TankApp& app, const WindowEvent& event) {
  if (is_preview(app) || event.repeat) return;
  const uint32_t key = event.key;
  const bool panel = settings_panel_is_open(app);
  const bool screen_saver = is_screen_saver(app);
  if (screen_saver && !panel) {
    if (key == vk_space) {
      open_settings_panel(app);
    } else {
      app.running = false;
    }
    return;
  }
  if (key == vk_f1 && !screen_saver && !panel) {
    open_interaction_guide(app);
    app.redraw_requested = true;
    return;
  }
  if (key == vk_escape && scene_bar_hide(app)) {
    app.redraw_requested = true;
    return;
  }
  // Before the panel, so F and Esc work in full screen even while it is open.
  if (!screen_saver) {
    const bool full_screen_key = is_letter(key, 'F') || key == vk_f11;
    if (full_screen_key || (key == vk_escape && app.window.full_screen)) {
      toggle_full_screen(app);
      return;
    }
  }
  if (panel) {
    const int navigation = panel_navigation_code(key, event.shift);
    if (navigation >= 0) do_panel_action(app, panel_navigate(app, navigation));
    return;
  }
  aquarium_key(app, key);
}

void sys_key_down(TankApp& app, const WindowEvent& event) {
  if (is_preview(app)) return;
  if (is_screen_saver(app)) {
    end_screen_saver_unless_panel(app);
    return;
  }
  if (event.key == vk_return && event.alt && !event.repeat) toggle_full_screen(app);
}

// ---- Mouse ---------------------------------------------------------------------

void mouse_move(TankApp& app, const WindowEvent& event, double now) {
  if (is_screen_saver(app)) {
    if (settings_panel_is_open(app)) return;
    if (now - app.screen_saver_start_time < screen_saver_settle_seconds) return;
    const int moved = std::abs(event.screen_x - app.screen_saver_start_x) + std::abs(event.screen_y - app.screen_saver_start_y);
    if (moved > screen_saver_move_pixels) app.running = false;
    return;
  }
  if (is_preview(app) || scripted_pointer_run(app) || !has_client_area(app)) return;
  const float x = static_cast<float>(event.x) / static_cast<float>(app.width);
  const float y = static_cast<float>(event.y) / static_cast<float>(app.height);
  // X reports leaving the window without being asked, so there is no
  // leave-tracking to start here.
  if (scene_bar_pointer(app, x, y) && app.paused) app.redraw_requested = true;
}

void mouse_leave(TankApp& app) {
  if (scene_bar_pointer(app, -1, -1) && app.paused) app.redraw_requested = true;
}

void left_button_down(TankApp& app, const WindowEvent& event) {
  if (is_preview(app) || !has_client_area(app)) return;
  const float x = static_cast<float>(event.x) / static_cast<float>(app.width);
  const float y = static_cast<float>(event.y) / static_cast<float>(app.height);
  if (settings_panel_is_open(app)) {
    do_panel_action(app, panel_click(app, x, y));
    return;
  }
  if (is_screen_saver(app)) {
    app.running = false;
    return;
  }
  const SceneBarHit hit = scene_bar_click(app, x, y);
  if (hit.command == bar_full_screen) {
    toggle_full_screen(app);
    app.redraw_requested = true;
  } else if (hit.command == bar_open_settings) {
    open_settings_panel(app);
    app.redraw_requested = true;
  } else if (hit.command != 0) {
    if (scene_bar_action(app.aquarium, hit.command, hit.item)) {
      save_settings(app);
      rebuild_interface_texts(app);
    }
    app.redraw_requested = true;
  } else if (hit.consumed) {
    app.redraw_requested = true;
  } else if (clock_hit(app, x, y)) {
    open_settings_panel(app);
  } else {
    aquarium_tap(app, event.x, event.y);
  }
}

// ---- Window --------------------------------------------------------------------

// Maximizing from the title bar means the borderless full screen (entering
// full screen also leaves the maximized state).
void take_maximize_as_full_screen(TankApp& app) {
  if (is_preview(app) || is_screen_saver(app) || app.window.full_screen) return;
  toggle_full_screen(app);
}

void size_changed(TankApp& app, const WindowEvent& event) {
  if (fixed_size_run(app)) return;
  app.clock_reset = true;
  app.minimized = event.minimized;
  if (event.minimized) return;
  app.width = event.width;
  app.height = event.height;
  app.redraw_requested = app.targets_stale = true;
}

void activation_changed(TankApp& app, bool active) {
  if (active) {
    if (settings_panel_is_open(app)) app.redraw_requested = true;
    return;
  }
  // Another window took the focus from a running screen saver.
  if (is_screen_saver(app) && app.screen_saver_start_time != 0 && !settings_panel_is_open(app)) app.running = false;
}

// Starts the screen saver's movement and time reference over.
void restart_screen_saver_reference(TankApp& app, double now) {
  const ScreenPoint pointer = pointer_position();
  app.screen_saver_start_x = pointer.x;
  app.screen_saver_start_y = pointer.y;
  app.screen_saver_start_time = now;
  set_cursor_visible(app.window, false);
  set_covers_cursor(app.covers, false);
}

void open_panel_page(TankApp& app, bool guide) {
  SceneSelection values;
  if (begin_panel(app.aquarium, settings_panel_is_open(app), values)) {
    app.presentation.settings_panel_open = true;
    app.presentation.show_guide = guide;
    scene_bar_reset(app);
  }
  app.redraw_requested = true;
  if (is_screen_saver(app)) {
    set_cursor_visible(app.window, true);
    set_covers_cursor(app.covers, true);
  }
}

}  // namespace

bool settings_panel_is_open(const TankApp& app) { return app.presentation.settings_panel_open; }

int panel_navigation_code(uint32_t key, bool shift) {
  switch (key) {
    case vk_tab: return shift ? panel_key::previous : panel_key::next;
    case vk_return:
    case vk_space: return panel_key::activate;
    case vk_escape: return panel_key::back;
    case vk_left:
    case vk_up: return panel_key::previous;
    case vk_right:
    case vk_down: return panel_key::next;
    default: return -1;
  }
}

void window_procedure(TankApp& app, const WindowEvent& event) { window_procedure(app, event, monotonic_seconds()); }

void window_procedure(TankApp& app, const WindowEvent& event, double now) {
  switch (event.kind) {
    case EventKind::Destroy:
    case EventKind::Close:
      app.running = false;
      break;
    case EventKind::Size: size_changed(app, event); break;
    case EventKind::Paint: app.redraw_requested = true; break;
    case EventKind::Maximize: take_maximize_as_full_screen(app); break;
    case EventKind::ActivateApp: activation_changed(app, event.active); break;
    case EventKind::SessionChange: session_lock_changed(app, !event.active); break;
    case EventKind::PowerBroadcast:
      if (event.active) {
        system_resumed(app);
      } else {
        system_suspending(app);
      }
      break;
    case EventKind::DisplayPower: display_power_changed(app, event.power_state); break;
    case EventKind::DisplayChange: display_settings_changed(app); break;
    case EventKind::ContextMenu:
      if (!is_screen_saver(app) && !is_preview(app)) open_settings_panel(app);
      break;
    case EventKind::KeyDown: key_down(app, event); break;
    case EventKind::SysKeyDown: sys_key_down(app, event); break;
    case EventKind::MouseMove: mouse_move(app, event, now); break;
    case EventKind::MouseLeave: mouse_leave(app); break;
    case EventKind::LButtonDown: left_button_down(app, event); break;
    case EventKind::RButtonDown:
    case EventKind::MButtonDown:
    case EventKind::MouseWheel:
    case EventKind::XButtonDown:
      if (is_screen_saver(app)) end_screen_saver_unless_panel(app);
      break;
    default: break;
  }
}

void toggle_full_screen(TankApp& app) {
  if (is_screen_saver(app) || is_preview(app)) return;
  scene_bar_reset(app);
  const bool full_screen = !app.window.full_screen;
  set_full_screen(app.window, full_screen);
  // Without a server to ask the state is still the program's to keep.
  app.window.full_screen = full_screen;
  app.presentation.exit_button_shown = full_screen;
}

void open_settings_panel(TankApp& app) { open_panel_page(app, false); }

void open_interaction_guide(TankApp& app) { open_panel_page(app, true); }

void do_panel_action(TankApp& app, int code) { do_panel_action(app, code, monotonic_seconds()); }

void do_panel_action(TankApp& app, int code, double now) {
  const bool closes = code == panel_code::cancel || code == panel_code::confirm;
  const bool guide_page = app.presentation.show_guide;
  if (code != panel_code::set_screen_saver && code != panel_code::notices) {
    panel_action(app.aquarium, code, panel_pending_values(app));
    if (closes) {
      app.presentation.settings_panel_open = false;
      app.presentation.show_guide = false;
    }
    if (code == panel_code::confirm) {
      // The habitat chosen in the settings is the one to start with next time.
      if (!guide_page) app.random_habitat = false;
      save_settings(app);
      app.initial_camera = app.aquarium.director.camera;
      app.initial_microphone = app.aquarium.director.microphone;
    }
    if (code == panel_code::apply || closes) rebuild_interface_texts(app);
    if (code == panel_code::full_screen) toggle_full_screen(app);
    app.clock_reset = true;
    if (closes && is_screen_saver(app)) restart_screen_saver_reference(app, now);
  }
  // Installing the screen saver and the notices dialog have no home in this
  // build yet, so their codes only redraw the panel.
  app.redraw_requested = true;
}

void session_lock_changed(TankApp& app, bool locked) {
  app.session_locked = locked;
  if (is_screen_saver(app) && app.session_locked) app.running = false;
}

void system_suspending(TankApp& app) {
  if (is_screen_saver(app)) app.running = false;
  app.suspended = true;
  app.clock_reset = true;
}

void system_resumed(TankApp& app) {
  app.suspended = false;
  app.clock_reset = true;
}

void display_power_changed(TankApp& app, int state) {
  app.display_off = state == 0;
  app.clock_reset = true;
}

void display_settings_changed(TankApp& app) {
  if (is_screen_saver(app)) app.running = false;
}

}  // namespace tidemere
