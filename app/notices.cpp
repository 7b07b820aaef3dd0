#include "app/notices.h"

#include "app/tank_app.h"

namespace tidemere {

// Interim form until the notices window lands: nothing to show yet, so the
// panel stays as it was.
void show_notices_dialog(TankApp& app) { app.redraw_requested = true; }

}  // namespace tidemere
