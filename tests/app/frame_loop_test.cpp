/*
 * Tests the timing rules of the frame loop and the decisions taken around it. The first part feeds
 * numbers to pure functions for pacing, recording and warm-up. The scripted tests then run ticks
 * on a TankApp without a window and look at the light, the clocks and the fish. The last two
 * groups check when the camera and microphone may be used, and that a real window's title follows
 * a light change made by a timer.
 */
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/tank_app.h"
#include "app/ui_strings.h"
#include "platform/window.h"
#include "tests/platform/xvfb_server.h"

// Last: Xlib's macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace tidemere {
namespace {

// The limit asked for, whether the software rasteriser draws, and the rate expected from the two.
// Both limits in the table come down to 15 in software and stay untouched in hardware.
struct PacingCase {
  int fps_limit;
  bool software;
  int rate;
};

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, HoldsTheSoftwareRasteriserTo15) {
  EXPECT_EQ(pacing_rate(GetParam().fps_limit, GetParam().software), GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Table, Pacing,
                         ::testing::Values(PacingCase{30, false, 30}, PacingCase{60, false, 60},
                                         PacingCase{30, true, 15}, PacingCase{60, true, 15}));

// A new deadline counts from the previous one as long as that still lies ahead. From 10.0 at 30
// frames a second it is 10.0333, and at 10.01 that is still to come. Once it has passed, counting
// starts again from now, so a stall is not followed by a burst of hurried frames.
TEST(Pacing, LateFramesCauseNoCatchUp) {
  // On time: one interval after the previous deadline.
  EXPECT_DOUBLE_EQ(next_frame_deadline(10.0, 10.01, 30), 10.0 + 1.0 / 30);
  // Late by several intervals: one interval after now.
  EXPECT_DOUBLE_EQ(next_frame_deadline(10.0, 11.0, 30), 11.0 + 1.0 / 30);
  // At 15 a second the next deadline would have been 10.0667, already past at 10.2, so the result
  // is 10.2667.
  EXPECT_DOUBLE_EQ(next_frame_deadline(10.0, 10.2, 15), 10.2 + 1.0 / 15);
}

struct RecordTicksCase {
  int fps_limit;
  int frames_presented;
  int ticks;
};

class RecordTicks : public ::testing::TestWithParam<RecordTicksCase> {};

// The simulation runs 60 ticks a second, so a recorded frame covers 2 ticks at 30 frames and 1 at
// 60. The first frame gets 0 and therefore shows the starting state.
TEST_P(RecordTicks, NoneBeforeTheFirstFrame) {
  EXPECT_EQ(ticks_per_recorded_frame(GetParam().fps_limit, GetParam().frames_presented), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordTicks,
                         ::testing::Values(RecordTicksCase{30, 0, 0}, RecordTicksCase{30, 1, 2}, RecordTicksCase{30, 9, 2},
                                         RecordTicksCase{60, 0, 0}, RecordTicksCase{60, 5, 1}));

// Seconds times 60, rounded: 0.025 gives 1.5 and becomes 2, while 0.0249 gives 1.494 and becomes
// 1.
TEST(WarmUp, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(warm_up_ticks(0.0), 0);
  EXPECT_EQ(warm_up_ticks(2.0), 120);
  EXPECT_EQ(warm_up_ticks(0.025), 2);
  EXPECT_EQ(warm_up_ticks(0.0249), 1);
  EXPECT_EQ(warm_up_ticks(3600.0), 216000);
}

// A fixed seed gives the scripted tests the same starting aquarium. The size matters to the click
// cases, whose point 160, 90 is the middle of 320x180.
TankApp scripted_app() {
  TankApp app;
  app.aquarium = make_aquarium(7);
  app.options.capture_path = "unused.png";
  app.width = 320;
  app.height = 180;
  start_life(app.aquarium);
  return app;
}

struct LightCase {
  const char* name;
  std::vector<int32_t> light_at;
  std::vector<int32_t> key_light_at;
  bool night_after;
};

class LightReplay : public ::testing::TestWithParam<LightCase> {};

// Ten ticks numbered 0 to 9 run, so an entry of 9 still takes effect and an entry of 10 does not.
// Every entry counts on its own: 3 listed twice switches the light to night and back within one
// tick.
TEST_P(LightReplay, TogglesAtItsTick) {
  TankApp app = scripted_app();
  app.options.light_at_frames = GetParam().light_at;
  app.options.key_light_at_frames = GetParam().key_light_at;
  ASSERT_FALSE(app.aquarium.director.night);
  ScriptedTicks ticks;
  for (int i = 0; i < 10; ++i) scripted_tick(app, ticks);
  EXPECT_EQ(app.aquarium.director.night, GetParam().night_after);
  EXPECT_EQ(ticks.tick, 10);
  // ticks.tick already names the next tick, while the scripted clock holds the time of the last
  // one run, so 9 / 60 and not 10 / 60.
  EXPECT_DOUBLE_EQ(app.presentation.scripted_clock, 9 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(Table, LightReplay,
                         ::testing::Values(LightCase{"None", {}, {}, false}, LightCase{"One", {3}, {}, true},
                                         LightCase{"TwoAtOneTickCancel", {3, 3}, {}, false},
                                         LightCase{"TwoTicks", {0, 9}, {}, false},
                                         LightCase{"AfterTheRun", {10}, {}, false},
                                         LightCase{"KeyAimsAtNight", {}, {4}, true},
                                         LightCase{"KeyTwiceBackToDay", {}, {2, 6}, false}),
                         [](const ::testing::TestParamInfo<LightCase>& info) { return info.param.name; });

TEST(ScriptedTick, StepsTheSimulationBySixtieths) {
  TankApp app = scripted_app();
  ScriptedTicks ticks;
  for (int i = 0; i < 18; ++i) scripted_tick(app, ticks);
  // The step is a float widened to double, and the expected value is built the same way. An exact
  // 18 / 60 would differ by about 1.6e-8, which is more than the tolerance.
  EXPECT_NEAR(app.aquarium.clock, 18 * static_cast<double>(1.0f / 60.0f), 1e-9);
}

// Used as the visible sign that a click reached the aquarium.
bool any_fish_approaching(const TankApp& app) {
  const std::vector<Fish>& fish = app.aquarium.school.fish;
  return std::any_of(fish.begin(), fish.end(), [](const Fish& f) { return f.activity == Activity::approach; });
}

struct ClickCase {
  double start_seconds;
  int click_x;
  bool delivered;
};

class WarmUpClick : public ::testing::TestWithParam<ClickCase> {};

// A start of 0.75 seconds makes 45 ticks, 0 to 44, which end before the click is due. 0.77 seconds
// makes 46.2, rounded to 46, so tick 45 runs and the click arrives just before it. An x of -1
// means that no click was asked for.
TEST_P(WarmUpClick, ArrivesBeforeTick45) {
  TankApp app = scripted_app();
  app.options.start_seconds = GetParam().start_seconds;
  app.options.click_x = GetParam().click_x;
  app.options.click_y = 90;
  ScriptedTicks ticks;
  warm_up(app, ticks);
  EXPECT_EQ(ticks.tick, warm_up_ticks(GetParam().start_seconds));
  EXPECT_EQ(any_fish_approaching(app), GetParam().delivered);
}

// 45 ticks end before the click's turn; 46 deliver it just before tick 45.
INSTANTIATE_TEST_SUITE_P(Table, WarmUpClick,
                         ::testing::Values(ClickCase{0.75, 160, false}, ClickCase{0.77, 160, true},
                                         ClickCase{0.77, -1, false}, ClickCase{0.0, 160, false}));

// Each setup starts from an ordinary desktop run with both devices switched on and changes only
// what its case is about.
struct SensingCase {
  const char* name;
  std::function<void(TankApp&)> setup;
  bool allowed, camera, microphone;
};

class Sensing : public ::testing::TestWithParam<SensingCase> {};

TEST_P(Sensing, FollowsTheRunAndItsFlags) {
  TankApp app;
  app.settings_persistence = true;
  app.aquarium.director.camera = true;
  app.aquarium.director.microphone = true;
  GetParam().setup(app);
  const SensingPermission p = sensing_permission(app);
  // allowed speaks for the run as a whole and not for the devices: with both switched off by the
  // user it is still true.
  EXPECT_EQ(p.allowed, GetParam().allowed);
  EXPECT_EQ(p.camera, GetParam().camera);
  EXPECT_EQ(p.microphone, GetParam().microphone);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sensing,
    ::testing::Values(
        SensingCase{"Desktop", [](TankApp&) {}, true, true, true},
        SensingCase{"DevicesOff", [](TankApp& a) { a.aquarium.director.camera = a.aquarium.director.microphone = false; },
                    true, false, false},
        SensingCase{"LongOptionRun", [](TankApp& a) { a.settings_persistence = false; }, false, false, false},
        SensingCase{"BenchmarkInputs", [](TankApp& a) {
                      // Without saved settings a run normally gets no devices, as in the case
                      // above; benchmark_inputs gives them back.
                      a.settings_persistence = false;
                      a.options.benchmark_inputs = true;
                    }, true, true, true},
        SensingCase{"ScreenSaverBenchmark", [](TankApp& a) {
                      // The director has both devices on here, yet only the camera is expected. In
                      // a screen saver run the initial_ flags decide, and this case sets just
                      // initial_camera.
                      a.settings_persistence = false;
                      a.options.screen_saver = true;
                      a.options.benchmark_seconds = 5;
                      a.initial_camera = true;
                    }, true, true, false},
        SensingCase{"ScreenSaverUnsavedCamera", [](TankApp& a) {
                      a.options.screen_saver = true;
                      a.initial_microphone = true;
                    }, true, false, true},
        SensingCase{"Preview", [](TankApp& a) { a.options.preview_parent = 5; }, false, false, false},
        SensingCase{"Paused", [](TankApp& a) { a.paused = true; }, false, false, false},
        SensingCase{"Minimized", [](TankApp& a) { a.minimized = true; }, false, false, false},
        SensingCase{"Locked", [](TankApp& a) { a.session_locked = true; }, false, false, false},
        SensingCase{"Suspended", [](TankApp& a) { a.suspended = true; }, false, false, false},
        SensingCase{"DisplayOff", [](TankApp& a) { a.display_off = true; }, false, false, false}),
    [](const ::testing::TestParamInfo<SensingCase>& info) { return info.param.name; });

// Each case must start in daylight and be night once the given seconds have passed, with no key or
// click in between.
struct TitleLightCase {
  const char* name;
  int mode;                  // LightingMode at the start, in daylight
  double seconds;            // then this much time passes
  int hour_after = 12;       // the local hour meanwhile
};

class TitleLight : public ::testing::TestWithParam<TitleLightCase> {};

// The lighting timers change the light without an event; the title's light
// part follows on the next frame.
TEST_P(TitleLight, FollowsTheLightingTimers) {
  tidemere::testing::XvfbServer xvfb("640x480x24");
  ASSERT_TRUE(xvfb.running());
  // A separate connection reads the title back from the server, so the test sees what a window
  // manager would see.
  Display* peer = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(peer, nullptr);
  TankApp app;
  app.aquarium = make_aquarium(3);
  int hour = 12;
  // The lambda holds a reference, so assigning to hour later moves the aquarium's local time. The
  // variable has to outlive the last simulation_step.
  app.aquarium.host.local_hour = [&hour] { return hour; };
  start_life(app.aquarium);
  select_habitat(app.aquarium, 0);  // the lighting timers run once a scene is chosen
  set_lighting(app.aquarium, GetParam().mode);
  // The last second of the Random minute, well before the habitat timer.
  app.aquarium.director.flip_countdown = 1.0;
  // Confirms the daylight start; if it were night already, the title would be right without any
  // refresh.
  ASSERT_FALSE(app.aquarium.director.night);
  WindowRequest request;
  request.width = 320;
  request.height = 180;
  app.window = create_window(request);
  app.window_created = true;
  rebuild_interface_texts(app);
  // Taken after the texts are built and before the light changes, so that refresh_changed_title
  // has the old state to compare with.
  TitleWatch shown = title_watch(app);

  hour = GetParam().hour_after;
  simulation_step(app.aquarium, GetParam().seconds, false);
  ASSERT_TRUE(app.aquarium.director.night);
  refresh_changed_title(app, shown);
  // Waits until the server has handled the title change sent on the app's connection. Requests on
  // two connections have no order between them, so without this the peer might still read the old
  // title.
  XSync(static_cast<Display*>(app.window.display), False);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  // The length of 256 counts 32-bit units, so up to 1024 bytes of title are fetched. If the
  // property is missing, data stays null, the title becomes empty and the search for the night
  // text fails.
  XGetWindowProperty(peer, app.window.window, XInternAtom(peer, "_NET_WM_NAME", False), 0, 256, False,
                     XInternAtom(peer, "UTF8_STRING", False), &type, &format, &count, &rest, &data);
  const std::string title = data ? std::string(reinterpret_cast<char*>(data), count) : "";
  if (data) XFree(data);
  destroy_window(app.window);
  XCloseDisplay(peer);
  const int language = current_display_language(app);
  // Both texts are looked up in the language the app is using, so the check does not depend on the
  // machine's locale. The daylight text must also be gone, or a title that merely gained the night
  // part would pass.
  EXPECT_NE(title.find(ui_string(language, ui_key::night_light)), std::string::npos) << title;
  EXPECT_EQ(title.find(ui_string(language, ui_key::daylight)), std::string::npos) << title;
}

// In the first case 1.5 seconds run past the one second left on flip_countdown. In the second the
// hour becomes 20 and 15.5 seconds are enough for the automatic mode to notice.
INSTANTIATE_TEST_SUITE_P(Table, TitleLight,
                         ::testing::Values(TitleLightCase{"RandomMinute", 1, 1.5},
                                         TitleLightCase{"AutoRecheckAtNightfall", 0, 15.5, 20}),
                         [](const ::testing::TestParamInfo<TitleLightCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tidemere
