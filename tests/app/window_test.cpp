/*
 * Drives the application through its window procedure with hand-built events and checks the state
 * left behind: running, full screen, panel, habitat, count, settled flags and the settings file.
 * make_app builds a TankApp in one of seven run modes, and most tests then send one event at 10 s,
 * with gtest tables supplying the cases. Panel actions, notifications and monitor covers are also
 * called directly. The RealWindow tests start an Xvfb server, create native windows and pump real
 * X events through the same procedure. Later tests turn panel and bar layout positions into
 * clicks. No test draws a frame, so layout is requested explicitly where hit areas are needed.
 */
#include "app/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/monitor_covers.h"
#include "app/tank_app.h"
#include "platform/message_pump.h"
#include "platform/virtual_keys.h"
#include "tests/app/test_folder.h"
#include "tests/platform/xvfb_server.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace tidemere {
namespace {

// The starting states that make_app can build. Two of them are combinations: saver_panel is a
// screen saver with the settings panel open, and bar_revealed is a desktop run whose scene bar has
// just been shown by pointer movement.
enum class Mode { desktop, full_screen, screen_saver, saver_panel, preview, panel, bar_revealed };

// Gives failure messages a readable mode. The switch has no default, so a compiler that warns
// about unhandled enumerators will point here when a Mode is added.
const char* mode_name(Mode mode) {
  switch (mode) {
    case Mode::desktop: return "desktop";
    case Mode::full_screen: return "full_screen";
    case Mode::screen_saver: return "screen_saver";
    case Mode::saver_panel: return "saver_panel";
    case Mode::preview: return "preview";
    case Mode::panel: return "panel";
    case Mode::bar_revealed: return "bar_revealed";
  }
  return "?";
}

// An application in one of its run modes with habitat 0 shown, 10 animals,
// and every frame-loop flag settled, as between two frames.
std::unique_ptr<TankApp> make_app(Mode mode) {
  // Each call builds a fresh application, so a case that ends the program or opens the panel
  // cannot leak into the next one.
  auto app = std::make_unique<TankApp>();
  app->aquarium = make_aquarium(7);
  app->aquarium.director.deferring = true;  // scene changes wait for a frame, as once running
  // A language pack where every text has its glyph, as the generated one.
  for (GlyphSheet& sheet : app->renderer.glyph_sheets) sheet.glyphs.fill(GlyphRect{0, 0, 40, 20});
  switch (mode) {
    case Mode::screen_saver:
    // Both saver modes share this set-up; the panel for saver_panel is opened after the switch.
    // The start time of 5 s lies well before the 10 s that events carry, so the settle time has
    // passed, and distances are measured from desktop point (100, 100).
    case Mode::saver_panel:
      app->options.screen_saver = true;
      app->screen_saver_start_time = 5.0;
      app->screen_saver_start_x = 100;
      app->screen_saver_start_y = 100;
      break;
    // A parent id that is set is what makes this a preview run. No test here creates a window with
    // this id.
    case Mode::preview: app->options.preview_parent = 0x2a0001; break;
    case Mode::full_screen: toggle_full_screen(*app); break;
    // Moves the pointer to the middle of the window at 9.9 s, a tenth of a second before the
    // tests' 10 s, so the bar still shows when the event under test arrives.
    case Mode::bar_revealed: bar_pointer_moved(app->interface.bar, 0.5f, 0.5f, false, 9.9, false); break;
    default: break;
  }
  // Opened only after the switch, so that for saver_panel the screen-saver option is already set
  // when the panel opens.
  if (mode == Mode::panel || mode == Mode::saver_panel) open_settings_panel(*app);
  // Set-up steps such as toggling full screen may raise these flags. Clearing them last means that
  // a flag found set after an event was raised by that event.
  app->redraw_requested = app->targets_stale = app->clock_reset = false;
  return app;
}

// Builds a plain key press without Alt. Presses of system keys such as Alt+Enter have a different
// kind, SysKeyDown, and are built by the tests that need them.
WindowEvent key_event(uint32_t key, bool shift = false, bool repeat = false) {
  WindowEvent event;
  event.kind = EventKind::KeyDown;
  event.key = key;
  event.shift = shift;
  event.repeat = repeat;
  return event;
}

WindowEvent event_of(EventKind kind) {
  WindowEvent event;
  event.kind = kind;
  return event;
}

// The bar as it looks at 10 s, the time the tests' events carry.
bool bar_revealed(const TankApp& app) { return bar_visibility(app.interface.bar, 10.0, false) > 0; }

// Goes through shown_scene instead of reading director.scene. With deferring on, a key press may
// leave its choice in pending_scene until a frame runs, and the HabitatSteps table relies on a
// pending scene counting as the shown one.
int shown_habitat(const TankApp& app) { return habitat_of_scene(shown_scene(app.aquarium)); }

// ---- Keys in every mode ------------------------------------------------------

struct KeyCase {
  // Becomes part of the gtest test name, so it may hold only letters, digits and underscores and
  // must be unique within the table.
  const char* name;
  Mode mode;
  uint32_t key;
  // This field and those below are the expected state after the key, not part of the set-up.
  bool running;
  bool full_screen;
  bool panel_open;
  // Counts from 0, so the key '3' leads to habitat 2.
  int habitat;
  int count;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

// All five results are checked for every key, so a case also proves what the key leaves alone: 'F'
// must not change the habitat, and a digit must not open the panel.
TEST_P(Keys, ReachTheirReaction) {
  const KeyCase& c = GetParam();
  auto app = make_app(c.mode);
  window_procedure(*app, key_event(c.key), 10.0);
  EXPECT_EQ(app->running, c.running);
  EXPECT_EQ(app->window.full_screen, c.full_screen);
  EXPECT_EQ(settings_panel_is_open(*app), c.panel_open);
  EXPECT_EQ(shown_habitat(*app), c.habitat);
  EXPECT_EQ(app->aquarium.director.count, c.count);
}

// Every row starts from habitat 0 and 10 animals, so "0, 10" at the end means nothing changed
// there. There are seven habitats, 0 to 6: Left from 0 wraps to 6, and '8' does nothing. Letters
// run from G for habitat 1 to L for habitat 6, and M falls outside. Up moves the count from 10 to
// 28 and Down to 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        // Desktop: the aquarium's shortcuts.
        KeyCase{"digit3", Mode::desktop, '3', true, false, false, 2, 10},
        KeyCase{"digit7", Mode::desktop, '7', true, false, false, 6, 10},
        KeyCase{"digit8_is_no_habitat", Mode::desktop, '8', true, false, false, 0, 10},
        KeyCase{"keypad3_is_no_habitat", Mode::desktop, vk_numpad0 + 3, true, false, false, 0, 10},
        KeyCase{"G", Mode::desktop, 'G', true, false, false, 1, 10},
        KeyCase{"L", Mode::desktop, 'L', true, false, false, 6, 10},
        KeyCase{"M_is_no_habitat", Mode::desktop, 'M', true, false, false, 0, 10},
        KeyCase{"tab", Mode::desktop, vk_tab, true, false, false, 1, 10},
        KeyCase{"right", Mode::desktop, vk_right, true, false, false, 1, 10},
        KeyCase{"left", Mode::desktop, vk_left, true, false, false, 6, 10},
        KeyCase{"up", Mode::desktop, vk_up, true, false, false, 0, 28},
        KeyCase{"plus", Mode::desktop, vk_oem_plus, true, false, false, 0, 28},
        KeyCase{"keypad_add", Mode::desktop, vk_add, true, false, false, 0, 28},
        KeyCase{"down", Mode::desktop, vk_down, true, false, false, 0, 4},
        KeyCase{"minus", Mode::desktop, vk_oem_minus, true, false, false, 0, 4},
        KeyCase{"keypad_subtract", Mode::desktop, vk_subtract, true, false, false, 0, 4},
        KeyCase{"esc_ends", Mode::desktop, vk_escape, false, false, false, 0, 10},
        KeyCase{"space_opens_panel", Mode::desktop, vk_space, true, false, true, 0, 10},
        KeyCase{"F1_opens_guide", Mode::desktop, vk_f1, true, false, true, 0, 10},
        KeyCase{"F", Mode::desktop, 'F', true, true, false, 0, 10},
        KeyCase{"F11", Mode::desktop, vk_f11, true, true, false, 0, 10},
        // Full screen: Esc leaves it instead of ending the program.
        KeyCase{"fs_esc_leaves", Mode::full_screen, vk_escape, true, false, false, 0, 10},
        KeyCase{"fs_F_leaves", Mode::full_screen, 'F', true, false, false, 0, 10},
        KeyCase{"fs_up", Mode::full_screen, vk_up, true, true, false, 0, 28},
        // Scene bar revealed: Esc only hides it.
        KeyCase{"bar_esc_hides", Mode::bar_revealed, vk_escape, true, false, false, 0, 10},
        // Screen saver: Space opens the panel, any other key ends it.
        KeyCase{"saver_space", Mode::screen_saver, vk_space, true, false, true, 0, 10},
        KeyCase{"saver_A", Mode::screen_saver, 'A', false, false, false, 0, 10},
        KeyCase{"saver_F", Mode::screen_saver, 'F', false, false, false, 0, 10},
        KeyCase{"saver_up", Mode::screen_saver, vk_up, false, false, false, 0, 10},
        // Screen saver with the panel open: keys belong to the panel.
        KeyCase{"saver_panel_esc_cancels", Mode::saver_panel, vk_escape, true, false, false, 0, 10},
        KeyCase{"saver_panel_A", Mode::saver_panel, 'A', true, false, true, 0, 10},
        KeyCase{"saver_panel_up", Mode::saver_panel, vk_up, true, false, true, 0, 10},
        KeyCase{"saver_panel_F", Mode::saver_panel, 'F', true, false, true, 0, 10},
        // Desktop panel: navigation only, but F still toggles full screen.
        KeyCase{"panel_esc_cancels", Mode::panel, vk_escape, true, false, false, 0, 10},
        KeyCase{"panel_digit", Mode::panel, '3', true, false, true, 0, 10},
        KeyCase{"panel_up", Mode::panel, vk_up, true, false, true, 0, 10},
        KeyCase{"panel_space", Mode::panel, vk_space, true, false, true, 0, 10},
        KeyCase{"panel_F", Mode::panel, 'F', true, true, true, 0, 10},
        // Preview: nothing.
        KeyCase{"preview_esc", Mode::preview, vk_escape, true, false, false, 0, 10},
        KeyCase{"preview_space", Mode::preview, vk_space, true, false, false, 0, 10},
        KeyCase{"preview_digit", Mode::preview, '3', true, false, false, 0, 10},
        KeyCase{"preview_F", Mode::preview, 'F', true, false, false, 0, 10}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A key that is held down sends repeats. If those counted, holding Esc could close the panel and
// then end the program, and holding F would flicker in and out of full screen. All four repeated
// keys go to the same application, so their effects would add up and show.
TEST(Keys, AutoRepeatsAreIgnored) {
  for (Mode mode : {Mode::desktop, Mode::screen_saver, Mode::panel}) {
    SCOPED_TRACE(mode_name(mode));
    auto app = make_app(mode);
    const bool panel = settings_panel_is_open(*app);
    // The explicit uint32_t gives the braced list one element type; the character literals alone
    // would be char and the range would not deduce.
    for (uint32_t key : {uint32_t{vk_escape}, uint32_t{'3'}, uint32_t{vk_up}, uint32_t{'F'}}) {
      window_procedure(*app, key_event(key, false, true), 10.0);
    }
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(app->window.full_screen);
    EXPECT_EQ(settings_panel_is_open(*app), panel);
    EXPECT_EQ(shown_habitat(*app), 0);
    EXPECT_EQ(app->aquarium.director.count, 10);
  }
}

// Esc peels off one layer per press: first the revealed bar, then full screen, and only then the
// program. The checks between presses matter, because a press that undid two layers would still
// reach the same end state.
TEST(Keys, EscapeUndoesOneThingAtATime) {
  auto app = make_app(Mode::full_screen);
  bar_pointer_moved(app->interface.bar, 0.5f, 0.5f, false, 9.9, false);
  ASSERT_TRUE(bar_revealed(*app));
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(bar_revealed(*app));
  EXPECT_TRUE(app->window.full_screen);
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(app->window.full_screen);
  EXPECT_TRUE(app->running);
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(app->running);
}

// ---- Shortcut flags and saving ------------------------------------------------

struct FlagCase {
  // The expected values below are absolute, not changes. An untouched application reads: not
  // paused, graded colour on, 30 frames per second, no night, no rotation. The row for 'Q' shows
  // this baseline.
  const char* name;
  uint32_t key;
  bool paused;
  bool graded;
  int fps;
  bool night;
  bool rotating;
  // True for 'Z' and 'N' only: pausing and the night switch also ask for the frame clock to be
  // reset.
  bool clock_reset;
  // Whether the key wrote the settings file. Habitat, count, frame rate, night and rotation are
  // stored; pause and colour grading last only for the run.
  bool saved;
};

class Shortcuts : public ::testing::TestWithParam<FlagCase> {};

// The settings path points into a folder made for this test, so the existence of the file
// afterwards shows that this one key press saved. Persistence has to be switched on first.
TEST_P(Shortcuts, SetFlagsAndSaveWhenTheyShould) {
  const FlagCase& c = GetParam();
  testing_support::TestFolder folder;
  auto app = make_app(Mode::desktop);
  app->settings_persistence = true;
  app->settings_path = folder.file("aquarium.ini");
  window_procedure(*app, key_event(c.key), 10.0);
  EXPECT_EQ(app->paused, c.paused);
  EXPECT_EQ(app->presentation.graded_colour, c.graded);
  EXPECT_EQ(app->fps_limit, c.fps);
  EXPECT_EQ(app->aquarium.director.night, c.night);
  EXPECT_EQ(app->aquarium.director.rotating, c.rotating);
  EXPECT_EQ(app->clock_reset, c.clock_reset);
  EXPECT_EQ(std::filesystem::exists(app->settings_path), c.saved);
  // Expected for every row, even the unbound 'Q': a key press on the desktop asks for a redraw
  // whether or not it has a meaning.
  EXPECT_TRUE(app->redraw_requested);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Shortcuts,
    ::testing::Values(FlagCase{"Z_pauses", 'Z', true, true, 30, false, false, true, false},
                      FlagCase{"C_grading_not_saved", 'C', false, false, 30, false, false, false, false},
                      FlagCase{"P_frame_rate", 'P', false, true, 60, false, false, false, true},
                      FlagCase{"N_night", 'N', false, true, 30, true, false, true, true},
                      FlagCase{"R_rotation", 'R', false, true, 30, false, true, false, true},
                      FlagCase{"digit", '2', false, true, 30, false, false, false, true},
                      FlagCase{"habitat_letter", 'K', false, true, 30, false, false, false, true},
                      FlagCase{"tab", vk_tab, false, true, 30, false, false, false, true},
                      FlagCase{"left", vk_left, false, true, 30, false, false, false, true},
                      FlagCase{"down", vk_down, false, true, 30, false, false, false, true},
                      FlagCase{"keypad_add", vk_add, false, true, 30, false, false, false, true},
                      FlagCase{"unbound_letter", 'Q', false, true, 30, false, false, false, false},
                      FlagCase{"space", vk_space, false, true, 30, false, false, false, false}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// Two presses of each key must return to the start: 'P' goes from 30 to 60 and back to 30, and 'Z'
// pauses and resumes.
TEST(Shortcuts, FrameRateAndPauseToggleBack) {
  auto app = make_app(Mode::desktop);
  for (int i = 0; i < 2; ++i) {
    window_procedure(*app, key_event('P'), 10.0);
    window_procedure(*app, key_event('Z'), 10.0);
  }
  EXPECT_EQ(app->fps_limit, 30);
  EXPECT_FALSE(app->paused);
}

// Choosing a habitat by hand ends the automatic rotation; otherwise the rotation would soon
// replace the chosen habitat. '5' gives habitat 4.
TEST(Shortcuts, DigitClearsTheRotation) {
  auto app = make_app(Mode::desktop);
  app->aquarium.director.rotating = true;
  window_procedure(*app, key_event('5'), 10.0);
  EXPECT_FALSE(app->aquarium.director.rotating);
  EXPECT_EQ(shown_habitat(*app), 4);
}

struct PopulationCase {
  int count;
  int up;
  int down;
};

class Population : public ::testing::TestWithParam<PopulationCase> {};

// The count may be any number, for instance from the settings, but the keys step between 4, 10 and
// 28. The current count is first assigned to a level and then moved one level with wrap-around.
// For example, 18 belongs to the middle level, so Up gives 28 and Down gives 4, while 19 belongs
// to the high level, so Up wraps to 4 and Down gives 10.
TEST_P(Population, StepsCyclicallyThroughThreeLevels) {
  for (const auto& [key, expected] : {std::pair{uint32_t{vk_up}, GetParam().up}, std::pair{uint32_t{vk_down}, GetParam().down}}) {
    auto app = make_app(Mode::desktop);
    app->aquarium.director.count = GetParam().count;
    window_procedure(*app, key_event(key), 10.0);
    EXPECT_EQ(app->aquarium.director.count, expected) << "from " << GetParam().count;
  }
}

// The rows sit on both sides of each border: 6 and 7 between the low and middle level, 18 and 19
// between the middle and high level.
INSTANTIATE_TEST_SUITE_P(Table, Population,
                         ::testing::Values(PopulationCase{1, 10, 28}, PopulationCase{4, 10, 28}, PopulationCase{6, 10, 28},
                                           PopulationCase{7, 28, 4}, PopulationCase{10, 28, 4},
                                           PopulationCase{18, 28, 4}, PopulationCase{19, 4, 10},
                                           PopulationCase{28, 4, 10}));

struct StepCase {
  int scene;
  // A scene change that has been requested but not yet carried out by a frame. When present it
  // takes precedence over scene as the starting point.
  int pending;  // -1 none
  int next;
  int previous;
};

class HabitatSteps : public ::testing::TestWithParam<StepCase> {};

// Quick presses must add up even when no frame runs between them, so a step counts from the
// pending scene if there is one. With scene 0 and pending scene 8, Tab leads to habitat 4 and Left
// to habitat 2, since scene 8 shows habitat 3.
TEST_P(HabitatSteps, CountFromThePendingOrCurrentScene) {
  const StepCase& c = GetParam();
  for (const auto& [key, expected] :
       {std::pair{uint32_t{vk_tab}, c.next}, std::pair{uint32_t{vk_right}, c.next}, std::pair{uint32_t{vk_left}, c.previous}}) {
    auto app = make_app(Mode::desktop);
    app->aquarium.director.scene = c.scene;
    app->aquarium.director.pending_scene = c.pending;
    window_procedure(*app, key_event(key), 10.0);
    EXPECT_EQ(shown_habitat(*app), expected) << "scene " << c.scene << " pending " << c.pending << " key " << key;
  }
}

// Several scenes share habitat 0: scenes 0, 3 and 5 all step to 1 and 6. Scenes 6, 8, 9 and 11
// show habitats 1, 3, 4 and 6. From scene 11, the last habitat, the next one wraps to 0.
INSTANTIATE_TEST_SUITE_P(Table, HabitatSteps,
                         ::testing::Values(StepCase{0, -1, 1, 6}, StepCase{5, -1, 1, 6}, StepCase{6, -1, 2, 0},
                                           StepCase{9, -1, 5, 3}, StepCase{11, -1, 0, 5}, StepCase{0, 8, 4, 2},
                                           StepCase{11, 3, 1, 6}));

// ---- Alt+Enter ------------------------------------------------------------------

TEST(AltEnter, TogglesOncePerPress) {
  auto app = make_app(Mode::desktop);
  WindowEvent press;
  press.kind = EventKind::SysKeyDown;
  press.key = vk_return;
  press.alt = true;
  window_procedure(*app, press, 10.0);
  EXPECT_TRUE(app->window.full_screen);
  EXPECT_TRUE(app->presentation.exit_button_shown);
  WindowEvent held = press;
  held.repeat = true;
  for (int i = 0; i < 3; ++i) window_procedure(*app, held, 10.0);
  EXPECT_TRUE(app->window.full_screen);
  window_procedure(*app, press, 10.0);
  EXPECT_FALSE(app->window.full_screen);
  EXPECT_FALSE(app->presentation.exit_button_shown);
  // F10 is a system key too, but not a full-screen one.
  WindowEvent f10 = event_of(EventKind::SysKeyDown);
  f10.key = vk_f10;
  window_procedure(*app, f10, 10.0);
  EXPECT_FALSE(app->window.full_screen);
  EXPECT_TRUE(app->running);
}

// A system key follows the same rule as any other key in a screen saver. The full-screen check
// covers all three modes: Alt+Enter must not toggle even where the application keeps running.
TEST(AltEnter, SystemKeysEndAScreenSaverUnlessThePanelIsOpen) {
  for (const auto& [mode, running] : {std::pair{Mode::screen_saver, false}, std::pair{Mode::saver_panel, true},
                                      std::pair{Mode::preview, true}}) {
    SCOPED_TRACE(mode_name(mode));
    auto app = make_app(mode);
    WindowEvent press = event_of(EventKind::SysKeyDown);
    press.key = vk_return;
    press.alt = true;
    window_procedure(*app, press, 10.0);
    EXPECT_EQ(app->running, running);
    EXPECT_FALSE(app->window.full_screen);
  }
}

// ---- Screen-saver exit rules ----------------------------------------------------

struct MoveCase {
  // The reference time from which the settle time is counted; now is the time the move carries.
  double start;
  double now;
  // Offsets in desktop pixels from the reference point (100, 100) that make_app sets.
  int dx;
  int dy;
  bool panel;
  bool ends;
};

class ScreenSaverMove : public ::testing::TestWithParam<MoveCase> {};

// The distance is the sum of both offsets, not the straight line: (4, 3) is only 5 pixels away in
// a straight line but sums to 7 and ends the saver, while (3, 3) sums to 6 and does not. Movement
// in the first 0.65 s is ignored however large it is, as is movement while the panel is open.
TEST_P(ScreenSaverMove, EndsBeyondSixPixelsAfterTheSettleTime) {
  const MoveCase& c = GetParam();
  auto app = make_app(c.panel ? Mode::saver_panel : Mode::screen_saver);
  app->screen_saver_start_time = c.start;
  WindowEvent move = event_of(EventKind::MouseMove);
  move.screen_x = 100 + c.dx;
  move.screen_y = 100 + c.dy;
  move.x = move.y = 3;  // client pixels play no part: the rule is on the desktop
  window_procedure(*app, move, c.now);
  EXPECT_EQ(app->running, !c.ends);
}

// The exact time border is tested from a start of 0.0, where the elapsed time is the very number
// written: 0.649 is too early and 0.65 counts. With a start of 5.0, rounding in the subtraction
// could land on either side.
INSTANTIATE_TEST_SUITE_P(Table, ScreenSaverMove,
                         ::testing::Values(MoveCase{5.0, 6.0, 6, 0, false, false}, MoveCase{5.0, 6.0, 3, 3, false, false},
                                           MoveCase{5.0, 6.0, 0, -6, false, false}, MoveCase{5.0, 6.0, 7, 0, false, true},
                                           MoveCase{5.0, 6.0, 4, 3, false, true}, MoveCase{5.0, 6.0, -4, -3, false, true},
                                           MoveCase{5.0, 5.6, 300, 300, false, false},
                                           MoveCase{0.0, 0.649, 7, 0, false, false}, MoveCase{0.0, 0.65, 7, 0, false, true},
                                           MoveCase{5.0, 60.0, 300, 300, true, false}));

struct ButtonCase {
  EventKind kind;
  Mode mode;
  bool running;
};

class ScreenSaverButtons : public ::testing::TestWithParam<ButtonCase> {};

// Any mouse button or the wheel ends a bare screen saver. With the panel open the same input
// belongs to the panel, and in a preview or on the desktop it must not end the program.
TEST_P(ScreenSaverButtons, EndOnlyAScreenSaverWithThePanelClosed) {
  auto app = make_app(GetParam().mode);
  WindowEvent event = event_of(GetParam().kind);
  event.x = 40;
  event.y = 30;
  window_procedure(*app, event, 10.0);
  EXPECT_EQ(app->running, GetParam().running);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenSaverButtons,
    ::testing::Values(ButtonCase{EventKind::LButtonDown, Mode::screen_saver, false},
                      ButtonCase{EventKind::RButtonDown, Mode::screen_saver, false},
                      ButtonCase{EventKind::MButtonDown, Mode::screen_saver, false},
                      ButtonCase{EventKind::MouseWheel, Mode::screen_saver, false},
                      ButtonCase{EventKind::XButtonDown, Mode::screen_saver, false},
                      ButtonCase{EventKind::LButtonDown, Mode::saver_panel, true},
                      ButtonCase{EventKind::RButtonDown, Mode::saver_panel, true},
                      ButtonCase{EventKind::MouseWheel, Mode::saver_panel, true},
                      ButtonCase{EventKind::LButtonDown, Mode::preview, true},
                      ButtonCase{EventKind::RButtonDown, Mode::preview, true},
                      ButtonCase{EventKind::LButtonDown, Mode::desktop, true},
                      ButtonCase{EventKind::RButtonDown, Mode::desktop, true},
                      ButtonCase{EventKind::XButtonDown, Mode::desktop, true}));

// Another application coming to the front ends a bare saver. With the panel open the saver
// survives, and a desktop or preview run simply carries on.
TEST(ScreenSaver, LosingTheFocusEndsItUnlessThePanelIsOpen) {
  for (const auto& [mode, running] : {std::pair{Mode::screen_saver, false}, std::pair{Mode::saver_panel, true},
                                      std::pair{Mode::desktop, true}, std::pair{Mode::preview, true}}) {
    SCOPED_TRACE(mode_name(mode));
    auto app = make_app(mode);
    WindowEvent deactivate = event_of(EventKind::ActivateApp);
    deactivate.active = false;
    window_procedure(*app, deactivate, 10.0);
    EXPECT_EQ(app->running, running);
  }
}

TEST(ScreenSaver, SessionPowerAndDisplayChangesEndIt) {
  using Notify = void (*)(TankApp&);
  // The lambda fixes the second argument to "locked", so that all three notifications fit one
  // function type. A lambda without captures converts to a plain function pointer.
  const Notify notifications[] = {[](TankApp& a) { session_lock_changed(a, true); }, system_suspending,
                                  display_settings_changed};
  for (Notify notify : notifications) {
    auto saver = make_app(Mode::screen_saver);
    notify(*saver);
    EXPECT_FALSE(saver->running);
    auto desktop = make_app(Mode::desktop);
    notify(*desktop);
    EXPECT_TRUE(desktop->running);
  }
}

// Each change must also ask for a clock reset, so that the time spent suspended or dark is not
// played as one huge step. The flag is cleared by hand between steps, because no frame runs here
// to consume it and an old value would hide a missing one.
TEST(Notifications, TrackLockSuspendAndDisplayPower) {
  auto app = make_app(Mode::desktop);
  session_lock_changed(*app, true);
  EXPECT_TRUE(app->session_locked);
  session_lock_changed(*app, false);
  EXPECT_FALSE(app->session_locked);
  system_suspending(*app);
  EXPECT_TRUE(app->suspended);
  EXPECT_TRUE(app->clock_reset);
  app->clock_reset = false;
  system_resumed(*app);
  EXPECT_FALSE(app->suspended);
  EXPECT_TRUE(app->clock_reset);
  // Only state 0 counts as off; 1 and 2 both leave the display on.
  for (const auto& [state, off] : {std::pair{0, true}, std::pair{1, false}, std::pair{2, false}}) {
    app->clock_reset = false;
    display_power_changed(*app, state);
    EXPECT_EQ(app->display_off, off) << state;
    EXPECT_TRUE(app->clock_reset);
  }
}

// ---- The settings panel in a screen saver --------------------------------------

TEST(ScreenSaverPanel, ClosingRestartsTheMovementAndTimeReference) {
  // Cancel and confirm must both move the reference. While the panel is open the pointer travels
  // freely, so measuring from the old point would end the saver on the first move after closing.
  for (int code : {panel_code::cancel, panel_code::confirm}) {
    auto app = make_app(Mode::saver_panel);
    // A position far from any real pointer and an old time make a reference that was not renewed
    // easy to spot.
    app->screen_saver_start_x = -5000;
    app->screen_saver_start_time = 1.0;
    do_panel_action(*app, code, 42.0);
    EXPECT_FALSE(settings_panel_is_open(*app)) << code;
    EXPECT_EQ(app->screen_saver_start_time, 42.0);
    EXPECT_EQ(app->screen_saver_start_x, pointer_position().x);
    // Movement right after closing is start-up jitter again.
    WindowEvent move = event_of(EventKind::MouseMove);
    move.screen_x = app->screen_saver_start_x + 50;
    move.screen_y = app->screen_saver_start_y;
    // The same move is sent twice, and only the time differs. 50 pixels is far more than the
    // allowed 6, but at 42.5 just 0.5 s have passed since closing, less than the 0.65 s settle
    // time. At 42.7 it is 0.7 s and the move counts.
    window_procedure(*app, move, 42.5);
    EXPECT_TRUE(app->running);
    window_procedure(*app, move, 42.7);
    EXPECT_FALSE(app->running);
  }
}

// Applying leaves the panel open, so the reference is not renewed yet; it stays at the 5.0 that
// make_app set until the panel closes.
TEST(ScreenSaverPanel, ApplyingKeepsThePanelAndItsReference) {
  auto app = make_app(Mode::saver_panel);
  do_panel_action(*app, panel_code::apply, 42.0);
  EXPECT_TRUE(settings_panel_is_open(*app));
  EXPECT_EQ(app->screen_saver_start_time, 5.0);
}

// ---- Panel actions ----------------------------------------------------------------

struct ActionCase {
  // The number a panel control reports when used. The fields below are what must be true after
  // carrying it out.
  int code;
  bool open_after;
  bool clock_reset;
  bool saved;
  bool full_screen;
};

class PanelActions : public ::testing::TestWithParam<ActionCase> {};

// Calls the action directly, without a key or click, so a failure here lies in carrying out the
// code and not in finding the control. A redraw is expected for each code, even 8 and 10, which
// change none of the other checked state.
TEST_P(PanelActions, CarryOutTheirCode) {
  const ActionCase& c = GetParam();
  testing_support::TestFolder folder;
  auto app = make_app(Mode::panel);
  app->settings_persistence = true;
  app->settings_path = folder.file("aquarium.ini");
  do_panel_action(*app, c.code, 10.0);
  EXPECT_EQ(settings_panel_is_open(*app), c.open_after);
  EXPECT_EQ(app->clock_reset, c.clock_reset);
  EXPECT_EQ(std::filesystem::exists(app->settings_path), c.saved);
  EXPECT_EQ(app->window.full_screen, c.full_screen);
  EXPECT_TRUE(app->redraw_requested);
}

// Codes 3 and 4 both close the panel, but only 4 writes the settings file. Code 7 toggles full
// screen and leaves the panel open.
INSTANTIATE_TEST_SUITE_P(Table, PanelActions,
                         ::testing::Values(ActionCase{0, true, true, false, false}, ActionCase{1, true, true, false, false},
                                           ActionCase{2, true, true, false, false}, ActionCase{3, false, true, false, false},
                                           ActionCase{4, false, true, true, false}, ActionCase{7, true, true, false, true},
                                           ActionCase{8, true, false, false, false},
                                           ActionCase{10, true, false, false, false}));

// Confirming from the settings page turns the current habitat into the chosen start, so the random
// start is switched off, and the device switches in the panel become the initial state for later
// runs.
TEST(PanelActions, ConfirmCommitsDevicesAndTheChosenHabitat) {
  auto app = make_app(Mode::panel);
  app->random_habitat = true;
  app->interface.panel.camera_on = true;  // switched on in the panel
  app->interface.panel.microphone_on = true;
  do_panel_action(*app, panel_code::confirm, 10.0);
  EXPECT_FALSE(app->random_habitat);
  EXPECT_TRUE(app->initial_camera);
  EXPECT_TRUE(app->initial_microphone);

  // "View aquarium" on the guide page leaves the random start alone.
  auto guide = make_app(Mode::desktop);
  // F1 opens the panel on its guide page, and Return activates the control focused there. This
  // closes the panel without committing the settings, which is why random_habitat must stay on.
  window_procedure(*guide, key_event(vk_f1), 10.0);
  guide->random_habitat = true;
  window_procedure(*guide, key_event(vk_return), 10.0);
  EXPECT_FALSE(settings_panel_is_open(*guide));
  EXPECT_TRUE(guide->random_habitat);
}

// Edits act on the live aquarium at once, so cancelling has to put back what was stored on
// opening. The panel is opened with Space before the edit; an edit made earlier would become part
// of the stored state and survive the cancel.
TEST(PanelActions, CancelRestoresWhatThePanelOpenedWith) {
  auto app = make_app(Mode::desktop);
  window_procedure(*app, key_event(vk_space), 10.0);
  ASSERT_TRUE(settings_panel_is_open(*app));
  set_count(app->aquarium, 28);  // a live preview of an edit
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(settings_panel_is_open(*app));
  EXPECT_EQ(app->aquarium.director.count, 10);
}

// Shift reverses Tab only: Shift+Tab goes back, but Shift+Down still goes forward. A key with no
// meaning in the panel gives -1.
TEST(PanelNavigation, KeysMapToTheirCodes) {
  const struct {
    uint32_t key;
    bool shift;
    int code;
  } cases[] = {{vk_tab, false, panel_key::next},     {vk_tab, true, panel_key::previous},
               {vk_return, false, panel_key::activate}, {vk_space, false, panel_key::activate},
               {vk_escape, false, panel_key::back},  {vk_left, false, panel_key::previous},
               {vk_up, false, panel_key::previous},  {vk_right, false, panel_key::next},
               {vk_down, true, panel_key::next},     {'A', false, -1},
               {vk_f1, false, -1}};
  for (const auto& c : cases) EXPECT_EQ(panel_navigation_code(c.key, c.shift), c.code) << c.key << " " << c.shift;
}

// In full screen the menu key works as on the desktop. A screen saver opens its panel with Space
// instead, and a preview has no panel at all.
TEST(Panel, ContextMenuOpensItOutsideScreenSavers) {
  for (const auto& [mode, open] : {std::pair{Mode::desktop, true}, std::pair{Mode::full_screen, true},
                                   std::pair{Mode::screen_saver, false}, std::pair{Mode::preview, false}}) {
    auto app = make_app(mode);
    window_procedure(*app, event_of(EventKind::ContextMenu), 10.0);
    EXPECT_EQ(settings_panel_is_open(*app), open) << mode_name(mode);
  }
}

// ---- Clicks on the aquarium -----------------------------------------------------

bool any_fish_approaching(const TankApp& app) {
  // One approaching fish is enough; an empty school counts as none. Tests use this to tell whether
  // a click reached the aquarium as a tap.
  for (const Fish& fish : app.aquarium.school.fish) {
    if (fish.activity == Activity::approach) return true;
  }
  return false;
}

struct TapCase {
  Mode mode;
  // Client width in pixels; 0 stands for a window without area, where a click has no position in
  // the scene and must draw no fish.
  int width;
  bool approaching;
  bool running;
};

class Tap : public ::testing::TestWithParam<TapCase> {};

// The click lands in the centre, (160, 90) of 320 x 180. Checking first that no fish approaches
// makes sure that an approach seen afterwards comes from the click. In a bare screen saver the
// click ends the program and draws no fish either.
TEST_P(Tap, DrawsFishOnlyWhenNothingElseTakesTheClick) {
  const TapCase& c = GetParam();
  auto app = make_app(c.mode);
  app->width = c.width;
  app->height = 180;
  start_life(app->aquarium);
  ASSERT_FALSE(any_fish_approaching(*app));
  WindowEvent click = event_of(EventKind::LButtonDown);
  click.x = 160;
  click.y = 90;
  window_procedure(*app, click, 10.0);
  EXPECT_EQ(any_fish_approaching(*app), c.approaching);
  EXPECT_EQ(app->running, c.running);
}

INSTANTIATE_TEST_SUITE_P(Table, Tap,
                         ::testing::Values(TapCase{Mode::desktop, 320, true, true}, TapCase{Mode::full_screen, 320, true, true},
                                           TapCase{Mode::desktop, 0, false, true}, TapCase{Mode::panel, 320, false, true},
                                           TapCase{Mode::screen_saver, 320, false, false},
                                           TapCase{Mode::saver_panel, 320, false, true},
                                           TapCase{Mode::preview, 320, false, true}));

// A click on the clock as last drawn opens the settings panel instead of
// drawing fish; beside it the click is a tap.
TEST(ClockClick, OpensTheSettingsPanel) {
  struct Case {
    int x, y;
    bool panel;
  };
  // Two points lie just inside opposite corners of the clock, (161, 121) and (239, 170). The two
  // misses are 10 pixels to its left and about 19 above it.
  const Case cases[] = {{200, 150, true}, {161, 121, true}, {239, 170, true}, {150, 150, false}, {200, 100, false}};
  for (const Case& c : cases) {
    auto app = make_app(Mode::desktop);
    app->width = 320;
    app->height = 180;
    start_life(app->aquarium);
    // The rectangle is in fractions of the window: 0.5 and 0.25 of 320 give 160 and a width of 80,
    // and 0.66 and 0.3 of 180 give about 119 and a height of 54. It is set by hand because no
    // frame is drawn here.
    app->renderer.clock.drawn = {0.5f, 0.66f, 0.25f, 0.3f};  // x 160..240, y 119..173
    WindowEvent click = event_of(EventKind::LButtonDown);
    click.x = c.x;
    click.y = c.y;
    window_procedure(*app, click, 10.0);
    EXPECT_EQ(settings_panel_is_open(*app), c.panel) << c.x << " " << c.y;
    EXPECT_EQ(any_fish_approaching(*app), !c.panel) << c.x << " " << c.y;
  }
}

// ---- Window events -----------------------------------------------------------------

struct SizeCase {
  const char* name;
  // Recording and capturing are the fixed-size runs: their output keeps its size whatever happens
  // to the window.
  bool record;
  bool capture;
  bool minimized;
  int width;
  int height;
  // Expected for both targets_stale and redraw_requested, since new render targets are of use only
  // with a new frame.
  bool stale;
};

class Resize : public ::testing::TestWithParam<SizeCase> {};

// The event always reports 800 x 450, so a row expecting 1280 x 720 shows that the size was
// ignored. Minimizing keeps the old size and targets but still resets the clock; a recording or
// capture ignores the event altogether, clock included.
TEST_P(Resize, FollowsTheClientSizeOutsideFixedSizeRuns) {
  const SizeCase& c = GetParam();
  auto app = make_app(Mode::desktop);
  if (c.record) app->options.record_frames = 10;
  if (c.capture) app->options.capture_path = "still.png";
  WindowEvent size = event_of(EventKind::Size);
  size.width = 800;
  size.height = 450;
  size.minimized = c.minimized;
  window_procedure(*app, size, 10.0);
  EXPECT_EQ(app->width, c.width);
  EXPECT_EQ(app->height, c.height);
  EXPECT_EQ(app->minimized, c.minimized);
  EXPECT_EQ(app->targets_stale, c.stale);
  EXPECT_EQ(app->redraw_requested, c.stale);
  EXPECT_EQ(app->clock_reset, !c.record && !c.capture);
}

INSTANTIATE_TEST_SUITE_P(Table, Resize,
                         ::testing::Values(SizeCase{"resize", false, false, false, 800, 450, true},
                                           SizeCase{"minimize", false, false, true, 1280, 720, false},
                                           SizeCase{"record", true, false, false, 1280, 720, false},
                                           SizeCase{"capture", false, true, false, 1280, 720, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// Restoring to the same 1280 x 720 must still mark the targets stale, so the check for an
// unchanged size cannot be used to skip the work when the window was minimized before.
TEST(Resize, RestoringClearsMinimized) {
  auto app = make_app(Mode::desktop);
  WindowEvent size = event_of(EventKind::Size);
  size.width = 1280;
  size.height = 720;
  size.minimized = true;
  window_procedure(*app, size, 10.0);
  size.minimized = false;
  window_procedure(*app, size, 10.0);
  EXPECT_FALSE(app->minimized);
  EXPECT_TRUE(app->targets_stale);
}

// Close and Destroy are tried in a preview because it ignores keys and clicks; these two events
// are how it ends. A Paint only asks for a redraw.
TEST(WindowEvents, CloseDestroyAndPaint) {
  for (EventKind kind : {EventKind::Close, EventKind::Destroy}) {
    auto app = make_app(Mode::preview);
    window_procedure(*app, event_of(kind), 10.0);
    EXPECT_FALSE(app->running);
  }
  auto app = make_app(Mode::desktop);
  window_procedure(*app, event_of(EventKind::Paint), 10.0);
  EXPECT_TRUE(app->redraw_requested);
  EXPECT_TRUE(app->running);
}

TEST(WindowEvents, PointerLeavingHidesARevealedBar) {
  auto app = make_app(Mode::bar_revealed);
  // While paused, the animation gives no reason to draw, so hiding the bar has to request the
  // frame itself or the bar would stay visible on screen.
  app->paused = true;
  ASSERT_TRUE(bar_revealed(*app));
  window_procedure(*app, event_of(EventKind::MouseLeave), 10.0);
  EXPECT_FALSE(bar_revealed(*app));
  EXPECT_TRUE(app->redraw_requested);
}

// Both run modes have a window that is not the user's to resize, so the toggle must do nothing,
// and the exit button must not appear either.
TEST(FullScreen, NeverInAScreenSaverOrPreview) {
  for (Mode mode : {Mode::screen_saver, Mode::preview}) {
    auto app = make_app(mode);
    toggle_full_screen(*app);
    EXPECT_FALSE(app->window.full_screen) << mode_name(mode);
    EXPECT_FALSE(app->presentation.exit_button_shown);
  }
}

// ---- Monitor covers ----------------------------------------------------------------

TEST(MonitorCovers, CoverEveryMonitorButThePrimary) {
  const std::vector<Monitor> monitors = {{{1920, 0, 1280, 1024}, false}, {{0, 0, 1920, 1080}, true},
                                         {{-1600, 0, 1600, 900}, false}};
  const auto covered = secondary_monitors(monitors);
  ASSERT_EQ(covered.size(), 2u);
  EXPECT_EQ(covered[0].left, 1920);
  EXPECT_EQ(covered[1].left, -1600);
  EXPECT_TRUE(secondary_monitors({{{0, 0, 1920, 1080}, true}}).empty());
}

// With the panel open, pointer input on a cover is dropped, because the panel is on the main
// window, but keys still go through so that the panel can be operated. Window events such as Paint
// or Close concern the cover alone and are never passed on.
TEST(MonitorCovers, ForwardInputAndDropTheRest) {
  const struct {
    EventKind kind;
    bool panel;
    bool forwarded;
  } cases[] = {
      {EventKind::MouseMove, false, true},    {EventKind::LButtonDown, false, true}, {EventKind::RButtonDown, false, true},
      {EventKind::MButtonDown, false, true},  {EventKind::MouseWheel, false, true},  {EventKind::XButtonDown, false, true},
      {EventKind::KeyDown, false, true},      {EventKind::SysKeyDown, false, true},  {EventKind::MouseMove, true, false},
      {EventKind::LButtonDown, true, false},  {EventKind::MouseWheel, true, false},  {EventKind::KeyDown, true, true},
      {EventKind::SysKeyDown, true, true},    {EventKind::KeyUp, false, false},      {EventKind::Paint, false, false},
      {EventKind::Close, false, false},       {EventKind::ActivateApp, false, false}, {EventKind::Char, false, false},
  };
  for (const auto& c : cases) {
    WindowEvent event = event_of(c.kind);
    EXPECT_EQ(cover_forward(event, c.panel, 0, 0).has_value(), c.forwarded)
        << static_cast<int>(c.kind) << " panel " << c.panel;
  }
  // A point on a cover right of the main window lands beyond its right edge.
  WindowEvent move = event_of(EventKind::MouseMove);
  move.x = 10;
  move.y = 20;
  move.screen_x = 1930;
  move.screen_y = 120;
  // The client position is worked out anew from the desktop position and the main window's origin:
  // 1930 - 100 = 1830 and 120 - 50 = 70. The cover's own 10 and 20 play no part. The desktop
  // position passes unchanged, since the screen-saver distance rule depends on it.
  const auto mapped = cover_forward(move, false, 100, 50);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->x, 1830);
  EXPECT_EQ(mapped->y, 70);
  EXPECT_EQ(mapped->screen_x, 1930);
  EXPECT_EQ(mapped->screen_y, 120);
}

// Joins the two steps: the event is first mapped by cover_forward and then handled by the main
// window. The move is 1825 + 100 pixels from the reference point and 5 s after the start, so it
// passes both limits.
TEST(MonitorCovers, InputOnACoverEndsTheScreenSaver) {
  for (EventKind kind : {EventKind::MouseMove, EventKind::LButtonDown, EventKind::KeyDown}) {
    auto app = make_app(Mode::screen_saver);
    WindowEvent event = event_of(kind);
    event.key = 'A';
    event.x = 5;
    event.screen_x = 1925;
    event.screen_y = 0;
    window_procedure(*app, *cover_forward(event, false, 0, 0), 10.0);
    EXPECT_FALSE(app->running) << static_cast<int>(kind);
  }
}

// ---- A real window -------------------------------------------------------------------

// Pumps the window's events through the window procedure until `done` or
// until the server has been quiet for a while.
template <typename Done>
void pump_until(TankApp& app, Done done) {
  // The quiet count is not reset when events arrive, so the loop gives up after 40 empty waits of
  // 0.05 s, about 2 s of silence in total. It returns nothing on giving up; callers check their
  // condition again afterwards.
  for (int quiet = 0; !done() && quiet < 40;) {
    if (!wait_for_input(app.window, 0.05)) {
      ++quiet;
      continue;
    }
    for (const WindowEvent& event : pump_events(app.window)) window_procedure(app, event, 10.0);
  }
}

// The keys are handed straight to the window procedure, but the sizes come back from the server as
// real events. The application starts with 1280 x 720, so 1024 x 768 and later 320 x 180 can only
// appear once those events have been pumped.
TEST(RealWindow, FullScreenCoversTheMonitorAndComesBack) {
  tidemere::testing::XvfbServer server("1024x768x24");
  ASSERT_TRUE(server.running());
  auto app = make_app(Mode::desktop);
  WindowRequest request;
  request.x = 40;
  request.y = 30;
  request.width = 320;
  request.height = 180;
  app->window = create_window(request);
  app->window_created = true;
  show_window(app->window, true);
  // The switch to full screen is tested on a window that is already on screen, so the test waits
  // until the server has reported it as mapped.
  pump_until(*app, [&] { return app->window.mapped; });
  ASSERT_TRUE(app->window.mapped);

  window_procedure(*app, key_event('F'), 10.0);
  pump_until(*app, [&] { return app->width == 1024 && app->height == 768; });
  EXPECT_EQ(app->width, 1024);
  EXPECT_EQ(app->height, 768);
  EXPECT_TRUE(app->targets_stale);
  EXPECT_TRUE(app->presentation.exit_button_shown);

  window_procedure(*app, key_event(vk_escape), 10.0);
  pump_until(*app, [&] { return app->width == 320 && app->height == 180; });
  EXPECT_EQ(app->width, 320);
  EXPECT_EQ(app->height, 180);
  EXPECT_FALSE(app->window.full_screen);
  EXPECT_TRUE(app->running);
  destroy_window(app->window);
  app->window_created = false;
}

// Splits a 2048 x 768 screen into a primary monitor on the left (holding the
// screen's output) and a second one on the right.
void make_two_monitors(Display* display) {
  Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  // This helper returns void because gtest's ASSERT macros leave the function with a plain return.
  ASSERT_TRUE(resources && resources->noutput > 0);
  for (int i = 0; i < 2; ++i) {
    // The argument is the number of outputs the monitor holds. Only the first claims the screen's
    // single output, so that the server does not also list an automatic monitor for it; the second
    // is a bare rectangle with no output.
    XRRMonitorInfo* info = XRRAllocateMonitor(display, i == 0 ? 1 : 0);
    info->name = XInternAtom(display, i == 0 ? "LEFT" : "RIGHT", False);
    info->primary = i == 0;
    // Places the monitors side by side, at 0 and 1024, which splits the 2048 pixels evenly.
    info->x = 1024 * i;
    info->width = 1024;
    info->height = 768;
    info->mwidth = 270;
    info->mheight = 200;
    if (i == 0) info->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, info);
    XRRFreeMonitors(info);
  }
  XRRFreeScreenResources(resources);
  // Waits until the server has handled the requests. The application asks for the monitors over
  // its own connection, and without this it might still see the undivided screen.
  XSync(display, False);
}

TEST(RealWindow, CoversTheSecondMonitorAndForwardsItsInput) {
  tidemere::testing::XvfbServer server("2048x768x24");
  ASSERT_TRUE(server.running());
  // A connection of its own, separate from the application's, so that the windows are looked at
  // and clicked from outside, as another client would.
  Display* probe = XOpenDisplay(nullptr);
  ASSERT_NE(probe, nullptr);
  make_two_monitors(probe);

  auto app = make_app(Mode::screen_saver);
  WindowRequest request;
  request.style = WindowStyle::Popup;
  request.width = 1024;
  request.height = 768;
  app->window = create_window(request);
  app->window_created = true;
  // The monitors must be split before this point, because the covers are made from the layout
  // found at the time of the call.
  app->covers = create_monitor_covers(app->window);
  ASSERT_EQ(app->covers.size(), 1u);
  // Refers to an element of app->covers, so it must not be used once destroy_monitor_covers has
  // emptied the list.
  const NativeWindow& cover = app->covers[0];
  int width = 0;
  int height = 0;
  ASSERT_TRUE(window_client_size(cover.window, &width, &height));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  // Both start at -1, a value the expected result does not contain, so a translation that fails
  // cannot pass for a match.
  int x = -1;
  int y = -1;
  Window child = 0;
  XTranslateCoordinates(probe, cover.window, DefaultRootWindow(probe), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(y, 0);
  // The cover names the main window as its owner through the transient-for hint, which lets a
  // window manager keep the two together.
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(probe, cover.window, &owner));
  EXPECT_EQ(owner, app->window.window);

  // A click on the cover, as the server would deliver it.
  XEvent click{};
  click.xbutton.type = ButtonPress;
  click.xbutton.window = cover.window;
  click.xbutton.button = Button1;
  // The two positions belong together: 20 pixels into a cover that starts at 1024 is 1044 on the
  // root window.
  click.xbutton.x = 20;
  click.xbutton.x_root = 1044;
  click.xbutton.same_screen = True;
  // With this mask the server delivers the event to clients that have selected button presses on
  // the cover, so it also shows that the cover listens for them.
  XSendEvent(probe, cover.window, False, ButtonPressMask, &click);
  XSync(probe, False);
  bool clicked = false;
  // Tries for at most 40 x 0.05 = 2 s. The forwarded events wait in the main window's posted list,
  // so they are looked for there before pump_events takes them.
  for (int i = 0; i < 40 && !clicked; ++i) {
    wait_for_input(app->covers[0], 0.05);
    forward_cover_input(app->covers, app->window, settings_panel_is_open(*app));
    for (const WindowEvent& event : app->window.posted) clicked = clicked || event.kind == EventKind::LButtonDown;
  }
  ASSERT_TRUE(clicked);
  // Forwarding only queues the click. The screen saver ends when the main window's own events are
  // pumped and handled, which happens on the next line.
  EXPECT_TRUE(app->running);
  for (const WindowEvent& event : pump_events(app->window)) window_procedure(*app, event, 10.0);
  EXPECT_FALSE(app->running);

  // The covers go first, since they refer to the main window as their owner. The probe connection
  // is closed last.
  destroy_monitor_covers(app->covers);
  EXPECT_TRUE(app->covers.empty());
  destroy_window(app->window);
  app->window_created = false;
  XCloseDisplay(probe);
}

// Reads the window's state list from the server and looks for the vertical maximize atom; that one
// alone decides the answer. A window without the property yields no data and therefore false.
bool has_maximized_state(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                     &format, &count, &left, &data);
  bool found = false;
  const Atom vert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  // Xlib returns items of format 32 as an array of long, even where a long has 64 bits, so the
  // data must not be read as 32-bit integers.
  for (unsigned long i = 0; data && i < count; ++i) found = found || reinterpret_cast<long*>(data)[i] == static_cast<long>(vert);
  if (data) XFree(data);
  return found;
}

TEST(RealWindow, MaximizingGivesTheBorderlessFullScreen) {
  tidemere::testing::XvfbServer server("1024x768x24");
  ASSERT_TRUE(server.running());
  Display* probe = XOpenDisplay(nullptr);
  ASSERT_NE(probe, nullptr);
  auto app = make_app(Mode::desktop);
  WindowRequest request;
  request.width = 320;
  request.height = 180;
  app->window = create_window(request);
  app->window_created = true;

  WindowEvent size = event_of(EventKind::Size);
  size.width = 640;
  size.height = 360;
  // Sent first to show that a growing window is not mistaken for a maximized one: only the
  // Maximize event may lead to full screen.
  window_procedure(*app, size, 10.0);
  EXPECT_FALSE(app->window.full_screen) << "a plain resize stays a window";

  // What a window manager records when the title bar's maximize is used;
  // the pump reports it and the window turns it into full screen.
  long states[] = {static_cast<long>(XInternAtom(probe, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                   static_cast<long>(XInternAtom(probe, "_NET_WM_STATE_MAXIMIZED_HORZ", False))};
  XChangeProperty(probe, app->window.window, XInternAtom(probe, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
  XSync(probe, False);
  bool maximize_seen = false;
  // The property change arrives over another connection, so it may take a moment. Up to 50
  // attempts with a pause of 10 ms allow about half a second.
  for (int attempt = 0; attempt < 50 && !maximize_seen; ++attempt) {
    for (const WindowEvent& event : pump_events(app->window)) {
      maximize_seen = maximize_seen || event.kind == EventKind::Maximize;
      window_procedure(*app, event, 10.0);
    }
    if (!maximize_seen) usleep(10000);
  }
  ASSERT_TRUE(maximize_seen);
  EXPECT_TRUE(app->window.full_screen);
  EXPECT_TRUE(app->presentation.exit_button_shown);
  XSync(probe, False);
  // The maximize state must be gone again: the window is now full screen by its own means, and a
  // leftover state would have the window manager treat it as maximized too.
  EXPECT_FALSE(has_maximized_state(probe, app->window.window));

  destroy_window(app->window);
  app->window_created = false;
  XCloseDisplay(probe);
}

}  // namespace
}  // namespace tidemere

namespace tidemere {
namespace {

// ---- The panel and the scene bar through the window ----------------------------

WindowEvent click_at_fraction(const TankApp& app, float x, float y) {
  // Turns fractions of the window into client pixels, dropping the remainder: 0.2 of 1280 gives
  // 256. The panel and bar keep their hit areas in fractions, while events carry pixels.
  WindowEvent click = event_of(EventKind::LButtonDown);
  click.x = static_cast<int>(x * static_cast<float>(app.width));
  click.y = static_cast<int>(y * static_cast<float>(app.height));
  return click;
}

TEST(PanelThroughTheWindow, KeysEditLiveAndCancelRestores) {
  auto app = make_app(Mode::desktop);
  window_procedure(*app, key_event(vk_space), 10.0);
  ASSERT_TRUE(settings_panel_is_open(*app));
  // Return opens the list of the focused habitat selector, Down moves to its second entry and
  // Return picks it. The choice shows in the aquarium at once, without closing the panel.
  for (uint32_t key : {vk_return, vk_down, vk_return}) window_procedure(*app, key_event(key), 10.0);
  EXPECT_EQ(shown_habitat(*app), 1);  // the live preview of "Amber leaf bay"
  EXPECT_TRUE(settings_panel_is_open(*app));
  // Three Tabs lead from the habitat selector to the control that sets 28 animals. Together with
  // the habitat this makes two edits, so the Esc below must restore both and not just the last
  // one.
  for (uint32_t key : {vk_tab, vk_tab, vk_tab, vk_return}) window_procedure(*app, key_event(key), 10.0);
  EXPECT_EQ(app->aquarium.director.count, 28);
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(settings_panel_is_open(*app));
  EXPECT_EQ(shown_habitat(*app), 0);
  EXPECT_EQ(app->aquarium.director.count, 10);
}

TEST(PanelThroughTheWindow, GuideStoresDontShowAgainOnViewAquarium) {
  testing_support::TestFolder folder;
  auto app = make_app(Mode::desktop);
  app->settings_persistence = true;
  app->settings_path = folder.file("aquarium.ini");
  window_procedure(*app, key_event(vk_f1), 10.0);
  ASSERT_TRUE(app->interface.panel.guide_page);
  // Shift+Tab twice: from "View aquarium" back to the check box.
  for (int i = 0; i < 2; ++i) window_procedure(*app, key_event(vk_tab, true), 10.0);
  // Space ticks the box in the panel's own state. The stored setting follows only when the guide
  // is left, so a box ticked by accident can still be cleared.
  window_procedure(*app, key_event(vk_space), 10.0);
  EXPECT_FALSE(app->presentation.hide_interaction_guide);  // stored only on leaving
  window_procedure(*app, key_event(vk_tab), 10.0);
  window_procedure(*app, key_event(vk_return), 10.0);
  EXPECT_FALSE(settings_panel_is_open(*app));
  EXPECT_TRUE(app->presentation.hide_interaction_guide);
  // Reads the file back in full, because the flag in memory alone would not show that the choice
  // lasts until the next start.
  std::ifstream in(app->settings_path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("hideInteractionGuide=1"), std::string::npos);
}

TEST(PanelThroughTheWindow, ClicksReachTheDrawnControls) {
  auto app = make_app(Mode::panel);
  SettingsPanel& panel = app->interface.panel;
  const PanelContext context{&app->renderer.glyph_sheets[1].glyphs, {}, 10};
  // No frame is drawn in this test, so the controls are laid out here. This fills in the transform
  // that the lambda below needs.
  layout_panel(panel, context, app->width, app->height);
  // Converts panel coordinates to window fractions with the panel's scale and offset. It captures
  // by reference, so each click uses the transform as it is at that moment.
  const auto at = [&](float x, float y) {
    return click_at_fraction(*app, x * panel.transform.sx + panel.transform.ox, y * panel.transform.sy + panel.transform.oy);
  };
  window_procedure(*app, at(249, 220), 10.0);  // "Few"
  EXPECT_EQ(app->aquarium.director.count, 4);
  window_procedure(*app, at(210, 90), 10.0);  // "Full screen"
  EXPECT_TRUE(app->window.full_screen);
  window_procedure(*app, at(476, 531), 10.0);  // "Save and return"
  EXPECT_FALSE(settings_panel_is_open(*app));
  // Saving keeps the 4 chosen above, where cancelling would have gone back to 10.
  EXPECT_EQ(app->aquarium.director.count, 4);
}

TEST(SceneBarThroughTheWindow, ButtonsActAndEscClosesAListFirst) {
  // Each row names a bar button and the state expected after one click on it. A habitat of -1
  // means the habitat is not checked, because the rotation decides what is shown.
  const struct {
    int command;
    int habitat;
    int count;
    bool panel;
    bool full_screen;
    bool rotating;
  } cases[] = {{bar_command::next_habitat, 1, 10, false, false, false},
               // Before the first habitat comes the rotation of all of them.
               {bar_command::previous_habitat, -1, 10, false, false, true},
               {bar_command::more, 0, 28, false, false, false},
               {bar_command::fewer, 0, 4, false, false, false},
               {bar_command::settings, 0, 10, true, false, false},
               {bar_command::full_screen, 0, 10, false, true, false}};
  for (const auto& c : cases) {
    auto app = make_app(Mode::desktop);
    start_life(app->aquarium);
    WindowEvent move = event_of(EventKind::MouseMove);
    move.x = app->width / 2;
    move.y = app->height / 2;
    // Moving the pointer reveals the bar; a hidden bar would not take the click.
    window_procedure(*app, move, 10.0);
    BarContext context;
    context.width = app->width;
    context.height = app->height;
    context.now = 10.5;
    // Layout fills the list of hit areas for the revealed bar, half a second after the move. The
    // click below uses the same 10.5 s, so the bar is in the state it was laid out for.
    layout_bar(app->interface.bar, context, app->renderer.glyph_sheets[1].glyphs);
    const auto hit = std::find_if(app->interface.bar.hits.begin(), app->interface.bar.hits.end(),
                                  [&](const BarHit& h) { return h.command == c.command; });
    // Has to be fatal, since the next statement dereferences the hit.
    ASSERT_NE(hit, app->interface.bar.hits.end());
    window_procedure(*app, click_at_fraction(*app, hit->rect.x + hit->rect.width / 2, hit->rect.y + hit->rect.height / 2),
                     10.5);
    if (c.habitat >= 0) {
      EXPECT_EQ(shown_habitat(*app), c.habitat) << c.command;
    }
    EXPECT_EQ(app->aquarium.director.rotating, c.rotating) << c.command;
    EXPECT_EQ(app->aquarium.director.count, c.count) << c.command;
    EXPECT_EQ(settings_panel_is_open(*app), c.panel) << c.command;
    EXPECT_EQ(app->window.full_screen, c.full_screen) << c.command;
    EXPECT_FALSE(any_fish_approaching(*app)) << c.command;  // the bar took the click
  }

  auto app = make_app(Mode::desktop);
  bar_pointer_moved(app->interface.bar, 0.5f, 0.5f, false, 9.9, false);
  // Opens a list by hand, as a click on the habitat item would. Esc then has two layers to undo:
  // the first press closes the list and leaves the bar, and the second hides the bar while the
  // program runs on.
  app->interface.bar.open_list = bar_command::habitat_item;
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_EQ(app->interface.bar.open_list, 0);
  EXPECT_TRUE(bar_revealed(*app));
  window_procedure(*app, key_event(vk_escape), 10.0);
  EXPECT_FALSE(bar_revealed(*app));
  EXPECT_TRUE(app->running);
}

TEST(SceneBarThroughTheWindow, TheClockFurnishingOpensThePanel) {
  auto app = make_app(Mode::desktop);
  // In fractions the clock spans 0.7 to 0.9 across and 0.6 to 0.9 down. Both clicks are at height
  // 0.7, so only the horizontal position decides between a miss at 0.2 and a hit at 0.8.
  app->renderer.clock.drawn = {0.7f, 0.6f, 0.2f, 0.3f};
  window_procedure(*app, click_at_fraction(*app, 0.2f, 0.7f), 10.0);
  EXPECT_FALSE(settings_panel_is_open(*app));
  window_procedure(*app, click_at_fraction(*app, 0.8f, 0.7f), 10.0);
  EXPECT_TRUE(settings_panel_is_open(*app));
}

}  // namespace
}  // namespace tidemere

namespace tidemere {
namespace {

TEST(PanelThroughTheWindow, ControlsCanBeHitBeforeTheirFirstFrame) {
  // Space and two quick clicks, with no frame drawn in between: the habitat
  // selector opens its list, and the list's third item is chosen.
  auto app = make_app(Mode::desktop);
  window_procedure(*app, key_event(vk_space), 10.0);
  // A separate panel, placed for the same window size, supplies the transform. Laying out the
  // application's own panel here would defeat the test, which is about clicks that arrive before
  // any layout by a frame.
  SettingsPanel probe;
  place_panel(probe, app->width, app->height);
  const PanelTransform t = probe.transform;
  const auto at = [&](float x, float y) {
    WindowEvent click = event_of(EventKind::LButtonDown);
    click.x = static_cast<int>((x * t.sx + t.ox) * static_cast<float>(app->width));
    click.y = static_cast<int>((y * t.sy + t.oy) * static_cast<float>(app->height));
    return click;
  };
  window_procedure(*app, at(369, 150), 10.0);
  // The open list starts at 167 and its rows are 37 high, so 167 + 74 + 17 = 258 falls near the
  // middle of the third row, which is habitat 2.
  window_procedure(*app, at(369, 167 + 37 * 2 + 17), 10.0);
  EXPECT_EQ(shown_habitat(*app), 2);
  // 0 means that no list is open: picking an item also closes the list.
  EXPECT_EQ(app->interface.panel.open_list, 0);
}

}  // namespace
}  // namespace tidemere
