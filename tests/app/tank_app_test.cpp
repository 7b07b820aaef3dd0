/*
 * Sends made-up key events through window_procedure to a desktop app and checks both its state and
 * the settings file it saves. Further tests cover the size and place of the desktop window, the
 * values handed to a save, and automatic lighting at start. Files go to a scratch folder. The
 * start test also changes LOCALAPPDATA and TZ for the whole process, so it must put both back.
 */
#include "app/tank_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "app/window.h"
#include "platform/ini_file.h"
#include "platform/virtual_keys.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

using testing_support::TestFolder;

// The settings path lies in a folder that does not exist yet, so finding the file later proves
// that a save took place.
TankApp desktop_app(const TestFolder& folder, bool persistence) {
  TankApp app;
  app.aquarium = make_aquarium(3);
  start_life(app.aquarium);
  app.settings_persistence = persistence;
  app.settings_path = folder.file("Tidemere/aquarium.ini");
  return app;
}

WindowEvent key_event(uint32_t key) {
  WindowEvent event;
  event.kind = EventKind::KeyDown;
  event.key = key;
  return event;
}

// The fallback of -100 matches none of the expected values, so a key missing from the file fails
// the check instead of passing by chance.
int stored(const TankApp& app, const char* key) { return read_ini_int(app.settings_path, "aquarium", key, -100); }

struct KeyCase {
  const char* name;
  uint32_t key;
  bool saved;
  std::function<void(const TankApp&)> check;
};

// The keys that change a setting write the file, the others do not.
class DesktopKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(DesktopKeys, ChangeAndSave) {
  TestFolder folder;
  TankApp app = desktop_app(folder, true);
  window_procedure(app, key_event(GetParam().key));
  EXPECT_EQ(std::filesystem::exists(app.settings_path), GetParam().saved);
  GetParam().check(app);
}

// Digits and letters both choose scenes: '3' stores 7 and 'L' stores 11. Up and keypad minus move
// the count from its starting level to 28 and to 4. Pause, colour and Escape change the running
// app but must not create a file.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopKeys,
    testing::Values(
        KeyCase{"Digit", '3', true, [](const TankApp& app) { EXPECT_EQ(stored(app, "scene"), 7); }},
        KeyCase{"Letter", 'L', true, [](const TankApp& app) { EXPECT_EQ(stored(app, "scene"), 11); }},
        KeyCase{"Up", vk_up, true, [](const TankApp& app) { EXPECT_EQ(stored(app, "count"), 28); }},
        KeyCase{"KeypadSubtract", vk_subtract, true, [](const TankApp& app) { EXPECT_EQ(stored(app, "count"), 4); }},
        KeyCase{"Night", 'N', true, [](const TankApp& app) {
                  EXPECT_EQ(stored(app, "night"), 1);
                  // One key press stores two settings: night, and the lighting mode that goes with
                  // it.
                  EXPECT_EQ(stored(app, "lighting"), 2);
                  EXPECT_TRUE(app.clock_reset);
                }},
        KeyCase{"FrameRate", 'P', true, [](const TankApp& app) {
                  EXPECT_EQ(app.fps_limit, 60);
                  EXPECT_EQ(stored(app, "fps"), 60);
                }},
        KeyCase{"Rotation", 'R', true, [](const TankApp& app) { EXPECT_EQ(stored(app, "rotate"), 1); }},
        KeyCase{"PauseNotSaved", 'Z', false, [](const TankApp& app) { EXPECT_TRUE(app.paused); }},
        KeyCase{"ColourNotSaved", 'C', false, [](const TankApp& app) { EXPECT_FALSE(app.presentation.graded_colour); }},
        KeyCase{"EscapeEnds", vk_escape, false, [](const TankApp& app) { EXPECT_FALSE(app.running); }},
        KeyCase{"OtherKey", 'Q', false, [](const TankApp& app) { EXPECT_TRUE(app.running); }}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Both keys write the file when persistence is on, as the table above shows; here not even the
// folder may appear.
TEST(DesktopKeys, WithoutPersistenceNothingIsWritten) {
  TestFolder folder;
  TankApp app = desktop_app(folder, false);
  window_procedure(app, key_event('3'));
  window_procedure(app, key_event('N'));
  EXPECT_FALSE(std::filesystem::exists(folder.file("Tidemere")));
}

// The work area, whether the size was asked for explicitly, and that size come first; the expected
// position and client size follow.
struct DesktopSizeCase {
  ScreenRect work;
  bool explicit_size;
  int width, height;
  int x, y, client_width, client_height;
};

class DesktopWindow : public testing::TestWithParam<DesktopSizeCase> {};

TEST_P(DesktopWindow, IsCentredInTheWorkArea) {
  const DesktopSizeCase& c = GetParam();
  const WindowRequest request = desktop_window_request(c.work, c.explicit_size, c.width, c.height);
  EXPECT_EQ(request.style, WindowStyle::Overlapped);
  EXPECT_EQ(request.width, c.client_width);
  EXPECT_EQ(request.height, c.client_height);
  EXPECT_EQ(request.x, c.x);
  EXPECT_EQ(request.y, c.y);
}

// Without an explicit size, the window is the largest whole multiple of 16 by 9 within half the
// work area. For 1920 by 1040, half is 960 by 520, which holds 60 steps across but 57 down, giving
// 912 by 513. It is centred with halves rounded down: (1040 - 513) / 2 gives 263. The area's own
// origin is added, as in 100 + (1366 - 656) / 2 = 455. A tiny area still gets one step, 16 by 9,
// and an explicit size is used as given.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopWindow,
    testing::Values(DesktopSizeCase{{0, 0, 1920, 1080}, false, 1280, 720, 480, 270, 960, 540},
                    DesktopSizeCase{{0, 0, 1920, 1040}, false, 1280, 720, 504, 263, 912, 513},  // a panel takes 40 rows
                    DesktopSizeCase{{100, 30, 1366, 738}, false, 1280, 720, 455, 214, 656, 369},
                    DesktopSizeCase{{0, 0, 20, 10}, false, 1280, 720, 2, 0, 16, 9},
                    DesktopSizeCase{{0, 0, 1920, 1080}, true, 800, 720, 560, 180, 800, 720}));

// A save names the scene still pending and the exact animal count, not a population level.
TEST(SettingsValues, NamePendingSceneAndAnimalCount) {
  TestFolder folder;
  TankApp app = desktop_app(folder, true);
  app.aquarium.director.pending_scene = 9;
  app.aquarium.director.count = 17;
  app.random_habitat = true;
  const SettingsValues v = current_settings_values(app);
  EXPECT_EQ(v.scene, 9);
  EXPECT_EQ(v.count, 17);
  EXPECT_TRUE(v.random);
}

// Sets the time zone so that the local hour is `hour` now (and restores the
// previous zone when done), so the real clock path can be tested at night.
class LocalHour {
 public:
  explicit LocalHour(int hour) {
    const char* old = std::getenv("TZ");
    // Kept apart from the text, so that a TZ set to nothing is restored as empty and not removed.
    had_ = old != nullptr;
    if (old) old_ = old;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // POSIX zones count hours west of Greenwich: local = UTC - offset.
    const int offset = utc.tm_hour - hour;
    // At 14 hours UTC, a wanted hour of 2 gives LHT12, and 14 - 12 is 2. At 1 hour UTC, a wanted
    // 19 gives LHT-18, and 1 + 18 is 19. The offset is in whole hours, so the minutes stay those
    // of the real clock.
    setenv("TZ", ("LHT" + std::to_string(offset)).c_str(), 1);
    tzset();
  }
  ~LocalHour() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library has to read TZ again, or local times could go on using the test's zone.
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

struct AutoStartCase {
  int hour;
  bool night;
};

class AutoLightingAtStart : public testing::TestWithParam<AutoStartCase> {};

// "Auto" lighting from the settings file is applied with the local hour, so
// the aquarium starts in the right state instead of fading to it later.
TEST_P(AutoLightingAtStart, KnowsTheLocalHour) {
  TestFolder folder;
  std::filesystem::create_directories(folder.file("Tidemere"));
  testing_support::write_text(folder.file("Tidemere/aquarium.ini"), "[aquarium]\nlighting=0\n");
  const char* old = std::getenv("LOCALAPPDATA");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string previous = old ? old : "";
  // load_settings finds its file through this variable, which leads it to the Tidemere folder
  // written above.
  setenv("LOCALAPPDATA", folder.path().c_str(), 1);
  TankApp app;
  app.aquarium = make_aquarium(3);
  {
    // The object must have a name to live until the closing brace, so that the changed zone covers
    // the load and is gone before the checks.
    const LocalHour local(GetParam().hour);
    load_settings(app);
  }
  old ? setenv("LOCALAPPDATA", previous.c_str(), 1) : unsetenv("LOCALAPPDATA");
  EXPECT_EQ(app.aquarium.director.lighting, LightingMode::automatic);
  EXPECT_EQ(app.aquarium.director.night, GetParam().night);
  // Comes after the load, because the starting blend has to follow the night state just read: the
  // full night_blend_max or 0, nothing in between.
  start_life(app.aquarium);
  EXPECT_EQ(app.aquarium.director.blend, GetParam().night ? night_blend_max : 0);  // no fade to come
}

// The hours sit on both sides of each change: 6 is still night and 7 is day, 18 is still day and
// 19 is night.
INSTANTIATE_TEST_SUITE_P(Table, AutoLightingAtStart,
                         testing::Values(AutoStartCase{2, true}, AutoStartCase{6, true}, AutoStartCase{7, false},
                                         AutoStartCase{12, false}, AutoStartCase{18, false}, AutoStartCase{19, true}));

}  // namespace
}  // namespace tidemere
