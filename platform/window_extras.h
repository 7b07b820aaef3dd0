// Window-manager requests the main window needs beyond creating and showing
// windows: telling a maximize apart from a resize, and dressing a monitor
// cover as an owned, never-focused window.
#pragma once

#include "platform/window.h"

namespace tidemere {

// True when the window manager shows the window maximized (both the
// horizontal and the vertical maximized state). False without a server.
bool window_maximized(NativeWindow& window);

// Asks the window manager to leave the maximized state.
void clear_maximized(NativeWindow& window);

// Makes `window` an owned helper of the window `owner_id`: kept above it and
// out of the task list, and never given the keyboard focus.
void make_owned_helper(NativeWindow& window, unsigned long owner_id);

}  // namespace tidemere
