// Session, power and display notifications reach the shell as window events:
// a running screen saver ends on each that takes the screen away, a desktop
// aquarium only notes them.
#include <gtest/gtest.h>

#include <memory>

#include "app/tank_app.h"
#include "app/window.h"

namespace tidemere {
namespace {

// The app starts as running, so a false afterwards can only come from the event under test.
std::unique_ptr<TankApp> make_app(bool screen_saver) {
  auto app = std::make_unique<TankApp>();
  app->aquarium = make_aquarium(7);
  app->options.screen_saver = screen_saver;
  app->running = true;
  return app;
}

// The meaning of the arguments depends on the kind. For a session change, active means unlocked;
// for a power broadcast, it means resumed. Display power goes by power_state, where 0 is off and
// both 1 and 2 leave display_off clear.
WindowEvent event_of(EventKind kind, bool active = false, int power_state = 0) {
  WindowEvent event;
  event.kind = kind;
  event.active = active;
  event.power_state = power_state;
  return event;
}

struct Case {
  const char* name;
  WindowEvent event;
  // Applies to the screen saver run alone; the desktop run must survive all the events in the
  // table. The three flags after it are expected in both runs.
  bool saver_keeps_running;
  bool locked;
  bool suspended;
  bool display_off;
};

class SystemEvents : public testing::TestWithParam<Case> {};

TEST_P(SystemEvents, ReachTheShell) {
  const Case& c = GetParam();
  for (bool screen_saver : {false, true}) {
    SCOPED_TRACE(screen_saver ? "screen saver" : "desktop");
    // A new app for each mode, so flags set in the desktop run cannot leak into the screen saver
    // run.
    auto app = make_app(screen_saver);
    window_procedure(*app, c.event, 10.0);
    EXPECT_EQ(app->running, screen_saver ? c.saver_keeps_running : true);
    EXPECT_EQ(app->session_locked, c.locked);
    EXPECT_EQ(app->suspended, c.suspended);
    EXPECT_EQ(app->display_off, c.display_off);
  }
}

// Ending the saver and setting a flag are separate results. A display that goes off sets its flag
// but lets the saver run on, while a change of monitors ends the saver and sets no flag.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemEvents,
    testing::Values(Case{"Locked", event_of(EventKind::SessionChange, false), false, true, false, false},
                    Case{"Unlocked", event_of(EventKind::SessionChange, true), true, false, false, false},
                    Case{"Suspending", event_of(EventKind::PowerBroadcast, false), false, false, true, false},
                    Case{"Resumed", event_of(EventKind::PowerBroadcast, true), true, false, false, false},
                    Case{"DisplayOff", event_of(EventKind::DisplayPower, false, 0), true, false, false, true},
                    Case{"DisplayDimmed", event_of(EventKind::DisplayPower, false, 2), true, false, false, false},
                    Case{"MonitorsChanged", event_of(EventKind::DisplayChange), false, false, false, false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(SystemEventsOrder, ResumeAfterSuspendClearsTheState) {
  auto app = make_app(false);
  window_procedure(*app, event_of(EventKind::PowerBroadcast, false), 10.0);
  window_procedure(*app, event_of(EventKind::DisplayPower, false, 0), 10.0);
  // Resuming answers the suspend; the display has its own flag and is reported on again by its own
  // event, here with state 1.
  window_procedure(*app, event_of(EventKind::PowerBroadcast, true), 11.0);
  window_procedure(*app, event_of(EventKind::DisplayPower, false, 1), 11.0);
  EXPECT_FALSE(app->suspended);
  EXPECT_FALSE(app->display_off);
  EXPECT_TRUE(app->clock_reset);  // time stood still meanwhile
  EXPECT_TRUE(app->running);
}

}  // namespace
}  // namespace tidemere
