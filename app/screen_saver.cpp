/*
 * Keeps the panel's status flag and button label in line with what the platform reports, asking it
 * afresh each time instead of relying on the stored flag.
 */
#include "app/screen_saver.h"

#include "app/tank_app.h"
#include "app/ui_strings.h"
#include "platform/screen_saver.h"

namespace tidemere {

void refresh_screen_saver_status(TankApp& app) {
  SettingsPanel& p = app.interface.panel;
  const bool status = screen_saver_is_set(app.screen_saver_path);
  // An unchanged status leaves the label alone, so the result of the last button press survives a
  // recheck.
  if (status != p.screen_saver_set) p.screen_saver_label = ui_key::set_screen_saver;
  p.screen_saver_set = status;
}

void set_as_screen_saver(TankApp& app) {
  SettingsPanel& p = app.interface.panel;
  // The || skips the installation when the program is already set.
  const bool ok = screen_saver_is_set(app.screen_saver_path) || install_screen_saver(app.screen_saver_path, app.window);
  // Asked again: installing may only have opened the system's own dialog.
  const bool status = screen_saver_is_set(app.screen_saver_path);
  p.screen_saver_set = status;
  p.screen_saver_label = status ? ui_key::already_set : ok ? ui_key::set_screen_saver : ui_key::could_not_set;
  app.redraw_requested = true;
}

}  // namespace tidemere
