#include "app/screen_saver.h"

#include "app/tank_app.h"

namespace tidemere {

// Interim form until the platform's screen-saver registration lands: this
// build cannot install itself, so it is never the screen saver and setting
// it fails. Only the label rules are real.
namespace {
bool interim_screen_saver_is_set() { return false; }
bool interim_install_screen_saver() { return false; }
}  // namespace

void refresh_screen_saver_status(TankApp& app) {
  SettingsPanel& panel = app.interface.panel;
  const bool status = interim_screen_saver_is_set();
  if (status != panel.screen_saver_set) panel.screen_saver_label = 122;
  panel.screen_saver_set = status;
}

void set_as_screen_saver(TankApp& app) {
  SettingsPanel& panel = app.interface.panel;
  const bool ok = interim_screen_saver_is_set() || interim_install_screen_saver();
  panel.screen_saver_set = interim_screen_saver_is_set();
  panel.screen_saver_label = panel.screen_saver_set ? 123 : ok ? 122 : 124;
}

}  // namespace tidemere
