// The settings panel's "Set as screen saver" button and the status its
// label reports.
#pragma once

namespace tidemere {

struct TankApp;

// Rechecks whether this program is the user's screen saver; a status that
// changed since the last look returns the label to "Set as screen saver".
// Called when the panel opens and when the system's settings may have changed.
void refresh_screen_saver_status(TankApp& app);

// The button: makes this program the screen saver unless it already is, then
// labels the result ("Already set", "Set as screen saver" while the choice
// rests with a system dialog, "Could not set screen saver") and asks for a
// redraw.
void set_as_screen_saver(TankApp& app);

}  // namespace tidemere
