// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) end the
// program the way closing its window does: the frame loop stops, shutdown
// runs in order and the exit code is 0. A second signal while the first is
// being handled ends the process at once.
#pragma once

#include "platform/window.h"

namespace tidemere {

// Blocks both signals in the calling thread and so in every thread started
// after it, and starts the thread that waits for them. Call it first in
// main, before anything else starts a thread.
void route_close_signals();

// The window a signal's close request is posted to, so a frame loop asleep
// until input wakes up; a window without an X connection is not told (its
// loop never sleeps for long, and close_signal_received() says it all).
void set_close_signal_window(const NativeWindow& window);
// Called before that window is destroyed.
void clear_close_signal_window();

// Whether either signal has arrived.
bool close_signal_received();

}  // namespace tidemere
