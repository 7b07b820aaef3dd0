// Making this program the user's screen saver, and telling whether it is.
// The status and the button label live in the settings panel
// (app.interface.panel.screen_saver_set and .screen_saver_label).
#pragma once

namespace tidemere {

struct TankApp;

// Asks the system again whether this program is the screen saver; a changed
// answer puts the button label back to "Set as screen saver".
void refresh_screen_saver_status(TankApp& app);

// The panel's "Set as screen saver": installs when needed, then labels the
// button "Already set", "Set as screen saver" or "Could not set screen saver".
void set_as_screen_saver(TankApp& app);

}  // namespace tidemere
