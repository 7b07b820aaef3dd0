/*
 * Presses the button that makes the aquarium the screen saver and checks the label, the set flag
 * and the exact text of the preferences file. SetUp points HOME at a scratch folder holding a
 * copied .xscreensaver and a stub program, and TearDown puts the old HOME back. The first test
 * walks through set, set again, and replaced by another choice. The second runs a table of spoilt
 * set-ups, which must give the failure label and leave the file as it was.
 */
#include "app/screen_saver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/tank_app.h"
#include "app/ui_strings.h"
#include "tests/app/test_folder.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TestFolder;
using testing_support::write_text;

// The button against a user whose home holds XScreenSaver's own file.
class ScreenSaverButton : public testing::Test {
  // Open to the table of spoilt set-ups below.
 public:
  void SetUp() override {
    // An empty saved_home_ later tells TearDown to remove HOME rather than restore it.
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    ::setenv("HOME", folder_.path().c_str(), 1);
    prefs_ = folder_.path() / ".xscreensaver";
    fs::copy_file(std::string(TIDEMERE_SOURCE_DIR) + "/tests/platform/fixtures/xscreensaver.txt", prefs_);
    fs::create_directories(folder_.path() / "bin");
    // The stub has to exist before a press: taking it away is one of the failure cases below.
    app_.screen_saver_path = folder_.path() / "bin" / "tidemere";
    write_text(app_.screen_saver_path.string(), "#!/bin/sh\n");
    fs::permissions(app_.screen_saver_path, fs::perms::owner_all);
  }
  void TearDown() override {
    if (saved_home_.empty()) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", saved_home_.c_str(), 1);
    }
  }
  std::string prefs() const { return read_text(prefs_.string()); }
  int press() {
    // Cleared first, so the check after the call proves that this press asked for a redraw and not
    // an earlier one.
    app_.redraw_requested = false;
    set_as_screen_saver(app_);
    EXPECT_TRUE(app_.redraw_requested);
    return app_.interface.panel.screen_saver_label;
  }

  TestFolder folder_;
  std::string saved_home_;
  fs::path prefs_;
  TankApp app_;
};

TEST_F(ScreenSaverButton, SetThenAlreadySet) {
  EXPECT_EQ(app_.interface.panel.screen_saver_label, ui_key::set_screen_saver);
  refresh_screen_saver_status(app_);
  EXPECT_FALSE(app_.interface.panel.screen_saver_set);
  EXPECT_EQ(press(), ui_key::already_set);
  EXPECT_TRUE(app_.interface.panel.screen_saver_set);
  const std::string set = prefs();
  EXPECT_EQ(press(), ui_key::already_set);
  EXPECT_EQ(prefs(), set);

  // Another hack chosen meanwhile: the next look returns the label to the
  // button's own text, and a press sets it again.
  std::string other = set;
  // The 10 is the length of the searched text: five characters, two tabs and "one". If the text
  // were not found, replace would throw, so the file must hold exactly this spelling after the
  // first press.
  other.replace(other.find("mode:\t\tone"), 10, "mode:\t\trandom");
  write_text(prefs_.string(), other);
  refresh_screen_saver_status(app_);
  EXPECT_FALSE(app_.interface.panel.screen_saver_set);
  EXPECT_EQ(app_.interface.panel.screen_saver_label, ui_key::set_screen_saver);
  EXPECT_EQ(press(), ui_key::already_set);
  EXPECT_EQ(prefs(), set);
}

TEST_F(ScreenSaverButton, FailuresSayCouldNotSet) {
  struct Case {
    const char* name;
    // The lambdas reach the fixture through a reference to the base class, which protected members
    // would not allow.
    std::function<void(ScreenSaverButton&)> spoil;
  };
  const Case cases[] = {
      {"read-only file", [](ScreenSaverButton& t) { fs::permissions(t.prefs_, fs::perms::owner_read); }},
      {"file that does not parse",
       [](ScreenSaverButton& t) { write_text(t.prefs_.string(), "mode:\tone\nselected\t3\n"); }},
      {"program file missing", [](ScreenSaverButton& t) { fs::remove(t.app_.screen_saver_path); }},
  };
  const std::string original = prefs();
  for (const Case& c : cases) {
    // Write permission comes back first, since the read-only case took it away and the rewrite
    // below needs it. Restoring the text and the program as well makes the cases independent of
    // their order.
    fs::permissions(prefs_, fs::perms::owner_read | fs::perms::owner_write);
    write_text(prefs_.string(), original);
    write_text(app_.screen_saver_path.string(), "#!/bin/sh\n");
    fs::permissions(app_.screen_saver_path, fs::perms::owner_all);
    c.spoil(*this);
    // Read after the spoiling, because one case changes the text itself; the press must keep even
    // that text.
    const std::string before = prefs();
    EXPECT_EQ(press(), ui_key::could_not_set) << c.name;
    EXPECT_FALSE(app_.interface.panel.screen_saver_set) << c.name;
    EXPECT_EQ(prefs(), before) << c.name;
  }
  EXPECT_STREQ(ui_string(1, ui_key::could_not_set), "Could not set screen saver");
}

}  // namespace
}  // namespace tidemere
