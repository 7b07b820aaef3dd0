/*
 * Routes window events to handlers that change the shared TankApp state. A handler looks at the
 * run mode first, because a preview ignores input and a screen saver mostly ends on it; after that
 * the open panel, the scene bar, the clock and the aquarium get their turn. Panel input takes two
 * steps: a key or click yields an action code, and do_panel_action carries it out. Handlers do not
 * draw: they raise flags such as redraw_requested and clock_reset, and ask for the end by clearing
 * running.
 */
#include "app/window.h"

#include <cstdlib>

#include "app/frame_loop.h"
#include "app/monitor_covers.h"
#include "app/notices.h"
#include "app/screen_saver.h"
#include "app/tank_app.h"
#include "app/ui_strings.h"
#include "platform/clock.h"
#include "platform/virtual_keys.h"
#include "platform/work_area.h"

namespace tidemere {
namespace {

// ---- Run mode ----------------------------------------------------------------

bool is_preview(const TankApp& app) { return app.options.preview_parent != 0; }
// A preview does not count as a screen saver even when both options are set, so the exit rules
// that test this leave it running.
bool is_screen_saver(const TankApp& app) { return app.options.screen_saver && !is_preview(app); }
// Recording and capture runs keep the size they began with: size_changed returns early for them.
bool fixed_size_run(const TankApp& app) { return app.options.record_frames != 0 || !app.options.capture_path.empty(); }
// A benchmark ignores pointer movement as recordings do, but still follows a resize.
bool scripted_pointer_run(const TankApp& app) { return fixed_size_run(app) || app.options.benchmark_seconds != 0; }
// Guards the divisions that turn pixels into fractions of the window. It stays true while
// minimized, because size_changed then keeps the last width and height.
bool has_client_area(const TankApp& app) { return app.width > 0 && app.height > 0; }

// Input that ends a screen saver unless the viewer is working in the panel.
void end_screen_saver_unless_panel(TankApp& app) {
  // Clears running whatever the run mode, so callers must have established that this is a screen
  // saver.
  if (!settings_panel_is_open(app)) app.running = false;
}

// ---- Overlay --------------------------------------------------------------------
// The panel and the scene bar hit-test what they last drew.

bool bar_is_blocked(const TankApp& app) { return settings_panel_is_open(app) || is_screen_saver(app); }

const GlyphTable& current_glyphs(const TankApp& app) {
  return app.renderer.glyph_sheets[static_cast<size_t>(interface_language(app.interface))].glyphs;
}

PanelContext panel_context(const TankApp& app, double now) {
  // The context holds the address of the renderer's glyph table, not a copy, so build one for each
  // call and do not keep it.
  return PanelContext{&current_glyphs(app), app.interface.devices, now};
}

// Lays the open panel out for the window at once, so that its controls can
// be hit before the next frame draws them (a quick second click lands on
// the list the first one opened).
void refresh_panel_hits(TankApp& app, double now) {
  if (!settings_panel_is_open(app) || !has_client_area(app)) return;
  layout_panel(app.interface.panel, panel_context(app, now), app.width, app.height);
}

int panel_navigate(TankApp& app, int navigation, double now) {
  return navigate_panel(app.interface.panel, navigation, panel_context(app, now));
}

// A click at target fractions (x, y).
int panel_click(TankApp& app, float x, float y, double now) {
  return click_panel(app.interface.panel, x, y, panel_context(app, now));
}

// The pointer reached (x, y) in target fractions, or left the window (-1, -1).
bool scene_bar_pointer(TankApp& app, float x, float y, double now) {
  return bar_pointer_moved(app.interface.bar, x, y, false, now, bar_is_blocked(app));
}

// Forgets the pointer (the window changes shape under it).
void scene_bar_reset(TankApp& app) { reset_bar(app.interface.bar); }

// Esc with the bar on screen: an open list closes, else the bar goes.
bool scene_bar_hide(TankApp& app, double now) {
  // A true result means that Esc has been used up; key_down then stops before the key can leave
  // full screen or end the program.
  SceneBar& bar = app.interface.bar;
  if (close_bar_list(bar)) return true;
  if (bar_visibility(bar, now, bar_is_blocked(app)) <= 0) return false;
  reset_bar(bar);
  return true;
}

// A click inside the clock furnishing as last drawn (fractions of the target).
bool clock_hit(const TankApp& app, float x, float y) {
  const ClockRect& r = app.renderer.clock.drawn;
  // The size test keeps an empty rectangle from being hit at its corner point. Edges count as
  // inside: left 0.4 with width 0.2 takes x from 0.4 to 0.6.
  return r.width > 0 && r.height > 0 && x >= r.left && x <= r.left + r.width && y >= r.top && y <= r.top + r.height;
}

// ---- Keys ----------------------------------------------------------------------

bool is_letter(uint32_t key, char letter) { return key == static_cast<uint32_t>(letter); }

// The habitat a key names directly: 1..7 on the top row give 0..6, G..L 1..6.
int habitat_of_key(uint32_t key) {
  if (key >= '1' && key <= '7') return static_cast<int>(key - '1');
  // The letters begin at habitat 1, so G and 2 name the same habitat and only 1 reaches habitat 0.
  if (key >= 'G' && key <= 'L') return static_cast<int>(key - 'G') + 1;
  return -1;
}

bool is_population_up_key(uint32_t key) { return key == vk_up || key == vk_oem_plus || key == vk_add; }
bool is_population_down_key(uint32_t key) { return key == vk_down || key == vk_oem_minus || key == vk_subtract; }

// Keys whose change the settings file keeps, even when it changed nothing.
bool is_saved_scene_key(uint32_t key) {
  // Has to cover the keys of the first chain in aquarium_key other than R, which saves for itself.
  // A scene key added there but not here would change the aquarium without being saved.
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
  // Two chains run one after the other. This one changes the aquarium; the next handles the
  // program's switches and the saving. A scene key passes through both: 3 selects habitat 2 here
  // and is then saved by the last branch below.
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
  // key_down has already used Esc for hiding the bar and leaving full screen, so a press that gets
  // this far ends the program.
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
    // Graded colour, like pause, is changed without a save here, unlike the lighting and the frame
    // limit.
    app.presentation.graded_colour = !app.presentation.graded_colour;
  } else if (is_letter(key, 'P')) {
    // A limit other than 60 becomes 60, so 30 and 60 alternate and a limit of 15 goes to 60 first.
    app.fps_limit = app.fps_limit == 60 ? 30 : 60;
    save_settings(app);
  } else if (is_saved_scene_key(key)) {
    save_settings(app);
  }
  rebuild_interface_texts(app);
}

void key_down(TankApp& app, const WindowEvent& event, double now) {
  // Repeats are dropped, so a held arrow key moves the habitat or population by one step only. The
  // tests that follow are in order of precedence, and moving one changes which part of the program
  // gets a key.
  if (is_preview(app) || event.repeat) return;
  const uint32_t key = event.key;
  const bool panel = settings_panel_is_open(app);
  const bool screen_saver = is_screen_saver(app);
  // With the panel open a screen saver goes on to the panel's navigation below, so keys work the
  // panel instead of ending the run.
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
  // One press of Esc undoes one thing: the bar or its list first, then full screen, and only then
  // does it reach the panel or the aquarium.
  if (key == vk_escape && scene_bar_hide(app, now)) {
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
  // The open panel swallows the remaining keys, even those without a navigation code, so Z or 3
  // cannot change the aquarium behind it.
  if (panel) {
    const int navigation = panel_navigation_code(key, event.shift);
    if (navigation >= 0) do_panel_action(app, panel_navigate(app, navigation, now), now);
    return;
  }
  aquarium_key(app, key);
}

void sys_key_down(TankApp& app, const WindowEvent& event) {
  if (is_preview(app)) return;
  // Key combinations that arrive as system keys end a screen saver too, unless the panel is open.
  if (is_screen_saver(app)) {
    end_screen_saver_unless_panel(app);
    return;
  }
  // Ignoring repeats keeps a held Alt+Enter from flipping in and out of full screen.
  if (event.key == vk_return && event.alt && !event.repeat) toggle_full_screen(app);
}

// ---- Mouse ---------------------------------------------------------------------

void mouse_move(TankApp& app, const WindowEvent& event, double now) {
  if (is_screen_saver(app)) {
    if (settings_panel_is_open(app)) return;
    if (now - app.screen_saver_start_time < screen_saver_settle_seconds) return;
    // The distance is the sum of both axes, not the straight line. From (100, 100) to (104, 102)
    // is 6 and keeps the screen saver running; (104, 103) is 7 and ends it.
    const int moved = std::abs(event.screen_x - app.screen_saver_start_x) + std::abs(event.screen_y - app.screen_saver_start_y);
    if (moved > screen_saver_move_pixels) app.running = false;
    return;
  }
  if (is_preview(app) || scripted_pointer_run(app) || !has_client_area(app)) return;
  const float x = static_cast<float>(event.x) / static_cast<float>(app.width);
  const float y = static_cast<float>(event.y) / static_cast<float>(app.height);
  // X reports leaving the window without being asked, so there is no
  // leave-tracking to start here.
  if (scene_bar_pointer(app, x, y, now) && app.paused) app.redraw_requested = true;
}

void mouse_leave(TankApp& app, double now) {
  // The point (-1, -1) lies outside the 0 to 1 range of the window. As with movement, a change in
  // the bar requests a redraw only while paused.
  if (scene_bar_pointer(app, -1, -1, now) && app.paused) app.redraw_requested = true;
}

void left_button_down(TankApp& app, const WindowEvent& event, double now) {
  if (is_preview(app) || !has_client_area(app)) return;
  const float x = static_cast<float>(event.x) / static_cast<float>(app.width);
  const float y = static_cast<float>(event.y) / static_cast<float>(app.height);
  // Tested before the screen saver, so that a click while the panel is open works the panel and
  // does not end the run.
  if (settings_panel_is_open(app)) {
    do_panel_action(app, panel_click(app, x, y, now), now);
    return;
  }
  if (is_screen_saver(app)) {
    app.running = false;
    return;
  }
  // The bar is asked before the clock and the clock before the aquarium, so a click on something
  // drawn over the water is not also a tap on the water. A result can be consumed with command 0:
  // the bar took the click but there is nothing to carry out.
  const BarClick hit = bar_click(app.interface.bar, x, y, now);
  if (hit.command == bar_full_screen) {
    toggle_full_screen(app);
    app.redraw_requested = true;
  } else if (hit.command == bar_open_settings) {
    open_settings_panel(app);
    app.redraw_requested = true;
  } else if (hit.command != 0) {
    // Settings are saved and texts rebuilt only when the action returns true; the redraw is
    // requested either way.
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
    // The tap is passed in window pixels, whereas the bar, the clock and the panel take fractions.
    aquarium_tap(app, event.x, event.y);
  }
}

// ---- Window --------------------------------------------------------------------

// Maximizing from the title bar means the borderless full screen (entering
// full screen also leaves the maximized state).
void take_maximize_as_full_screen(TankApp& app) {
  // The full screen test matters because the call below is a toggle: a maximize event arriving in
  // full screen would otherwise leave it.
  if (is_preview(app) || is_screen_saver(app) || app.window.full_screen) return;
  toggle_full_screen(app);
}

void size_changed(TankApp& app, const WindowEvent& event) {
  if (fixed_size_run(app)) return;
  app.clock_reset = true;
  app.minimized = event.minimized;
  // A minimized event does not touch width and height, so the last real size stays in place until
  // the next ordinary size event.
  if (event.minimized) return;
  app.width = event.width;
  app.height = event.height;
  app.redraw_requested = app.targets_stale = true;
}

void activation_changed(TankApp& app, bool active) {
  // The system's screen saver choice may have changed while another program had the focus, so an
  // open panel reads it again. When focus is lost, the start time must be nonzero before a screen
  // saver ends: focus changes before the reference is set do not stop it.
  if (active) {
    if (settings_panel_is_open(app)) {
      refresh_screen_saver_status(app);
      app.redraw_requested = true;
    }
    return;
  }
  // Another window took the focus from a running screen saver.
  if (is_screen_saver(app) && app.screen_saver_start_time != 0 && !settings_panel_is_open(app)) app.running = false;
}

// Starts the screen saver's movement and time reference over.
void restart_screen_saver_reference(TankApp& app, double now) {
  // Measures from where the pointer rests now. After the panel closes, the old start point would
  // count the movement made while using the panel and end the screen saver. The new start time
  // also begins the settling period again.
  const ScreenPoint pointer = pointer_position();
  app.screen_saver_start_x = pointer.x;
  app.screen_saver_start_y = pointer.y;
  app.screen_saver_start_time = now;
  set_cursor_visible(app.window, false);
  set_covers_cursor(app.covers, false);
}

void open_panel_page(TankApp& app, bool guide) {
  SceneSelection values;
  // begin_panel fills in the values the page opens with. When it returns false the page is left as
  // it is, but the redraw and the cursor below are still dealt with.
  if (begin_panel(app.aquarium, settings_panel_is_open(app), values)) {
    InterfaceState& ui = app.interface;
    // Has to come before the panel is opened, because screen_saver_run and full_screen are copied
    // from the interface into the panel just below.
    prepare_interface(app);
    // The sheet follows the language in the panel's values: 3 picks sheet 2, and a value outside 1
    // to 6 picks the system language's sheet. display_language yields a valid index whatever the
    // values hold.
    const int language = display_language(values.language, app.system_language);
    const GlyphTable& glyphs = app.renderer.glyph_sheets[static_cast<size_t>(language)].glyphs;
    open_panel(ui.panel, guide, values, app.presentation.hide_interaction_guide, glyphs);
    ui.panel.screen_saver_run = ui.screen_saver_run;
    ui.panel.full_screen = ui.full_screen;
    scene_bar_reset(app);
    refresh_panel_hits(app, monotonic_seconds());
  }
  app.redraw_requested = true;
  // The cursor is hidden during a screen saver, so it has to come back for the panel.
  // restart_screen_saver_reference hides it again once the panel closes.
  if (is_screen_saver(app)) {
    set_cursor_visible(app.window, true);
    set_covers_cursor(app.covers, true);
  }
}

}  // namespace

bool settings_panel_is_open(const TankApp& app) { return app.interface.panel.open; }

int panel_navigation_code(uint32_t key, bool shift) {
  switch (key) {
    // Shift matters for Tab alone: Shift+Tab, Left and Up all give previous.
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
      // Closing only clears running; nothing is torn down inside the event handler.
      app.running = false;
      break;
    case EventKind::Size: size_changed(app, event); break;
    case EventKind::Paint: app.redraw_requested = true; break;
    case EventKind::Maximize: take_maximize_as_full_screen(app); break;
    case EventKind::ActivateApp: activation_changed(app, event.active); break;
    // An active session is an unlocked one, hence the negation.
    case EventKind::SessionChange: session_lock_changed(app, !event.active); break;
    case EventKind::PowerBroadcast:
      // Both power transitions arrive as one kind of event, and active tells a resume from a
      // suspend.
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
    case EventKind::KeyDown: key_down(app, event, now); break;
    case EventKind::SysKeyDown: sys_key_down(app, event); break;
    case EventKind::MouseMove: mouse_move(app, event, now); break;
    case EventKind::MouseLeave: mouse_leave(app, now); break;
    case EventKind::LButtonDown: left_button_down(app, event, now); break;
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
  // Worked out once from the old state, so that the window, the exit button and the interface all
  // receive the same value. prepare_interface later copies exit_button_shown into the interface,
  // which is why the two must agree.
  const bool full_screen = !app.window.full_screen;
  set_full_screen(app.window, full_screen);
  // Without a server to ask the state is still the program's to keep.
  app.window.full_screen = full_screen;
  app.presentation.exit_button_shown = full_screen;
  app.interface.full_screen = full_screen;
}

void open_settings_panel(TankApp& app) {
  // A changed status puts the button's label back before the page opens.
  if (!settings_panel_is_open(app)) refresh_screen_saver_status(app);
  open_panel_page(app, false);
}

void open_interaction_guide(TankApp& app) { open_panel_page(app, true); }

void do_panel_action(TankApp& app, int code) { do_panel_action(app, code, monotonic_seconds()); }

void do_panel_action(TankApp& app, int code, double now) {
  SettingsPanel& panel = app.interface.panel;
  const bool closes = code == panel_code::cancel || code == panel_code::confirm;
  const bool guide_page = panel.guide_page;
  // Setting the screen saver and showing the notices bypass panel_action: they leave the pending
  // selection alone, do not reset the clock and keep the panel open.
  if (code == panel_code::set_screen_saver) {
    set_as_screen_saver(app);
  } else if (code == panel_code::notices) {
    show_notices_dialog(app);
  } else {
    const PanelOutcome outcome = panel_action(app.aquarium, code, pending_selection(panel));
    // Tested after panel_action, so a change it has made to debug_input already counts. With
    // debug_input off, each action that comes this way records the blank event.
    if (outcome.clear_status_event || !app.aquarium.director.debug_input)
      record_status_event(app.interface.status, app.aquarium.director.debug_input, 0, now, -1, 0, 0);
    if (closes) {
      // Closed before the work below, so refresh_panel_hits at the end finds no open panel and
      // returns at once.
      panel.open = false;
      panel.open_list = 0;
    }
    // Of the panel's codes, only confirm saves the settings here. The two flags are set before
    // save_settings so that it sees their new values: the settings page turns the random habitat
    // off, while the guide page stores its own choice and leaves the habitat alone.
    if (code == panel_code::confirm) {
      // The habitat chosen in the settings is the one to start with next time.
      if (!guide_page) app.random_habitat = false;
      if (guide_page) app.presentation.hide_interaction_guide = panel.dont_show_again;
      save_settings(app);
      // Read after panel_action, so the initial devices become the ones the director holds once
      // the selection has been dealt with.
      app.initial_camera = app.aquarium.director.camera;
      app.initial_microphone = app.aquarium.director.microphone;
    }
    if (code == panel_code::apply || closes) rebuild_interface_texts(app);
    if (code == panel_code::full_screen) toggle_full_screen(app);
    app.clock_reset = true;
    // Without a fresh reference, the next pointer movement would be measured from before the panel
    // was opened.
    if (closes && is_screen_saver(app)) restart_screen_saver_reference(app, now);
  }
  // Comes last, so the controls that can be hit match the page as the action left it.
  refresh_panel_hits(app, now);
  app.redraw_requested = true;
}

void reveal_scene_bar(TankApp& app) {
  // The point is the middle of the window, 3 percent down: about 32 pixels in a window 1080 high.
  // The true flag sets this call apart from real pointer movement, which passes false.
  bar_pointer_moved(app.interface.bar, 0.5f, 0.03f, true, monotonic_seconds(), bar_is_blocked(app));
}

void prepare_interface(TankApp& app) {
  InterfaceState& ui = app.interface;
  const SceneDirector& d = app.aquarium.director;
  ui.applied_language = d.language;
  ui.system_language = app.system_language;
  // Rotation takes precedence over the scene on screen, so the choice shown stays on rotation
  // while the habitats change.
  ui.habitat_choice = d.rotating ? rotation_choice : habitat_of_scene(shown_scene(app.aquarium));
  ui.lighting_mode = static_cast<int>(d.lighting);
  ui.messages_on = d.debug_input;
  ui.gesture_mode = d.gesture_mode;
  ui.screen_saver_run = is_screen_saver(app);
  // Taken from the exit button's flag, which toggle_full_screen keeps in step with the window's
  // own state.
  ui.full_screen = app.presentation.exit_button_shown;
  ui.status_clock = app.presentation.scripted_clock;
  // The device rows and the status line read what the workers last reported,
  // as the interaction processing keeps it (statuses, presence, meter).
  const SensingState& sensing = app.aquarium.sensing;
  DeviceStatus& dev = ui.devices;
  dev.camera_status = sensing.camera_status;
  dev.microphone_status = sensing.microphone_status;
  dev.camera_stage = sensing.camera_presence;
  // Derived from the same statuses copied above, so the flags and the statuses cannot disagree.
  dev.camera_access_denied = sensing.camera_status == sensor_status::access_denied;
  dev.microphone_access_denied = sensing.microphone_status == sensor_status::access_denied;
  dev.microphone_level = sensing.meter;
  dev.microphone_loud_time = sensing.last_loud_time;
}

double interface_redraw_in(const TankApp& app, double now) {
  return next_bar_redraw(app.interface.bar, now, bar_is_blocked(app));
}

void session_lock_changed(TankApp& app, bool locked) {
  // The flag follows both locking and unlocking, but only locking ends a screen saver.
  app.session_locked = locked;
  if (is_screen_saver(app) && app.session_locked) app.running = false;
}

void system_suspending(TankApp& app) {
  // Ending the run here means that system_resumed needs no screen saver rule of its own.
  if (is_screen_saver(app)) app.running = false;
  app.suspended = true;
  app.clock_reset = true;
}

void system_resumed(TankApp& app) {
  app.suspended = false;
  app.clock_reset = true;
}

void display_power_changed(TankApp& app, int state) {
  // Only state 0 counts as off; a dimmed display, state 2, is treated like one that is on.
  app.display_off = state == 0;
  app.clock_reset = true;
}

void display_settings_changed(TankApp& app) {
  // Outside a screen saver this does nothing; a new window size is taken in by size_changed.
  if (is_screen_saver(app)) app.running = false;
}

}  // namespace tidemere
