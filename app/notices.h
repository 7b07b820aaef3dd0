// The open-source notices dialog: the components this program ships and
// their licence texts, in a modal window of its own.
#pragma once

namespace tidemere {

struct TankApp;

// Shows the dialog and returns when the user closes it.
void show_notices_dialog(TankApp& app);

}  // namespace tidemere
